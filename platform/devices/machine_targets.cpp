// MachineScsiTargets: the devices of a simulated machine's devices/ folder
// (the players in mass-storage mode, then the CD drives), or the host's
// SCSI devices.
#include <algorithm>
#include <filesystem>

#include "platform/devices/cdrom/cd_drive_setup.h"
#include "platform/devices/cdrom/virtual_cd_drive.h"
#include "platform/devices/player/player_setup.h"
#include "platform/devices/scsi_target.h"
#include "platform/devices/player/virtual_player.h"
#include "platform/host/host_scsi_targets.h"
#include "platform/win/machine.h"

namespace devices {
namespace {

// Cuts to width or pads with spaces: ABC at width 8 becomes ABC followed by five spaces.
std::string padded(const std::string& text, std::size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

}  // namespace

// Ports are numbered from 0, first across the players and then across the CD drives. A player that
// is not present is skipped and takes no port.
std::vector<AttachedTarget> MachineScsiTargets() {
  win::Machine& machine = win::CurrentMachine();
  if (!machine.simulated()) return host::HostScsiTargets();
  // Copied once, so every target checks its letter against the same drive map.
  std::vector<win::DriveMapping> drives = machine.drives();
  std::vector<AttachedTarget> out;
  std::uint8_t port = 0;
  for (const std::string& folder : MachinePlayerFolders()) {
    auto player = VirtualPlayer::At(folder);
    if (!player->present()) continue;
    PlayerDescription d = player->description();
    AttachedTarget t;
    t.port = port++;
    std::string data = (std::filesystem::path(folder) / kPlayerDataFolder).string();
    // The letter counts only where the machine shows this player's folder.
    if (std::any_of(drives.begin(), drives.end(),
                    [&](const win::DriveMapping& m) { return m.letter == d.letter && m.hostFolder == data; }))
      t.driveLetter = d.letter;
    // SCSI peripheral type 0, a direct-access disk; the CD drives below take type 5.
    t.deviceType = 0;
    // Fixed fields of 8, 16 and 4 characters, 28 in all.
    t.identifier = padded(d.vendor, 8) + padded(d.product, 16) + padded(d.revision, 4);
    t.portDriver = "usbstor";
    t.device = player;
    out.push_back(std::move(t));
  }
  for (const std::string& folder : MachineCdDriveFolders()) {
    auto drive = VirtualCdDrive::At(folder);
    CdDriveDescription d = drive->description();
    AttachedTarget t;
    t.port = port++;
    std::string volume = (std::filesystem::path(folder) / kCdVolumeFolder).string();
    // As for players, the letter is kept only when the drive map shows this drive's volume folder.
    if (std::any_of(drives.begin(), drives.end(),
                    [&](const win::DriveMapping& m) { return m.letter == d.letter && m.hostFolder == volume; }))
      t.driveLetter = d.letter;
    t.deviceType = 5;
    t.identifier = padded(d.vendor, 8) + padded(d.product, 16) + padded(d.revision, 4);
    t.portDriver = "atapi";
    t.device = drive;
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace devices
