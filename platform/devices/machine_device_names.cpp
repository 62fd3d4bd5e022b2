/*
 * Resolves the names a program passes to CreateFileA into device objects, and lists names for
 * QueryDosDeviceA. OpenMachineDevice upper-cases the name, then tries in order a drive letter,
 * PHYSICALDRIVE with a number, VWIN32, and the recovery-device prefix with a number. Each of these
 * forms is gated on whether the machine is NT or on the player's mode. Both functions number
 * physical drives by the same disks() list and count only players in recovery mode, so the numbers
 * in listed names match what opening them reaches.
 */
#include "platform/devices/machine_device_names.h"

#include <filesystem>

#include "platform/devices/disk_handle.h"
#include "platform/devices/plain_volume.h"
#include "platform/devices/player/player_setup.h"
#include "platform/devices/player/recovery_device.h"
#include "platform/devices/scsi_target.h"
#include "platform/devices/player/virtual_player.h"
#include "platform/devices/vwin32_device.h"
#include "platform/host/host_scsi_targets.h"
#include "platform/win/machine.h"

namespace devices {
namespace {

using win::DWORD;

bool ntMachine() { return win::CurrentMachine().settings().platformId == win::VER_PLATFORM_WIN32_NT; }

std::string upper(std::string s) {
  // ASCII only: each lower-case letter loses 32, and other bytes stay as they are.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// The number after a prefix ("PHYSICALDRIVE12" -> 12); nothing when the
// rest is not 1 or 2 decimal digits.
std::optional<unsigned> numberAfter(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 2 || name.compare(0, prefix.size(), prefix) != 0)
    return std::nullopt;
  unsigned n = 0;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(name[i] - '0');
  }
  // A two-digit number may not start with 0. So PHYSICALDRIVE05 is rejected, while PHYSICALDRIVE0
  // and PHYSICALDRIVE12 parse.
  if (name.size() == prefix.size() + 2 && name[prefix.size()] == '0') return std::nullopt;
  return n;
}

std::vector<AttachedTarget> disks() {
  std::vector<AttachedTarget> out;
  for (AttachedTarget& t : MachineScsiTargets())
    if (t.deviceType == 0) out.push_back(std::move(t));
  return out;
}

// A disk or volume handle, or null with the reason it cannot be opened.
std::shared_ptr<win::DeviceObject> diskHandle(AttachedTarget target, bool wholeDisk,
                                              const win::DeviceOpenRequest& request, DWORD& error) {
  auto handle = std::make_shared<DiskHandle>(std::move(target), wholeDisk, request.access, request.flags);
  if (DWORD e = handle->openError()) {
    error = e;
    return nullptr;
  }
  return handle;
}

std::shared_ptr<VirtualPlayer> recoveringPlayer(unsigned n) {
  for (const std::string& folder : MachinePlayerFolders()) {
    // The folder name must be exactly player followed by the number, so 1 does not pick player10.
    if (std::filesystem::path(folder).filename() != "player" + std::to_string(n)) continue;
    auto player = VirtualPlayer::At(folder);
    // A matching player that is not in recovery mode is passed over.
    if (player->inRecoveryMode()) return player;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<win::DeviceObject> OpenMachineDevice(const win::DeviceOpenRequest& request, DWORD& error) {
  // Every null return that sets no other error reports the name as not found.
  error = win::ERROR_FILE_NOT_FOUND;
  std::string name = upper(request.name);
  if (name.size() == 2 && name[1] == ':' && name[0] >= 'A' && name[0] <= 'Z') {
    if (!ntMachine()) return nullptr;
    bool mapped = false;
    // A letter must be in the machine's drive map to open at all.
    for (const win::DriveMapping& m : win::CurrentMachine().drives()) mapped = mapped || m.letter == name[0];
    if (!mapped) return nullptr;
    // On this computer a letter of a disk partition or CD drive is that
    // volume as the kernel has it now, mounted or not.
    if (!win::CurrentMachine().simulated()) {
      if (auto t = host::HostVolumeTarget(name[0])) return diskHandle(std::move(*t), false, request, error);
      // A host letter with no volume target still opens, as a plain volume.
      return std::make_shared<PlainVolume>(request.access, request.flags);
    }
    // A CD drive's letter is its drive's volume as a disk's is: the
    // pass-through and the address reach the drive.
    for (AttachedTarget& t : MachineScsiTargets())
      if (t.driveLetter == name[0]) return diskHandle(std::move(t), false, request, error);
    // A simulated letter that no SCSI target owns opens as a plain volume.
    return std::make_shared<PlainVolume>(request.access, request.flags);
  }
  if (auto n = numberAfter(name, "PHYSICALDRIVE")) {
    if (!ntMachine()) return nullptr;
    std::vector<AttachedTarget> all = disks();
    // N counts from 0 over disks only, so with two disks PHYSICALDRIVE2 is not found.
    if (*n >= all.size()) return nullptr;
    return diskHandle(std::move(all[*n]), true, request, error);
  }
  if (name == "VWIN32") {
    // vwin32 exists only on machines that are not NT.
    if (ntMachine()) return nullptr;
    return std::make_shared<Vwin32Device>(request.access, request.flags);
  }
  if (auto n = numberAfter(name, "KVMP3RECDEVICE")) {
    auto player = recoveringPlayer(*n);
    if (!player) return nullptr;
    return RecoveryDevice::Open(player, request, error);
  }
  return nullptr;
}

std::vector<std::pair<std::string, std::string>> MachineDosDeviceNames() {
  std::vector<std::pair<std::string, std::string>> names;
  unsigned volume = 0;
  for (const win::DriveMapping& m : win::CurrentMachine().drives())
    names.emplace_back(std::string(1, m.letter) + ":", "\\Device\\HarddiskVolume" + std::to_string(++volume));
  std::vector<AttachedTarget> all = disks();
  for (std::size_t i = 0; i < all.size(); ++i)
    names.emplace_back("PhysicalDrive" + std::to_string(i),
                       "\\Device\\Harddisk" + std::to_string(i) + "\\DR" + std::to_string(i));
  for (const std::string& folder : MachinePlayerFolders()) {
    std::string base = std::filesystem::path(folder).filename().string();
    if (!VirtualPlayer::At(folder)->inRecoveryMode()) continue;
    // Drops the first six characters, the length of player, keeping the number: player3 gives 3.
    std::string number = base.substr(6);
    names.emplace_back("KvMp3RecDevice" + number, "\\Device\\KvMp3RecDevice" + number);
  }
  return names;
}

}  // namespace devices
