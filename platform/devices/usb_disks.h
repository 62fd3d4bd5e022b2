// The USB disks of a simulated machine, as its USB side lists them: every
// virtual player in mass-storage mode that is plugged in, and every other
// USB disk the machine has (a plain stick, a disk without a drive letter),
// each a folder devices/usbdiskN/ with a device.ini:
//
//   [Device]  Kind=usbdisk, Vendor, Product, Revision (the SCSI texts),
//             Letter (empty: no drive letter), Capacity (bytes),
//             Vanished=0|1 (1: unplugged)
//   [Usb]     ids and descriptor texts (usb_identity.h)
//   [Volume]  written from the rest while it has a letter and is plugged in
//
// and data/, the folder its letter shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/usb_identity.h"

namespace devices {

struct UsbDisk {
  std::string folder;  // host folder of the device
  UsbIdentity usb;
  // SCSI INQUIRY texts, blank-padded to 8, 16 and 4 bytes as a disk answers them.
  std::string scsiVendor, scsiProduct, scsiRevision;
  char letter = 0;  // 0: no drive letter showing now
  bool player = false;
};

// Plugged-in USB disks of the current simulated machine in folder order
// (players and plain disks by folder name); empty for the host machine.
// A player in recovery mode is no disk; a letter that has not appeared yet
// (AppearsAt) counts as none.
std::vector<UsbDisk> MachineUsbDisks();

struct UsbDiskOptions {
  UsbIdentity usb{0x0781, 0x5567, "Generic", "USB Flash Disk", "USB Mass Storage Device"};
  std::string vendor = "Generic", product = "Flash Disk", revision = "1.00";
  std::uint64_t capacity = 256ull << 20;
  char letter = 0;        // 0: the first free letter from D:
  bool noLetter = false;  // a disk that shows no drive letter
};

// A new plain USB disk in the current simulated machine: its folder, or
// nothing with a message.
std::optional<std::string> AddUsbDisk(const UsbDiskOptions& options, std::string* error = nullptr);

// Plugs a device folder (player or plain disk) in or pulls it out: its drive
// letter comes or goes with it. false with a message.
bool SetDevicePlugged(const std::string& folder, bool plugged, std::string* error = nullptr);

// Every device folder of the machine that carries a drive letter or may
// (players and plain USB disks), for choosing a free letter.
bool DriveLetterTaken(char letter);

}  // namespace devices
