// Finding the player: usb.dll lists the USB disks attached now, PLAYERINFO
// and the maker word tell a player from other disks, and the logical-drive
// mask tells whether a found player is still there. Runs on the
// user-interface thread; the library is loaded and unloaded at every scan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "components/usb/usb_device_record.h"
#include "music/core/player_device.h"

namespace virelo {

class MusicCollection;

// usb.dll for one scan or one information text: loaded by name, its two
// entry points resolved, unloaded when this goes away.
class UsbLibrary {
 public:
  UsbLibrary();
  ~UsbLibrary();
  UsbLibrary(const UsbLibrary&) = delete;
  UsbLibrary& operator=(const UsbLibrary&) = delete;

  // Loaded with both entry points.
  bool loaded() const { return load_ != nullptr && free_ != nullptr; }
  // Calls XLoadUsbInfo, copies the records and releases the array with
  // XFreeUsbInfo; empty when not loaded, on null or a zero count.
  std::vector<UsbDeviceRecord> records() const;

 private:
  void* module_ = nullptr;
  XLoadUsbInfoProc load_ = nullptr;
  XFreeUsbInfoProc free_ = nullptr;
};

// A device text field up to its NUL (at most the field's size).
std::string recordText(const char (&field)[64]);
std::string recordText(const char (&field)[50]);
// vendorText and productText, each with trailing blanks trimmed, joined by
// one blank and trimmed again; "" when both are blank.
std::string fallbackName(const UsbDeviceRecord& record);
std::string trimTrailingBlanks(std::string text);
inline constexpr char kUnknownDeviceName[] = "unknow device";

// Total bytes of the volume at root (sectors per cluster x bytes per sector
// x total clusters, 64-bit); nullopt when the free-space query fails.
std::optional<std::uint64_t> volumeTotalBytes(const std::string& root);
std::optional<std::uint64_t> volumeFreeBytes(const std::string& root);

// The matching rule for one record: known to PLAYERINFO, or a new player by
// the maker word (then learnt: appended to PLAYERINFO). Fills diskKind and
// name. A known record whose DISK word is neither FLASH nor HARDDISK does not
// match: there is no player layout for it, and the PC library's own files
// must never be taken for one.
bool MatchUsbDevice(const UsbDeviceRecord& record, PlayerDevice& player);

// While present: keeps the player when its drive letter is still in the
// logical-drive mask. Otherwise scans the USB disks; the first matching
// record decides (present only when it has a drive letter). The present flag.
bool DetectPlayer(PlayerDevice& player);

enum class DetectionChange { None, Attached, Detached };
// The library tree's detect operation: DetectPlayer, then on a change sets
// up and loads the player collection (kind = diskKind, the root's drive
// letter, the player's name as caption) or clears it with its tree items.
DetectionChange RunPlayerDetection(PlayerDevice& player, MusicCollection& playerCollection);

}  // namespace virelo
