/*
 * Turns one disk's facts into a zeroed UsbDeviceRecord. Each text is converted from UTF-8 to the
 * ANSI code page and cut into its fixed field, and the drive letter becomes a number counted from
 * 'A'.
 */
#include "components/usb/usb_record_builder.h"

#include <cstring>

#include "platform/win/codepage.h"

namespace usb {
namespace {

// Cut to size - 1 bytes without splitting a double-byte character.
template <std::size_t N>
void put(char (&field)[N], const std::string& utf8) {
  std::string ansi = win::Utf8ToAnsi(utf8);
  unsigned codePage = win::GetACP();
  std::size_t n = 0;
  while (n < ansi.size()) {
    unsigned char c = static_cast<unsigned char>(ansi[n]);
    // Under code page 936, a byte from 0x81 to 0xFE starts a two-byte character, which is taken
    // only if both bytes fit before the NUL. For example, 62 letters plus such a character in a
    // 64-byte field gives 62+2 > 63, so the cut comes at 62.
    std::size_t width = codePage == 936 && c >= 0x81 && c <= 0xFE ? 2 : 1;
    if (n + width > N - 1 || n + width > ansi.size()) break;
    n += width;
  }
  // Since n never exceeds N-1, the zeroed last byte always ends the text.
  std::memset(field, 0, N);
  std::memcpy(field, ansi.data(), n);
}

}  // namespace

UsbDeviceRecord MakeUsbDeviceRecord(const UsbDiskFacts& facts) {
  UsbDeviceRecord r;
  std::memset(&r, 0, sizeof r);
  put(r.description, facts.description);
  char letter = facts.letter >= 'a' && facts.letter <= 'z' ? static_cast<char>(facts.letter - 32) : facts.letter;
  // Lower case is raised first, so 'e' becomes 'E' and gives 4; 'A', 0 and any non-letter all give
  // 0.
  r.driveNumber = letter >= 'B' && letter <= 'Z' ? static_cast<std::uint16_t>(letter - 'A') : 0;
  r.vendorId = facts.vendorId;
  r.productId = facts.productId;
  put(r.manufacturerText, facts.manufacturer);
  put(r.nameText, facts.name);
  put(r.vendorText, facts.scsiVendor);
  put(r.productText, facts.scsiProduct);
  put(r.revisionText, facts.scsiRevision);
  return r;
}

}  // namespace usb
