// Putting a virtual CD drive into the current simulated machine, as
// `kl570 vcd add` does: the folder devices/cdromN with its device.ini, the
// disc file in its tray and the empty folder its drive letter shows.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace devices {

// The new drive's folder; nothing with a message when the machine is not
// simulated, the disc file cannot be read, or the letter is taken.
// `letter` 0: the first free letter from D:.
std::optional<std::string> AddVirtualCdDrive(const std::string& discFile, char letter, std::string* error = nullptr);

// The CD drive folders of the current simulated machine (devices/cdrom*),
// in order; empty for the host machine.
std::vector<std::string> MachineCdDriveFolders();

}  // namespace devices
