// Filling a device record from what a USB disk tells: texts arrive in
// UTF-8 and are stored in the machine's ANSI code page, cut to their field
// and always NUL-terminated.
#pragma once

#include <cstdint>
#include <string>

#include "components/usb/usb_device_record.h"

namespace usb {

struct UsbDiskFacts {
  char letter = 0;  // 0: no drive letter
  std::uint16_t vendorId = 0, productId = 0;
  std::string description, manufacturer, name;  // UTF-8
  std::string scsiVendor, scsiProduct, scsiRevision;
};

UsbDeviceRecord MakeUsbDeviceRecord(const UsbDiskFacts& facts);

}  // namespace usb
