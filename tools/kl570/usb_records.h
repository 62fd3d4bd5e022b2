// The device records of usb.dll as kl570 shows them, loaded by name as the
// music manager and the disk checker load the library.
#pragma once

#include <string>

#include "components/usb/usb_device_record.h"
#include "tools/kl570/json_writer.h"

namespace kl570 {

// One record as JSON fields (texts in UTF-8).
void UsbRecordJson(JsonWriter& j, const UsbDeviceRecord& r, int index);
// One record as a line for people.
std::string UsbRecordLine(const UsbDeviceRecord& r, int index);

}  // namespace kl570
