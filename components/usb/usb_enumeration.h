// The USB disks attached now, as XLoadUsbInfo returns them: from the
// simulated machine's devices, or from this computer's sysfs and mounts.
#pragma once

#include <vector>

#include "components/usb/usb_device_record.h"

namespace usb {

std::vector<UsbDeviceRecord> EnumerateUsbDisks();

}  // namespace usb
