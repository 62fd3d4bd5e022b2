// SetupCopyOEMInfA: an INF into the system's INF store.
#include <cstring>

#include "platform/devices/setup/inf_store.h"
#include "platform/win/ansi_text.h"
#include "platform/win/last_error.h"
#include "platform/win/setupapi.h"

namespace win {

BOOL SetupCopyOEMInfA(LPCSTR SourceInfFileName, LPCSTR OEMSourceMediaLocation, DWORD OEMSourceMediaType,
                      DWORD CopyStyle, LPSTR DestinationInfFileName, DWORD DestinationInfFileNameSize,
                      LPDWORD RequiredSize, LPSTR* DestinationInfFileNameComponent) {
  // The source must be named and the media type must be SPOST_NONE or SPOST_PATH.
  // SP_COPY_NOOVERWRITE cannot be combined with SP_COPY_REPLACEONLY, because each refuses what the
  // other requires.
  if (!SourceInfFileName || (OEMSourceMediaType != SPOST_NONE && OEMSourceMediaType != SPOST_PATH) ||
      (CopyStyle & SP_COPY_NOOVERWRITE && CopyStyle & SP_COPY_REPLACEONLY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A location is passed on only for SPOST_PATH; with SPOST_NONE it is empty even when given.
  std::string location = OEMSourceMediaType == SPOST_PATH && OEMSourceMediaLocation ? OEMSourceMediaLocation : "";
  std::string destination;
  DWORD rc = devices::CopyOemInf(SourceInfFileName, location, CopyStyle, destination);
  if (rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return FALSE;
  }
  // needed counts the NUL and is reported even when the buffer turns out too small.
  DWORD needed = static_cast<DWORD>(destination.size() + 1);
  if (RequiredSize) *RequiredSize = needed;
  if (DestinationInfFileName) {
    if (DestinationInfFileNameSize < needed) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(DestinationInfFileName, destination.c_str(), needed);
    if (DestinationInfFileNameComponent)
      *DestinationInfFileNameComponent = DestinationInfFileName + FileNameOffset(destination);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace win
