/*
 * Reads and writes the [Usb] section of a device.ini. ReadUsbIdentity lays the keys that are
 * present over an existing UsbIdentity. UsbIdentitySection builds the text a writer appends, in a
 * form the reader accepts back.
 */
#include "platform/devices/usb_identity.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/win/ini_document.h"

namespace devices {
namespace {

// Leaves out unchanged for a missing, empty, negative, non-numeric or over-0xFFFF value. Base 0
// reads "0x4e58" as hex.
void readId(const win::IniDocument& ini, const char* key, std::uint16_t& out) {
  auto text = ini.value("Usb", key);
  if (!text || text->empty() || (*text)[0] == '-') return;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text->c_str(), &end, 0);
  if (!errno && !*end && v <= 0xFFFF) out = static_cast<std::uint16_t>(v);
}

// One line of the file: a text with a line break in it would add lines.
std::string oneLine(const std::string& text) {
  // Each CR or LF becomes a blank, so "a\r\nb" turns into "a  b".
  std::string out = text;
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

}  // namespace

void ReadUsbIdentity(const win::IniDocument& ini, UsbIdentity& out) {
  readId(ini, "VendorId", out.vendorId);
  readId(ini, "ProductId", out.productId);
  if (auto v = ini.value("Usb", "Manufacturer")) out.manufacturer = *v;
  if (auto v = ini.value("Usb", "Name")) out.name = *v;
  if (auto v = ini.value("Usb", "Description")) out.description = *v;
}

std::string UsbIdentitySection(const UsbIdentity& usb) {
  char ids[64];
  // Ids are written as 0x with at least four hex digits, e.g. 0x0781 gives "0x0781", which
  // readId's base 0 reads back.
  std::snprintf(ids, sizeof ids, "VendorId=0x%.4x\r\nProductId=0x%.4x\r\n", usb.vendorId, usb.productId);
  return "\r\n[Usb]\r\n" + std::string(ids) + "Manufacturer=" + oneLine(usb.manufacturer) + "\r\nName=" +
         oneLine(usb.name) + "\r\nDescription=" + oneLine(usb.description) + "\r\n";
}

}  // namespace devices
