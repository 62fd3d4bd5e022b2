// The USB disks of this computer from sysfs: each SCSI disk whose device
// sits under a USB device (a folder with idVendor) gives a record with the
// USB ids, manufacturer and product strings, the SCSI vendor, model and
// revision texts, and the first drive letter of its volumes (or of a folder
// of the machine's drive map where one of its file systems is mounted).
// The readers take their roots, so that tests hand them a made-up tree.
#pragma once

#include <string>
#include <vector>

#include "components/usb/usb_record_builder.h"
#include "platform/win/machine.h"

namespace usb {

struct HostUsbSources {
  std::string sysfsRoot = "/sys";
  std::string mountInfo = "/proc/self/mountinfo";
};

// In the SCSI address order of sysfs.
std::vector<UsbDiskFacts> HostUsbDisks(const HostUsbSources& sources, const std::vector<win::DriveMapping>& drives);

}  // namespace usb
