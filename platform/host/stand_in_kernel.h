// The host rehearsal's stand-in for what the kernel does with block
// devices. When KL570_HOST_KERNEL names its description, the host backend's
// system calls on device nodes (open, SG_IO, BLKRRPART, mount, umount) come
// here: the SCSI commands go to a virtual device, the partition table is
// re-read into the sysfs tree the rehearsal laid out, and a partition's
// file system is a folder that a mount binds where it is asked. Everything
// else of the host code path (sysfs, /proc/self/mountinfo, drive letters,
// udisks2 on the system bus) is the real one, so the rehearsal runs it in a
// private mount namespace with its own /sys, /dev and /media.
//
//   [Kernel]
//   Sysfs=/sys          the sysfs tree whose partitions it keeps up to date
//   Dev=/dev            the device nodes (plain files: their owner, group
//                       and mode decide who may open them)
//   Partitions=DIR      DIR/sdb1 is the file system of sdb1 (a tmpfs whose
//                       source is "/dev/sdb1"); DIR/sdb1.new marks one that
//                       was written anew and is found empty at its next mount
//   RawIo=capability    vendor opcodes (C0 and up) need CAP_SYS_RAWIO, as
//                       the kernel's SG_IO command filter asks
//   [Faults]            refusals to aim at one step of a format or an update
//   Unmount=EBUSY       umount2 refuses (and so the udisks2 stand-in)
//   Mount=EIO           mount refuses
//   RereadPartitions=EBUSY  BLKRRPART refuses
//   WriteError=LBA      a WRITE(10) over that sector ends in MEDIUM ERROR
//   [Device sdb]
//   Player=DIR          a virtual player's folder
//   ReadOnly=1          a write-protected medium: an open for writing is
//                       EROFS, BLKROGET says read-only, writes end in
//                       DATA PROTECT
//   [Device sdc]
//   Image=FILE          a plain disk over an image (Vendor=, Product=)
//   [Device sr0]
//   CdDrive=DIR         a virtual CD drive's folder
//
// It behaves as the kernel does where the kit depends on it: a node that
// is gone is ENOENT, a node without a device ENXIO, a node the user may not
// open EACCES, SG_IO on a partition ENOTTY, a vendor opcode without the
// capability EPERM, a write command on a descriptor opened for reading
// EPERM, BLKRRPART without CAP_SYS_ADMIN EACCES and while a partition is
// mounted EBUSY, a mount of a partition without a FAT file system EINVAL.
// The errno names of [Faults] are those of errno(3) (EBUSY, EIO, EINVAL,
// EACCES, EPERM, EROFS, ENODEV).
#pragma once

#include <optional>
#include <string>

#include "platform/host/sg_io_target.h"

namespace host {

// The stand-in's calls when KL570_HOST_KERNEL names a description.
std::optional<HostDiskCalls> StandInKernelCalls();

}  // namespace host
