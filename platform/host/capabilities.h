// The capabilities this process has in effect (CAP_SYS_RAWIO for the
// player's own SCSI commands, CAP_SYS_ADMIN for a new partition table).
#pragma once

namespace host {

constexpr int kCapSysRawio = 17;
constexpr int kCapSysAdmin = 21;

bool HasCapability(int capability);

}  // namespace host
