// The two entry points of usb.dll. The array belongs to the caller until
// it hands it back to XFreeUsbInfo.
#include <new>

#include "components/usb/usb_device_record.h"
#include "components/usb/usb_enumeration.h"

extern "C" __attribute__((visibility("default"))) UsbDeviceRecord* XLoadUsbInfo(std::uint32_t* count) {
  if (!count) return nullptr;
  *count = 0;
  std::vector<UsbDeviceRecord> disks = usb::EnumerateUsbDisks();
  if (disks.empty()) return nullptr;
  UsbDeviceRecord* array = new (std::nothrow) UsbDeviceRecord[disks.size()];
  if (!array) return nullptr;
  std::copy(disks.begin(), disks.end(), array);
  *count = static_cast<std::uint32_t>(disks.size());
  return array;
}

extern "C" __attribute__((visibility("default"))) void XFreeUsbInfo(UsbDeviceRecord* records) { delete[] records; }
