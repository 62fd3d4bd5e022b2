// One USB disk as Drivon shows it: its display name, its information
// text, and the disk kind it is added with.
#pragma once

#include <string>

#include "components/usb/usb_device_record.h"

namespace drivon {

class DrivonTexts;

// nameText, else "%s %s" of vendorText and productText (trailing blanks
// trimmed), else "unknow device".
std::string DisplayName(const UsbDeviceRecord& record);
// The same without the "unknow device" substitution: the name a new
// PLAYERINFO record gets.
std::string RecordName(const UsbDeviceRecord& record);
// "X:\" of the record's drive letter; empty without one.
std::string RootOf(const UsbDeviceRecord& record);
// "HARDDISK" when the disk has a drive letter whose volume holds more than
// 512 MiB, "FLASH" otherwise (also when the free-space query fails).
const char* DiskWordFor(const UsbDeviceRecord& record);
// The information text for the selected disk, CR LF line ends.
std::string InformationText(const UsbDeviceRecord& record, const DrivonTexts& texts);

}  // namespace drivon
