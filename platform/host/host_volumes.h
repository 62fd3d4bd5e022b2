// The volumes of this computer as Windows would give them drive letters:
// every partition of a SCSI disk (USB disks included), a removable disk
// without a partition table as one volume, and every CD drive, mounted or
// not. Each carries an identity that stays the same while the device is
// unplugged and plugged in again (its USB ids and serial number, or its
// SCSI identification), so that it can get the same letter back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host_scsi_targets.h"
#include "platform/win/types.h"

namespace host {

struct HostVolume {
  std::string block;     // "sdb1", "sr0", or "sdc" for a disk without partitions
  std::string disk;      // "sdb"
  std::string identity;  // "USB\VID_4E58&PID_0570\0123456789#1"
  win::UINT type = win::DRIVE_FIXED;  // DRIVE_REMOVABLE, DRIVE_FIXED or DRIVE_CDROM
  // Where it lies on its disk, in bytes, as the kernel has it now.
  std::uint64_t firstByte = 0, bytes = 0;
  std::vector<std::string> mountPoints;  // where its file system shows, first the first mounted
};

// In the order of the disks' SCSI addresses, partitions in number order.
std::vector<HostVolume> ScanHostVolumes(const HostScsiSources& sources);

}  // namespace host
