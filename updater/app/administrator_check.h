// Whether the user may write firmware: a member of the Administrators
// group on Windows 2000 and XP.
#pragma once

#include <string>

namespace pendrel {

// On a simulated machine its setting says so. On this computer: what an
// update needs of the kernel: CAP_SYS_RAWIO (the player's own commands go
// through the kernel's SG_IO filter only with it; the disk group is not
// enough), CAP_SYS_ADMIN (a re-partition has the kernel read the new
// partition table) and read and write access to the block device of every
// attached disk that answers as `vendor` (the player).
bool IsUserAdministrator(const std::string& vendor);

// On this computer, what to do about it (for the message's detail); empty
// on a simulated machine.
std::wstring RightsHint(const std::string& vendor);

}  // namespace pendrel
