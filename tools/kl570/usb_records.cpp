/*
 * Formats usb.dll device records for people and for scripts: one record becomes a JSON object or a
 * single text line. Both forms pass every text through recordText and then ForTerminal. Both show
 * the drive letter that letterText derives from the record's drive number.
 */
#include "tools/kl570/usb_records.h"

#include <cstdio>

#include "music/core/player_detection.h"
#include "tools/kl570/commands.h"

namespace kl570 {
namespace {

// Drive number 0 stands for A, so 4 gives "E:"; 0 and anything from 26 up give an empty text, and
// A: is never shown.
std::string letterText(const UsbDeviceRecord& r) {
  if (r.driveNumber == 0 || r.driveNumber >= 26) return "";
  return std::string(1, static_cast<char>('A' + r.driveNumber)) + ":";
}

}  // namespace

void UsbRecordJson(JsonWriter& j, const UsbDeviceRecord& r, int index) {
  using virelo::recordText;
  j.beginObject()
      .key("index").value(index)
      .key("description").value(ForTerminal(recordText(r.description)))
      .key("driveNumber").value(static_cast<unsigned>(r.driveNumber))
      .key("drive").value(letterText(r))
      .key("vendorId").value(static_cast<unsigned>(r.vendorId))
      .key("productId").value(static_cast<unsigned>(r.productId))
      .key("manufacturerText").value(ForTerminal(recordText(r.manufacturerText)))
      .key("nameText").value(ForTerminal(recordText(r.nameText)))
      .key("vendorText").value(ForTerminal(recordText(r.vendorText)))
      .key("productText").value(ForTerminal(recordText(r.productText)))
      .key("revisionText").value(ForTerminal(recordText(r.revisionText)))
      .endObject();
}

std::string UsbRecordLine(const UsbDeviceRecord& r, int index) {
  using virelo::recordText;
  std::string drive = letterText(r);
  char head[64];
  // %.4x pads the ids to four hex digits and %-3s pads the drive to three columns, "-" when there
  // is none; for example "0  1a2b:0003  E:  ".
  std::snprintf(head, sizeof head, "%d  %.4x:%.4x  %-3s", index, r.vendorId, r.productId,
                drive.empty() ? "-" : drive.c_str());
  // After the head come the quoted SCSI vendor, product and revision, then manufacturer / name /
  // description, separated by slashes.
  return std::string(head) + "  \"" + ForTerminal(recordText(r.vendorText)) + "\" \"" +
         ForTerminal(recordText(r.productText)) + "\" \"" + ForTerminal(recordText(r.revisionText)) + "\"  " +
         ForTerminal(recordText(r.manufacturerText)) + " / " + ForTerminal(recordText(r.nameText)) + " / " +
         ForTerminal(recordText(r.description));
}

}  // namespace kl570
