// What a simulated machine's system holds before anything is installed on
// it: the Windows and system folders, the INF store, the start menu and
// Program Files folders, the registry keys programs add their entries to
// (installed programs, application paths, approved shell extensions,
// classes, the start menu's order), a small device tree (a USB host
// controller with its root hub, a hard disk and its volume) and, on the NT
// family, the services of those devices.
#pragma once

#include <string>

namespace devices {

// Puts it on the current machine. false with a message when the machine
// cannot be written.
bool InstallBaseSystem(std::string* error);

// The folder that holds the start menu's Programs for all users: under
// the Windows folder on Windows 9x, under Documents and Settings on 2000
// and XP, under Profiles on NT 4.
std::string CommonProgramsFolder();

}  // namespace devices
