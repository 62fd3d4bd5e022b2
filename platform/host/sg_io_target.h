// A SCSI device of the host, reached with the SG_IO ioctl on its block
// device node (/dev/sdb), and its volume lock and dismount.
//
// Each handle of the machine opens the node once (openChannel) and sends
// every command through that descriptor until it is closed: a desktop's
// udev re-reads a disk at every close of a descriptor opened for writing,
// so a close per command would wake it (and the automounter behind it) in
// the middle of raw writes. What fails on the way to the device comes back
// as the Win32 error that means the same (device_errors.h): no rights,
// node gone, no medium.
//
// The lock unmounts the disk's file systems and opens the disk exclusively
// (O_EXCL), as a Windows volume lock shuts the file system out; it fails
// (ERROR_ACCESS_DENIED) while a file system stays busy or the disk is held
// elsewhere. Dismount unmounts. What was unmounted is mounted again when a
// lock is let go, as Windows mounts a volume again at its next use; a file
// system that will not mount yet (the data drive between its erase and its
// new FAT: no FAT boot record) is tried again at the next unlock, while a
// FAT boot record that will not mount makes the unlock fail with the
// reason; with udisks2 the disk's other file systems are mounted too, as
// Windows mounts every volume it knows.
// A write-protected medium (the open for writing refused with EROFS, or
// BLKROGET) is opened for reading: its reads work, the host refuses the
// standard write commands (ERROR_WRITE_PROTECT) and the lock, which is
// taken only to write, before anything is unmounted.
// Mounting goes through udisks2 where it runs (no root needed), else
// through mount(2) and umount(2).
// The host does not keep other openers out while the lock is held. The
// system calls go through HostDiskCalls, so that tests and the host
// rehearsal can stand in for the kernel.
#pragma once

#include <scsi/sg.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/devices/scsi_target.h"
#include "platform/devices/volume_control.h"
#include "platform/host/sysfs_scsi.h"

namespace host {

struct HostDiskCalls {
  std::function<int(const std::string& node, int flags)> open;   // open(2); -1 with errno
  std::function<int(int fd)> close;                              // close(2)
  std::function<int(int fd, sg_io_hdr_t* request)> sgIo;         // ioctl(fd, SG_IO, request)
  std::function<int(int fd)> rereadPartitions;                   // ioctl(fd, BLKRRPART)
  std::function<int(int fd)> readOnly;                           // ioctl(fd, BLKROGET): 1, 0 or -1
  std::function<int(const std::string& mountPoint)> unmount;     // umount2(2); -1 with errno
  // mount(2): source, target, type, flags, data; -1 with errno.
  std::function<int(const std::string&, const std::string&, const std::string&, unsigned long, const std::string&)>
      mount;
  // Whether udisks2 answers on the system bus (the mounting above is then its).
  std::function<bool()> udisks2;
};
// The kernel's, or the stand-in the host rehearsal names (stand_in_kernel.h).
HostDiskCalls RealHostDiskCalls();

// Time the host allows one command when the caller gives none.
constexpr unsigned kSgIoTimeoutMs = 120000;

class SgIoTarget : public devices::ScsiTarget,
                   public devices::VolumeControl,
                   public devices::ChannelTarget,
                   public std::enable_shared_from_this<SgIoTarget> {
 public:
  // `sysfsRoot`: where the kernel shows its partitions (class/block/NAME/start).
  SgIoTarget(std::string node, std::vector<MountEntry> mounts, HostDiskCalls calls, std::string sysfsRoot = "/sys");
  ~SgIoTarget() override;

  // Through one descriptor of the target's own, opened at the first command.
  devices::ScsiOutcome execute(devices::ScsiCommand& command) override;
  std::shared_ptr<devices::ScsiTarget> openChannel(bool write, std::uint32_t& error) override;
  std::unique_ptr<devices::VolumeLock> lockVolume(win::DWORD& error) override;
  bool lockedByOther(const devices::VolumeLock* mine) override;
  win::DWORD dismountVolume() override;
  // BLKRRPART through `fd`, or through the lock's descriptor when the
  // caller holds the lock (the kernel lets only the disk's exclusive holder
  // re-read it).
  win::DWORD rereadPartitions(int fd, const devices::VolumeLock* mine);

  // One command through an open descriptor.
  devices::ScsiOutcome executeOn(int fd, devices::ScsiCommand& command);

  const std::string& node() const { return node_; }
  const HostDiskCalls& calls() const { return calls_; }
  // The file systems of the disk and its partitions mounted now.
  void setMounts(std::vector<MountEntry> mounts);
  // Mounts what a lock or dismount took away and is not back yet:
  // ERROR_SUCCESS, or why a FAT that is there would not mount.
  win::DWORD mountAgain();

 private:
  win::DWORD unmountAll();
  int unmountOne(const MountEntry& m);
  bool mountOne(const MountEntry& m);
  // An open of the node for commands: read-write, or read-only on a
  // write-protected medium (then noted in readOnly_).
  int openForCommands(int flags);
  // Whether the partition `block` starts with a FAT boot record.
  bool holdsFat(const std::string& block);

  std::string node_;
  std::string sysfsRoot_;
  std::mutex mutex_;
  std::vector<MountEntry> mounts_;
  std::vector<MountEntry> unmounted_;  // to be mounted again
  HostDiskCalls calls_;
  int ownFd_ = -1;  // execute()'s descriptor, under mutex_
  std::atomic<bool> readOnly_{false};
};

}  // namespace host
