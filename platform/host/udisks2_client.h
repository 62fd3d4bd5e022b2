// Mounting and unmounting a file system the way Linux desktops do: through
// udisks2 on the system bus (the user needs no root for the player's data
// drive; the desktop's policy decides). Block devices are named as the
// kernel names them ("sdb1").
#pragma once

#include <optional>
#include <string>

namespace udisks2 {

// The system bus answers and has udisks2 (running, or started on demand).
bool Available();

// 0, or -1 with the service's message.
int Unmount(const std::string& block, std::string& error);
// Where it mounted the file system, or nothing with the service's message.
std::optional<std::string> Mount(const std::string& block, std::string& error);

}  // namespace udisks2
