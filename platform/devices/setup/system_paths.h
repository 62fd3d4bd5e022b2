// What the setup pieces ask of the running system: its family, its Windows
// and system folders, and names folded for case-blind maps.
#pragma once

#include <string>

namespace devices {

bool NtFamily();
// The Windows folder (C:\WINDOWS, C:\WINNT) and the system folder.
std::string WindowsFolder();
std::string SystemFolder();
// A registry or service name in upper case, as a key of a case-blind map.
std::string FoldedName(const std::string& name);

}  // namespace devices
