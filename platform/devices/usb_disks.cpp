/*
 * Lists, adds and plugs the USB disks of a simulated machine, each described by a device.ini in
 * its device folder. MachineUsbDisks walks MachineDeviceFolders and reads each file either as a
 * plain disk (Kind=usbdisk) or as a player description. It pads the SCSI texts to INQUIRY widths
 * and reports a letter only if the machine's drives show it now. AddUsbDisk picks a letter and the
 * lowest free usbdiskN folder, then writes the file. SetDevicePlugged rewrites the Vanished flag
 * and calls UpdateDeviceMaps so the registry follows; the files are the only state these share.
 */
#include "platform/devices/usb_disks.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/devices/device_maps.h"
#include "platform/devices/machine_device_folders.h"
#include "platform/devices/player/player_description.h"
#include "platform/devices/player/player_setup.h"
#include "platform/sim/simulated_machine.h"
#include "platform/win/ini_document.h"
#include "platform/win/machine.h"

namespace devices {
namespace {

namespace fs = std::filesystem;

// Null when the current machine is not a SimulatedMachine; AddUsbDisk refuses in that case.
const sim::SimulatedMachine* simulated() {
  return dynamic_cast<const sim::SimulatedMachine*>(&win::CurrentMachine());
}

// Truncates, then pads with blanks: "ORNEX" at width 8 becomes "ORNEX   ", and a 20-character text
// at width 16 keeps its first 16.
std::string padded(std::string text, std::size_t width) {
  if (text.size() > width) text.resize(width);
  text.resize(width, ' ');
  return text;
}

// Returns nullopt when the folder's device.ini cannot be opened; otherwise the whole file is
// handed to the parser.
std::optional<win::IniDocument> readIni(const std::string& folder) {
  std::ifstream in(folder + "/device.ini", std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  win::IniDocument ini;
  ini.parse(ss.str());
  return ini;
}

// Returns 0 for a missing, empty, negative, non-numeric, out-of-range or trailing-junk value. The
// '-' check is needed because strtoull would otherwise wrap "-5" to a huge number. Base 0 reads
// "0x10" as 16 and "010" as 8.
std::uint64_t numberOf(const win::IniDocument& ini, const char* section, const char* key) {
  std::string text = ini.value(section, key).value_or("");
  if (text.empty() || text[0] == '-') return 0;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  return errno || *end ? 0 : v;
}

char letterOf(const win::IniDocument& ini, const char* section) {
  std::string l = ini.value(section, "Letter").value_or("");
  if (l.size() != 1) return 0;
  char c = l[0] >= 'a' && l[0] <= 'z' ? static_cast<char>(l[0] - 32) : l[0];
  return c >= 'A' && c <= 'Z' ? c : 0;
}

// A plain USB disk's own description.
struct PlainDisk {
  UsbDiskOptions options;
  // True when the disk is unplugged.
  bool vanished = false;
};

bool isPlainDisk(const win::IniDocument& ini) { return ini.value("Device", "Kind").value_or("") == "usbdisk"; }

// Missing texts keep the UsbDiskOptions defaults, but a missing capacity reads as 0. A missing
// letter sets noLetter, so a disk written without a letter reads back as letterless.
PlainDisk readPlainDisk(const win::IniDocument& ini) {
  PlainDisk d;
  d.options.vendor = ini.value("Device", "Vendor").value_or(d.options.vendor);
  d.options.product = ini.value("Device", "Product").value_or(d.options.product);
  d.options.revision = ini.value("Device", "Revision").value_or(d.options.revision);
  d.options.capacity = numberOf(ini, "Device", "Capacity");
  d.options.letter = letterOf(ini, "Device");
  d.options.noLetter = d.options.letter == 0;
  d.vanished = numberOf(ini, "Device", "Vanished") != 0;
  ReadUsbIdentity(ini, d.options.usb);
  return d;
}

// Writes to device.ini.new and renames it over device.ini only if every write succeeded; returns
// false otherwise.
bool writePlainDisk(const std::string& folder, const PlainDisk& d) {
  const UsbDiskOptions& o = d.options;
  std::ostringstream s;
  s << "[Device]\r\nKind=usbdisk\r\nVendor=" << o.vendor << "\r\nProduct=" << o.product << "\r\nRevision="
    << o.revision << "\r\nLetter=" << (o.noLetter || !o.letter ? std::string() : std::string(1, o.letter))
    << "\r\nCapacity=" << o.capacity << "\r\nVanished=" << (d.vanished ? 1 : 0) << "\r\n";
  // The [Volume] section is written only while the disk has a letter and is plugged in. An
  // unplugged disk's drive goes away, while [Device] Letter keeps the letter reserved.
  if (!o.noLetter && o.letter && !d.vanished)
    s << "\r\n[Volume]\r\nLetter=" << o.letter << "\r\nFolder=" << kPlayerDataFolder
      << "\r\nType=removable\r\nCapacity=" << o.capacity << "\r\n";
  s << UsbIdentitySection(o.usb);
  std::string file = folder + "/device.ini";
  std::string temp = file + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << s.str();
    out.flush();
    if (!out) return false;
  }
  return std::rename(temp.c_str(), file.c_str()) == 0;
}


// The letters showing now: a letter still arriving is none yet.
bool letterShowing(char letter) {
  // Letter 0 never matches a drive.
  if (!letter) return false;
  for (const win::DriveMapping& m : win::CurrentMachine().drives())
    if (m.letter == letter) return true;
  return false;
}

}  // namespace

// Skips folders without a readable device.ini, unplugged plain disks, and players that are
// unplugged, not in mass-storage mode, or not yet due to appear.
std::vector<UsbDisk> MachineUsbDisks() {
  std::vector<UsbDisk> out;
  for (const std::string& folder : MachineDeviceFolders()) {
    auto ini = readIni(folder);
    if (!ini) continue;
    UsbDisk disk;
    disk.folder = folder;
    if (isPlainDisk(*ini)) {
      PlainDisk d = readPlainDisk(*ini);
      if (d.vanished) continue;
      disk.usb = d.options.usb;
      disk.scsiVendor = padded(d.options.vendor, 8);
      disk.scsiProduct = padded(d.options.product, 16);
      disk.scsiRevision = padded(d.options.revision, 4);
      // A letter that does not show in the machine's drives now is reported as 0.
      disk.letter = letterShowing(d.options.letter) ? d.options.letter : 0;
    } else {
      PlayerDescription d;
      if (!ReadPlayerDescription(folder, d) || d.vanished || d.mode != PlayerMode::MassStorage) continue;
      if (d.appearsAt > HostClockMs()) continue;  // still on its way back from recovery
      disk.usb = d.usb;
      disk.scsiVendor = padded(d.vendor, 8);
      disk.scsiProduct = padded(d.product, 16);
      disk.scsiRevision = padded(d.revision, 4);
      disk.letter = letterShowing(d.letter) ? d.letter : 0;
      disk.player = true;
    }
    out.push_back(std::move(disk));
  }
  return out;
}

// Checks the drives showing now, then the [Device] Letter of every device folder whatever its
// Vanished flag, so an unplugged device or a player in recovery still holds its letter.
bool DriveLetterTaken(char letter) {
  for (const win::DriveMapping& m : win::CurrentMachine().drives())
    if (m.letter == letter) return true;
  // An unplugged device or a player in recovery mode keeps its letter for when it comes back.
  for (const std::string& folder : MachineDeviceFolders()) {
    auto ini = readIni(folder);
    if (ini && letterOf(*ini, "Device") == letter) return true;
  }
  return false;
}

std::optional<std::string> AddUsbDisk(const UsbDiskOptions& options, std::string* error) {
  // Stores the message when error is given and yields the empty result.
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  const sim::SimulatedMachine* machine = simulated();
  if (!machine) return fail("a USB disk needs a simulated machine");
  PlainDisk d;
  d.options = options;
  char letter = options.letter;
  // Raises lower case before the checks, so 'g' is treated as 'G'.
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (!options.noLetter) {
    // An explicit letter must lie in D to Z and be free. Letter 0 takes the first free one from D,
    // since the loop stops as soon as letter is set.
    if (letter && (letter < 'D' || letter > 'Z')) return fail("the disk's letter must be one of D to Z");
    if (letter && DriveLetterTaken(letter)) return fail(std::string("drive ") + letter + ": is taken");
    for (char l = 'D'; l <= 'Z' && !letter; ++l)
      if (!DriveLetterTaken(l)) letter = l;
    if (!letter) return fail("no free drive letter");
  }
  // With noLetter set, 0 is stored whatever options.letter held.
  d.options.letter = options.noLetter ? 0 : letter;
  fs::path devicesFolder = fs::path(machine->folder()) / "devices";
  // Takes the lowest unused index: with usbdisk0 and usbdisk1 present the new folder is usbdisk2,
  // and a gap at usbdisk0 is reused.
  int index = 0;
  while (fs::exists(devicesFolder / ("usbdisk" + std::to_string(index)))) ++index;
  fs::path folder = devicesFolder / ("usbdisk" + std::to_string(index));
  std::error_code ec;
  // Creates the device folder together with its data subfolder.
  fs::create_directories(folder / kPlayerDataFolder, ec);
  if (ec) return fail("cannot create " + folder.string() + ": " + ec.message());
  if (!writePlainDisk(folder.string(), d)) return fail("cannot write " + (folder / "device.ini").string());
  return folder.string();
}

// Only the Vanished flag changes, but a plain disk is rewritten from readPlainDisk, so its missing
// texts come back as defaults. The device maps are rebuilt only after a successful write.
bool SetDevicePlugged(const std::string& folder, bool plugged, std::string* error) {
  auto ini = readIni(folder);
  if (!ini) {
    if (error) *error = "no device.ini in " + folder;
    return false;
  }
  bool ok;
  if (isPlainDisk(*ini)) {
    PlainDisk d = readPlainDisk(*ini);
    d.vanished = !plugged;
    ok = writePlainDisk(folder, d);
  } else {
    PlayerDescription d;
    // On a failed read, the message comes from ReadPlayerDescription.
    if (!ReadPlayerDescription(folder, d, error)) return false;
    d.vanished = !plugged;
    ok = WritePlayerDescription(folder, d);
  }
  if (!ok) {
    if (error) *error = "cannot write " + folder + "/device.ini";
    return false;
  }
  UpdateDeviceMaps();
  return true;
}

}  // namespace devices
