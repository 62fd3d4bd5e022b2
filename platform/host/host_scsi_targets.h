// The host computer's SCSI devices as targets of the machine: every SCSI
// device of sysfs with a block device, on ports numbered from 0 in the
// order of the host's SCSI hosts, path = channel, and the first drive
// letter of the host machine that belongs to the device or one of its
// partitions (a drive whose folder is one of its mount points counts too;
// a CD drive has its own letter, or the one machine.ini pins to its node:
// `[Drive F] Folder=/dev/sr0 Type=cdrom`).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/devices/scsi_target.h"
#include "platform/host/sg_io_target.h"
#include "platform/win/machine.h"

namespace host {

struct HostScsiSources {
  std::string sysfsRoot = "/sys";
  std::string mountInfo = "/proc/self/mountinfo";
  std::string devFolder = "/dev";
};

std::vector<devices::AttachedTarget> HostScsiTargets(const HostScsiSources& sources,
                                                     const std::vector<win::DriveMapping>& drives,
                                                     const HostDiskCalls& calls);
// This computer's, over the host machine's drive map; one target object
// per device node for the life of the process.
std::vector<devices::AttachedTarget> HostScsiTargets();

// The target behind a drive letter of this computer, with where the
// letter's volume lies on the disk as the kernel has it now; nothing when
// the letter is no device's.
std::optional<devices::AttachedTarget> HostVolumeTarget(char letter);

}  // namespace host
