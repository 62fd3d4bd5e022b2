/*
 * Adds a virtual CD drive to the current simulated machine. The steps run in order: check the
 * machine, check the disc file, choose the drive letter, create the next free devicesN folder with
 * its volume folder, write a default device.ini holding the letter and disc, and refresh the
 * device maps. Every check comes before anything is created, so a refused request leaves the
 * machine's folder untouched.
 */
#include "platform/devices/cdrom/cd_drive_setup.h"

#include <algorithm>
#include <filesystem>

#include "platform/devices/cdrom/cd_drive_description.h"
#include "platform/devices/cdrom/disc_description.h"
#include "platform/devices/device_maps.h"
#include "platform/devices/machine_device_folders.h"
#include "platform/devices/usb_disks.h"
#include "platform/sim/simulated_machine.h"
#include "platform/win/machine.h"

namespace devices {
namespace {

namespace fs = std::filesystem;

// Null on the host machine, whose CurrentMachine is not a SimulatedMachine.
const sim::SimulatedMachine* simulated() {
  return dynamic_cast<const sim::SimulatedMachine*>(&win::CurrentMachine());
}

}  // namespace

std::vector<std::string> MachineCdDriveFolders() { return MachineDeviceFolders("cdrom"); }

std::optional<std::string> AddVirtualCdDrive(const std::string& discFile, char letter, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  const sim::SimulatedMachine* machine = simulated();
  if (!machine) return fail("a virtual CD drive needs a simulated machine");
  std::string disc;
  if (!discFile.empty()) {
    // Stored absolute and normalised, as device.ini keeps it. The disc is read here so that an
    // unreadable disc fails before any folder exists; its own message goes into `error`.
    disc = fs::absolute(discFile).lexically_normal().string();
    if (!ReadDiscDescription(disc, error)) return std::nullopt;
  }
  // A lower-case letter is raised: 'e' becomes 'E'.
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  // A–C are refused; 0 means "choose one".
  if (letter && (letter < 'D' || letter > 'Z')) return fail("the drive's letter must be one of D to Z");
  if (letter && DriveLetterTaken(letter)) return fail(std::string("drive ") + letter + ": is taken");
  // The `!letter` test ends the scan at the first free letter, so with D and E taken it stops at
  // F.
  for (char l = 'D'; l <= 'Z' && !letter; ++l)
    if (!DriveLetterTaken(l)) letter = l;
  if (!letter) return fail("no free drive letter");

  fs::path devicesFolder = fs::path(machine->folder()) / "devices";
  int index = 0;
  while (fs::exists(devicesFolder / ("cdrom" + std::to_string(index)))) ++index;
  // The lowest unused index: with cdrom0 and cdrom1 present, the new folder is cdrom2.
  fs::path folder = devicesFolder / ("cdrom" + std::to_string(index));
  std::error_code ec;
  // Creates the drive folder and its empty volume folder in one call.
  fs::create_directories(folder / kCdVolumeFolder, ec);
  if (ec) return fail("cannot create " + folder.string() + ": " + ec.message());
  CdDriveDescription d;
  d.letter = letter;
  d.disc = disc;
  if (!WriteCdDriveDescription(folder.string(), d)) return fail("cannot write " + (folder / "device.ini").string());
  // Called after device.ini is written, so the refresh sees the new drive.
  UpdateDeviceMaps();
  return folder.string();
}

}  // namespace devices
