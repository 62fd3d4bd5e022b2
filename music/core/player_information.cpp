/*
 * Builds the player-information text from the player's own fields, its volume sizes and the
 * matching USB device record, each line filled from a numbered language text. The size lines
 * appear only when both size queries succeed, and the device lines only for the first record with
 * the player's vendor and product.
 */
#include "music/core/player_information.h"

#include "music/core/library_services.h"
#include "music/core/player_detection.h"
#include "music/core/player_text_format.h"

namespace virelo {
namespace {

// Sizes are shown in MiB: 536870912 bytes shows as 512.
constexpr double kMiB = 1048576.0;

}  // namespace

std::optional<std::string> PlayerInformationText(const PlayerDevice& player, const LibraryServices& texts) {
  if (!player.present) return std::nullopt;
  auto t = [&](int number) { return texts.text(number); };
  std::string out = std::string(t(61218)) + player.name + "\r\n\r\n";
  out += std::string(t(61219)) + player.root + "\r\n";
  auto total = volumeTotalBytes(player.root);
  auto free = volumeFreeBytes(player.root);
  if (total && free) {
    out += formatWithNumber(t(61220), static_cast<double>(*total) / kMiB) + "\r\n";
    out += formatWithNumber(t(61255), static_cast<double>(*free) / kMiB) + "\r\n\r\n";
  }
  UsbLibrary usb;
  // A missing device record leaves just the earlier lines, but a usb.dll that cannot be loaded
  // drops the whole text.
  if (!usb.loaded()) return std::nullopt;
  for (const UsbDeviceRecord& r : usb.records()) {
    if (r.vendorId != player.vendorId || r.productId != player.productId) continue;
    out += std::string(t(61221)) + recordText(r.description) + "\r\n\r\n";
    out += formatWithIdAndText(t(61222), r.vendorId, trimTrailingBlanks(recordText(r.vendorText))) + "\r\n";
    out += formatWithIdAndText(t(61223), r.productId, trimTrailingBlanks(recordText(r.productText))) + "\r\n";
    out += formatWithText(t(61256), recordText(r.revisionText)) + "\r\n\r\n";
    out += formatWithText(t(61224), recordText(r.manufacturerText)) + "\r\n";
    out += formatWithText(t(61225), recordText(r.nameText));
    break;
  }
  return out;
}

}  // namespace virelo
