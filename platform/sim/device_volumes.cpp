/*
 * Collects the drive letters that a machine's devices bring, read from each
 * devices/<name>/device.ini, and keeps the answer cheap to ask for again. Three kinds of watch
 * work together. The machine folder's watch notices the devices folder appearing, a watch on the
 * devices folder notices device folders coming and going, and one watch per device notices its
 * device.ini changing. Only then is that file stat-ed and, when its stamp differs, parsed again by
 * readVolume. Nothing runs in the background: all of this happens inside current().
 */
#include "platform/sim/device_volumes.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/sim/machine_ini.h"
#include "platform/win/folder_listing.h"
#include "platform/win/ini_document.h"

namespace sim {
namespace {

// Every false return comes before the first write, so a rejected file leaves `out` as it was; the
// caller then clears hasVolume. A letter "e" becomes 'E' by subtracting 32, and a Folder that is
// absolute or holds ".." is refused. Folder=media gives deviceFolder + "/media".
bool readVolume(const std::string& deviceFolder, DeviceVolume& out) {
  std::ifstream in(deviceFolder + "/device.ini", std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  win::IniDocument ini;
  ini.parse(ss.str());
  if (!ini.hasSection("Volume")) return false;
  std::string letter = ini.value("Volume", "Letter").value_or("");
  std::string folder = ini.value("Volume", "Folder").value_or("");
  if (letter.size() != 1 || folder.empty() || folder.front() == '/' || folder.find("..") != std::string::npos)
    return false;
  char l = letter[0] >= 'a' && letter[0] <= 'z' ? static_cast<char>(letter[0] - 32) : letter[0];
  if (l < 'A' || l > 'Z') return false;
  out.mapping.letter = l;
  out.mapping.hostFolder = deviceFolder + "/" + folder;
  out.mapping.type = DriveTypeFromName(ini.value("Volume", "Type").value_or("removable"));
  if (auto cap = ini.value("Volume", "Capacity"); cap && !cap->empty())
    out.mapping.capacity = std::strtoull(cap->c_str(), nullptr, 10);
  // A missing or non-numeric AppearsAt reads as 0, so the letter shows at once.
  out.appearsAt = std::strtoll(ini.value("Volume", "AppearsAt").value_or("0").c_str(), nullptr, 10);
  return true;
}

}  // namespace

DeviceVolumes::DeviceVolumes(std::string machineFolder)
    : folder_(std::move(machineFolder)), machineWatch_(folder_, {"devices"}) {}

void DeviceVolumes::rescanDevices() {
  std::string devices = folder_ + "/devices";
  std::vector<std::string> names;
  auto listed = win::FolderEntries(devices);
  // Recorded so that current() asks devicesWatch_ only while the devices folder exists.
  devicesFolderSeen_ = listed != nullptr;
  if (listed)
    for (const std::string& name : *listed)
      if (name[0] != '.') names.push_back(name);
  std::sort(names.begin(), names.end());
  std::set<std::string> seen(names.begin(), names.end());
  // Dropping an entry destroys its FolderWatch. Entries still present keep their stamp, so they
  // are not read again.
  std::erase_if(entries_, [&](const auto& e) { return !seen.count(e.first); });
  for (const std::string& name : names) {
    Entry& entry = entries_[name];
    // A new watch answers changed at its first call, so the next pass in current() reads this
    // device's device.ini.
    if (!entry.watch) entry.watch = std::make_unique<FolderWatch>(devices + "/" + name, std::vector<std::string>{"device.ini"});
  }
}

std::vector<win::DriveMapping> DeviceVolumes::current() {
  std::string devices = folder_ + "/devices";
  bool rescan = machineWatch_.changed();
  // Made anew whenever the machine folder's devices entry changed, because the folder behind that
  // name may be a different one.
  if (rescan) devicesWatch_ = std::make_unique<FolderWatch>(devices);
  // Without a devices folder only the machine folder's watch can tell it came.
  if (devicesFolderSeen_ || rescan) rescan = devicesWatch_->changed() || rescan;
  if (rescan) rescanDevices();
  std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  std::vector<win::DriveMapping> out;
  for (auto& [name, entry] : entries_) {
    if (entry.watch->changed()) {
      std::string deviceFolder = devices + "/" + name;
      struct stat st {};
      // A default Stamp is all -1. It stands when stat fails, and its size of -1 clears hasVolume
      // without a read.
      Stamp stamp;
      // The inode counts too, so a device.ini replaced by rename with the same time and size is
      // still read again.
      if (::stat((deviceFolder + "/device.ini").c_str(), &st) == 0)
        stamp = Stamp{st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size, static_cast<long long>(st.st_ino)};
      if (!(entry.stamp == stamp)) {
        entry.stamp = stamp;
        entry.hasVolume = stamp.size >= 0 && readVolume(deviceFolder, entry.volume);
      }
    }
    // The time test runs on every call, so a volume waiting for its AppearsAt shows later without
    // its file being read again. entries_ is a std::map, so the order is that of the folder names.
    if (entry.hasVolume && entry.volume.appearsAt <= now) out.push_back(entry.volume.mapping);
  }
  return out;
}

}  // namespace sim
