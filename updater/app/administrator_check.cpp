#include "updater/app/administrator_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/host/capabilities.h"
#include "platform/host/sysfs_scsi.h"
#include "platform/win/machine.h"

namespace pendrel {
namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The block devices of the attached disks that answer as the player.
std::vector<std::string> playerNodes(const std::string& vendor) {
  std::vector<std::string> out;
  for (const host::SysfsScsiDevice& d : host::ScanSysfsScsi("/sys"))
    if (d.type == 0 && !d.blockName.empty() && trimmed(d.vendor) == trimmed(vendor)) out.push_back("/dev/" + d.blockName);
  return out;
}

// The player's nodes the user may not open for writing. A node that is not
// there (udev has not made it yet, or the player went) is no matter of
// rights: the search says the player is not found.
std::vector<std::string> unwritable(const std::string& vendor) {
  std::vector<std::string> out;
  for (const std::string& node : playerNodes(vendor))
    if (::faccessat(AT_FDCWD, node.c_str(), R_OK | W_OK, AT_EACCESS) != 0 && errno != ENOENT) out.push_back(node);
  return out;
}

}  // namespace

bool IsUserAdministrator(const std::string& vendor) {
  win::Machine& machine = win::CurrentMachine();
  if (machine.simulated()) return machine.settings().administrator;
  return host::HasCapability(host::kCapSysRawio) && host::HasCapability(host::kCapSysAdmin) && unwritable(vendor).empty();
}

std::wstring RightsHint(const std::string& vendor) {
  if (win::CurrentMachine().simulated()) return {};
  std::wstring hint;
  if (!host::HasCapability(host::kCapSysRawio) || !host::HasCapability(host::kCapSysAdmin))
    hint = L"The player's own commands need the CAP_SYS_RAWIO capability and a re-partition CAP_SYS_ADMIN; "
           L"membership of the disk group is not enough. ";
  for (const std::string& node : unwritable(vendor))
    hint += L"The player's device " + std::wstring(node.begin(), node.end()) + L" cannot be opened for writing. ";
  return hint + L"Start Pendrel as root: sudo Pendrel, or pkexec Pendrel on a desktop.";
}

}  // namespace pendrel
