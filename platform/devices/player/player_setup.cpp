/*
 * Creates a new virtual player inside the current simulated machine and refuses on a host machine.
 * AddVirtualPlayer first checks the size and the drive letter. It then claims the first
 * devices/playerN folder that does not exist yet, together with its data folder, and writes one
 * image per row of a fixed five-drive table. The description is written only after every image is
 * in place. UpdateDeviceMaps runs last, so the maps see the finished device.ini.
 * MachinePlayerFolders only hands the "player" kind to MachineDeviceFolders.
 */
#include "platform/devices/player/player_setup.h"

#include <algorithm>
#include <filesystem>

#include "platform/devices/device_maps.h"
#include "platform/devices/machine_device_folders.h"
#include "platform/devices/drive_image.h"
#include "platform/devices/fat_image.h"
#include "platform/devices/usb_disks.h"
#include "platform/sim/simulated_machine.h"
#include "platform/win/machine.h"

namespace devices {
namespace {

namespace fs = std::filesystem;

// The dynamic_cast gives null when the current machine is not a simulated one, and
// AddVirtualPlayer refuses in that case.
const sim::SimulatedMachine* simulated() {
  return dynamic_cast<const sim::SimulatedMachine*>(&win::CurrentMachine());
}

}  // namespace

std::vector<std::string> MachinePlayerFolders() { return MachineDeviceFolders("player"); }

std::optional<std::string> AddVirtualPlayer(const PlayerOptions& options, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  const sim::SimulatedMachine* machine = simulated();
  if (!machine) return fail("a virtual player needs a simulated machine");
  // For example, the default 64 MiB (67108864 bytes) passes: it lies between 16 MiB and 2000 MiB
  // and is a whole number of 512-byte sectors.
  if (options.size < kMinPlayerBytes || options.size > kMaxPlayerBytes || options.size % 512)
    return fail("the player's size must be whole sectors from 16M to 2000M");
  char letter = options.letter;
  // Makes a lowercase letter uppercase by subtracting 32, so 'e' becomes 'E'; the D to Z check
  // below then sees only uppercase letters.
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter && (letter < 'D' || letter > 'Z')) return fail("the player's letter must be one of D to Z");
  if (letter && DriveLetterTaken(letter)) return fail(std::string("drive ") + letter + ": is taken");
  // Takes the first free letter from D upward; the loop stops as soon as one is set.
  if (!letter)
    for (char l = 'D'; l <= 'Z' && !letter; ++l)
      if (!DriveLetterTaken(l)) letter = l;
  if (!letter) return fail("no free drive letter");

  fs::path devicesFolder = fs::path(machine->folder()) / "devices";
  // Picks the lowest N whose folder is missing, so an existing player0 and player1 give player2.
  int index = 0;
  while (fs::exists(devicesFolder / ("player" + std::to_string(index)))) ++index;
  fs::path folder = devicesFolder / ("player" + std::to_string(index));
  std::error_code ec;
  // Creating the data folder also creates the player folder above it.
  fs::create_directories(folder / kPlayerDataFolder, ec);
  if (ec) return fail("cannot create " + folder.string() + ": " + ec.message());

  PlayerDescription d;
  d.mode = options.mode;
  d.capacity = options.size;
  d.letter = letter;
  d.usb = options.usb;
  d.vendor = options.vendor;
  d.product = options.product;
  d.revision = options.revision;
  struct Row {
    std::uint8_t type, tag;
    std::uint64_t size;
  };
  // The system drives take 128 KiB + 512 KiB + 2 MiB + 4 MiB = 6946816 bytes. A 64 MiB player
  // therefore gets a 60162048-byte data drive, rounded down to whole 512-byte sectors.
  const std::uint64_t system =
      kBootManagerDriveBytes + kUsbMassStorageDriveBytes + kPlayerFirmwareDriveBytes + kResourceDriveBytes;
  const Row rows[] = {{kSystemDriveType, 0x50, kBootManagerDriveBytes},
                      {kDataDriveType, 0x0A, (options.size - system) / 512 * 512},
                      {kSystemDriveType, 0x01, kUsbMassStorageDriveBytes},
                      {kSystemDriveType, 0x00, kPlayerFirmwareDriveBytes},
                      {kSystemDriveType, 0x02, kResourceDriveBytes}};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    LogicalDrive v;
    v.number = static_cast<std::uint8_t>(i);
    v.type = rows[i].type;
    v.tag = rows[i].tag;
    v.size = rows[i].size;
    v.sectorSize = v.type == kDataDriveType ? 512 : 2048;
    if (v.type == kSystemDriveType) v.componentVersion = v.productVersion = options.firmware;
    v.file = "drive" + std::to_string(i) + ".img";
    std::string image = (folder / v.file).string();
    // Only the data drive gets a formatted file system; the system drives start as blank images of
    // their size.
    bool ok = v.type == kDataDriveType ? WriteFreshFatImage(image, v.size, "KL570") : CreateBlankImage(image, v.size);
    if (!ok) return fail("cannot write " + image);
    d.drives.push_back(v);
  }
  // The description goes last, so it never names an image that was not written.
  if (!WritePlayerDescription(folder.string(), d)) return fail("cannot write " + (folder / "device.ini").string());
  UpdateDeviceMaps();
  return folder.string();
}

}  // namespace devices
