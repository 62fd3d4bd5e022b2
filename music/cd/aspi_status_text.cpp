/*
 * Turns an ASPI status code into a fixed English message for display; codes outside the table
 * share one fallback text.
 */
#include "music/cd/cd_result_codes.h"

namespace virelo {

const char* AspiStatusText(int status) {
  // As their texts say, codes 0 to 4 describe an SRB's own state, 128 to 130 a rejected request,
  // and 224 to 235 a manager or setup failure.
  switch (status) {
    case 0: return "SRB being processed";
    case 1: return "SRB completed without error";
    case 2: return "SRB aborted";
    case 3: return "Unable to abort SRB";
    case 4: return "SRB completed with error";
    case 128: return "Invalid ASPI command";
    case 129: return "Invalid host adapter number";
    case 130: return "SCSI device not installed";
    case 224: return "Invalid parameter set in SRB";
    case 225: return "ASPI manager doesn't support";
    case 226: return "Unsupported Windows mode";
    case 227: return "No ASPI managers";
    case 228: return "ASPI for windows failed init";
    case 229: return "No resources available to execute command";
    case 230: return "Buffer size too big to handle";
    case 231: return "The DLLs/EXEs of ASPI don't version check";
    case 232: return "No host adapters to manager";
    case 233: return "Couldn't allocate resources needed to init";
    case 234: return "Call came to ASPI after PROCESS_DETACH";
    case 235: return "The DLL or other components are installed wrong";
    // Any unlisted code, negative ones included, ends here.
    default: return "Unknow ASPI error";
  }
}

}  // namespace virelo
