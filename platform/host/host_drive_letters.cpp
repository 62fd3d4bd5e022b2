/*
 * Gives letters to the host's volumes in three passes. First, machine drives are kept, and any
 * that pins a volume takes that volume's type and device. Next, volumes get their remembered
 * letter while it is still free. Last, the remaining volumes get the first free letter from D:,
 * which is then remembered. RegistryLetterMemory stores the identity as a REG_BINARY value named
 * after the letter, so recall reads it back as an identity-to-letter map.
 */
#include "platform/host/host_drive_letters.h"

#include <algorithm>
#include <set>

#include "platform/win/registry.h"

namespace host {
namespace {

constexpr const char* kMountedDevices = "SYSTEM\\MountedDevices";
constexpr const char* kDosDevicesPrefix = "\\DosDevices\\";

// A machine drive pins a volume when its folder is the volume's device node under devFolder (such
// as /dev/sdb1) or one of its mount points.
bool pins(const win::DriveMapping& drive, const HostVolume& v, const std::string& devFolder) {
  if (drive.hostFolder == devFolder + "/" + v.block) return true;
  return std::find(v.mountPoints.begin(), v.mountPoints.end(), drive.hostFolder) != v.mountPoints.end();
}

win::DriveMapping mappingOf(const HostVolume& v, char letter) {
  win::DriveMapping m;
  m.letter = letter;
  // An unmounted volume gets an empty host folder; a volume with several mount points uses its
  // first.
  m.hostFolder = v.mountPoints.empty() ? std::string() : v.mountPoints.front();
  m.type = v.type;
  m.device = v.block;
  return m;
}

}  // namespace

std::map<std::string, char> RegistryLetterMemory::recall() {
  std::map<std::string, char> out;
  win::HKEY key = nullptr;
  // With no MountedDevices key, nothing is remembered yet.
  if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, kMountedDevices, 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
    return out;
  for (win::DWORD i = 0;; ++i) {
    char name[260];
    win::DWORD nameSize = sizeof name;
    win::BYTE data[1024];
    win::DWORD dataSize = sizeof data;
    win::DWORD type = 0;
    win::LONG r = win::RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize);
    if (r == win::ERROR_NO_MORE_ITEMS) break;
    // A value that cannot be read, for example one larger than these buffers, is skipped and
    // enumeration goes on.
    if (r != win::ERROR_SUCCESS) continue;
    std::string n(name, nameSize);
    const std::string prefix = kDosDevicesPrefix;
    // Only names shaped like \DosDevices\E: count. The prefix is 12 characters, so the name must
    // be exactly 14 long and end in a colon.
    if (n.size() != prefix.size() + 2 || n.compare(0, prefix.size(), prefix) != 0 || n.back() != ':') continue;
    char letter = n[prefix.size()];
    if (letter < 'A' || letter > 'Z') continue;
    // The value's raw bytes are the identity. If two letters hold the same identity, the later
    // value replaces the earlier one in the map.
    out[std::string(reinterpret_cast<const char*>(data), dataSize)] = letter;
  }
  win::RegCloseKey(key);
  return out;
}

void RegistryLetterMemory::remember(const std::string& identity, char letter) {
  win::HKEY key = nullptr;
  if (win::RegCreateKeyExA(win::HKEY_LOCAL_MACHINE, kMountedDevices, 0, nullptr, win::REG_OPTION_NON_VOLATILE,
                           win::KEY_ALL_ACCESS, nullptr, &key, nullptr) != win::ERROR_SUCCESS)
    return;
  std::string name = std::string(kDosDevicesPrefix) + letter + ":";
  win::RegSetValueExA(key, name.c_str(), 0, win::REG_BINARY, reinterpret_cast<const win::BYTE*>(identity.data()),
                      static_cast<win::DWORD>(identity.size()));
  win::RegCloseKey(key);
}

std::vector<win::DriveMapping> AssignDriveLetters(const std::vector<HostVolume>& volumes,
                                                  const std::vector<win::DriveMapping>& machineDrives,
                                                  LetterMemory& memory, const std::string& devFolder) {
  std::vector<win::DriveMapping> out;
  std::set<char> used;
  std::vector<bool> placed(volumes.size(), false);
  for (const win::DriveMapping& drive : machineDrives) {
    win::DriveMapping m = drive;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
      if (placed[i] || !pins(drive, volumes[i], devFolder)) continue;
      // The letter is machine.ini's, the type the device's: a [Drive K]
      // with only its Folder= is "fixed" there, a player or a CD drive is not.
      m = mappingOf(volumes[i], drive.letter);
      if (m.hostFolder.empty() && drive.hostFolder != devFolder + "/" + volumes[i].block) m.hostFolder = drive.hostFolder;
      placed[i] = true;
      break;
    }
    // A machine drive that pins nothing passes through unchanged. Either way, its letter is taken
    // before any volume gets one.
    used.insert(m.letter);
    out.push_back(std::move(m));
  }
  std::map<std::string, char> recalled = memory.recall();
  // First every volume whose remembered letter is free, then the new ones.
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    if (placed[i]) continue;
    auto it = recalled.find(volumes[i].identity);
    // A remembered letter already held by a machine drive or an earlier volume is not given; that
    // volume gets a new one in the next pass.
    if (it == recalled.end() || used.count(it->second)) continue;
    used.insert(it->second);
    out.push_back(mappingOf(volumes[i], it->second));
    placed[i] = true;
  }
  std::set<std::string> seen;
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    if (placed[i]) continue;
    // For example, with C:, Z: and a pinned K: in use, the first new volume gets D: and the next
    // gets E:.
    char letter = 'D';
    while (letter <= 'Z' && used.count(letter)) ++letter;
    // Once the letters run out, the remaining volumes get no drive at all.
    if (letter > 'Z') break;
    used.insert(letter);
    // A volume whose remembered letter was occupied gets this letter without it being remembered,
    // so the registry still keeps its old letter.
    out.push_back(mappingOf(volumes[i], letter));
    // Two devices that tell the same identity (sticks sharing a serial
    // number) share no memory: the first keeps it.
    if (seen.insert(volumes[i].identity).second && !recalled.count(volumes[i].identity))
      memory.remember(volumes[i].identity, letter);
  }
  // Machine drives, recalled volumes and new volumes are merged into one letter order.
  std::sort(out.begin(), out.end(), [](const win::DriveMapping& a, const win::DriveMapping& b) {
    return a.letter < b.letter;
  });
  return out;
}

}  // namespace host
