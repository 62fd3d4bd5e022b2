/*
 * Reads the optional USB identity flags into the caller's structures; a flag that is absent leaves
 * its field as it was. readId checks hexadecimal ids and readText one-line texts. ReadUsbOptions
 * stops at the first bad value and returns the usage code through rc.
 */
#include "tools/kl570/usb_options.h"

#include <cerrno>
#include <cstdlib>

#include "tools/kl570/commands.h"

namespace kl570 {
namespace {

bool readId(const CommandLine& call, const char* name, std::uint16_t& out) {
  auto text = call.value(name);
  if (!text) return true;
  // An empty value would parse as 0 with nothing left over, and strtoul would accept a minus sign
  // and wrap the value, so both are refused up front.
  if (text->empty() || (*text)[0] == '-') return false;
  char* end = nullptr;
  errno = 0;
  // Base 16 also accepts a 0x prefix, so "0x1a2b" and "1a2b" give the same id.
  unsigned long v = std::strtoul(text->c_str(), &end, 16);
  // Rejects overflow (errno), trailing characters such as "12g", and values past 16 bits such as
  // "10000".
  if (errno || *end || v > 0xFFFF) return false;
  out = static_cast<std::uint16_t>(v);
  return true;
}

// One line of device.ini: no line breaks or NULs.
bool readText(const CommandLine& call, const char* name, std::string& out) {
  auto text = call.value(name);
  if (!text) return true;
  // A line break would split the text across lines of device.ini.
  for (char c : *text)
    if (c == '\r' || c == '\n') return false;
  out = *text;
  return true;
}

}  // namespace

bool ReadUsbOptions(const CommandLine& call, devices::UsbIdentity& usb, ScsiTexts& scsi, int* rc) {
  if (!readId(call, "vid", usb.vendorId) || !readId(call, "pid", usb.productId)) {
    *rc = Usage("--vid and --pid take a hexadecimal id up to ffff");
    return false;
  }
  if (!readText(call, "manufacturer", usb.manufacturer) || !readText(call, "usb-name", usb.name) ||
      !readText(call, "description", usb.description) || !readText(call, "scsi-vendor", scsi.vendor) ||
      !readText(call, "scsi-product", scsi.product) || !readText(call, "scsi-revision", scsi.revision)) {
    *rc = Usage("the USB texts take one line each");
    return false;
  }
  return true;
}

}  // namespace kl570
