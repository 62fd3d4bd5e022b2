/*
 * Derives what Drivon shows of one USB disk record: a name with fallbacks, the drive root from the
 * drive number, the disk word from the volume size, and an information text built from the
 * numbered language texts in a fixed order.
 */
#include "diskcheck/core/drivon_device.h"

#include "diskcheck/core/drivon_texts.h"
#include "music/core/player_database.h"
#include "music/core/player_detection.h"
#include "music/core/player_device.h"
#include "music/core/player_text_format.h"

namespace drivon {
namespace {

// Bytes per MiB, 2^20, for the size lines.
constexpr double kMiB = 1048576.0;

}  // namespace

std::string RecordName(const UsbDeviceRecord& record) {
  std::string name = virelo::recordText(record.nameText);
  return name.empty() ? virelo::fallbackName(record) : name;
}

std::string DisplayName(const UsbDeviceRecord& record) {
  std::string name = RecordName(record);
  return name.empty() ? virelo::kUnknownDeviceName : name;
}

std::string RootOf(const UsbDeviceRecord& record) {
  // Drive numbers count from A as 0, so 4 gives "E:\"; 0 counts as no letter and 26 or more give
  // no root.
  if (record.driveNumber == 0 || record.driveNumber >= 26) return {};
  return std::string(1, static_cast<char>('A' + record.driveNumber)) + ":\\";
}

const char* DiskWordFor(const UsbDeviceRecord& record) {
  std::string root = RootOf(record);
  if (root.empty()) return "FLASH";
  auto total = virelo::volumeTotalBytes(root);
  // A failed size query or a total at or below the threshold gives FLASH; a 256 MiB volume is
  // FLASH.
  return total && *total > virelo::kHarddiskThresholdBytes ? "HARDDISK" : "FLASH";
}

std::string InformationText(const UsbDeviceRecord& r, const DrivonTexts& texts) {
  auto t = [&](int number) { return texts.text(number); };
  // Numbered texts are labels or printf formats; blank lines separate name, drive and sizes,
  // description, ids and revision, maker and name.
  std::string out = std::string(t(1)) + DisplayName(r) + "\r\n\r\n";
  std::string root = RootOf(r);
  if (!root.empty()) {
    out += std::string(t(2)) + root + "\r\n";
    auto total = virelo::volumeTotalBytes(root);
    auto free = virelo::volumeFreeBytes(root);
    // Size lines appear only when both queries succeed; 268435456 total bytes show as 256.0 in
    // text 3's format.
    if (total && free) {
      out += virelo::formatWithNumber(t(3), static_cast<double>(*total) / kMiB) + "\r\n";
      out += virelo::formatWithNumber(t(11), static_cast<double>(*free) / kMiB) + "\r\n\r\n";
    }
  }
  out += std::string(t(4)) + virelo::recordText(r.description) + "\r\n\r\n";
  out += virelo::formatWithIdAndText(t(5), r.vendorId, virelo::trimTrailingBlanks(virelo::recordText(r.vendorText))) +
         "\r\n";
  out += virelo::formatWithIdAndText(t(6), r.productId,
                                     virelo::trimTrailingBlanks(virelo::recordText(r.productText))) +
         "\r\n";
  out += virelo::formatWithText(t(12), virelo::recordText(r.revisionText)) + "\r\n\r\n";
  out += virelo::formatWithText(t(7), virelo::recordText(r.manufacturerText)) + "\r\n";
  // The last line has no line end.
  out += virelo::formatWithText(t(8), virelo::recordText(r.nameText));
  return out;
}

}  // namespace drivon
