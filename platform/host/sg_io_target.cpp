/*
 * Implements SgIoTarget: sending SCSI commands to a host block device through SG_IO, with a
 * Windows-style volume lock and dismount built on host mounting. Commands go either through the
 * target's own descriptor, opened at first use by execute, or through a per-handle SgIoChannel
 * from openChannel. Both end in executeOn, which maps host failures to Win32 errors. lockVolume
 * unmounts every recorded mount, remembering each in unmounted_, then opens the node with O_EXCL;
 * releasing that ExclusiveOpen closes it and calls mountAgain, which remounts through udisks2 or
 * mount(2). mounts_ and unmounted_ are shared between threads under mutex_, which is not held
 * while mounting or unmounting.
 */
#include "platform/host/sg_io_target.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/devices/big_endian.h"
#include "platform/host/device_errors.h"
#include "platform/host/host_volumes.h"
#include "platform/host/stand_in_kernel.h"
#include "platform/host/udisks2_client.h"
#include "platform/win/ioctl.h"

namespace host {
namespace {

// Host statuses of the SCSI midlayer.
constexpr unsigned short kDidNoConnect = 0x01;
constexpr unsigned short kDidTimeOut = 0x03;

// The lock object owns the O_EXCL descriptor and keeps the target alive through a shared_ptr.
// release closes the descriptor, then remounts; a later call retries a remount that failed, and
// the destructor makes one more such call.
class ExclusiveOpen final : public devices::VolumeLock {
 public:
  ExclusiveOpen(int fd, std::shared_ptr<SgIoTarget> device) : fd_(fd), device_(std::move(device)) {}
  ~ExclusiveOpen() override { release(); }
  win::DWORD release() override {
    if (fd_ >= 0) {
      device_->calls().close(fd_);
      fd_ = -1;
    }
    if (mounted_) return win::ERROR_SUCCESS;
    win::DWORD error = device_->mountAgain();
    mounted_ = error == win::ERROR_SUCCESS;
    return error;
  }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::shared_ptr<SgIoTarget> device_;
  bool mounted_ = false;
};

// The commands that write the medium.
bool writesMedium(std::uint8_t opcode) {
  // Only these opcodes are refused on a read-only medium; any other opcode passes on to the
  // device.
  switch (opcode) {
    case 0x04:  // FORMAT UNIT
    case 0x0A:  // WRITE(6)
    case 0x2A:  // WRITE(10)
    case 0x2E:  // WRITE AND VERIFY(10)
    case 0x41:  // WRITE SAME(10)
    case 0x8A:  // WRITE(16)
    case 0x8E:  // WRITE AND VERIFY(16)
    case 0x93:  // WRITE SAME(16)
    case 0xAA:  // WRITE(12)
    case 0xAE:  // WRITE AND VERIFY(12)
      return true;
    default: return false;
  }
}

// The last path component, so "/dev/sdb1" gives "sdb1", the block name that udisks2 and sysfs
// take.
std::string blockOf(const std::string& source) {
  std::size_t slash = source.find_last_of('/');
  return slash == std::string::npos ? source : source.substr(slash + 1);
}

// The mount's flags and the file system's own options, as mount(2) takes them.
unsigned long mountFlags(const std::string& options) {
  // Splits on commas, including an empty last field, and sets the flag for each known option while
  // others add nothing: "rw,nosuid,relatime" gives MS_NOSUID | MS_RELATIME, and an empty string
  // gives 0.
  unsigned long flags = 0;
  std::size_t at = 0;
  while (at <= options.size()) {
    std::size_t end = options.find(',', at);
    if (end == std::string::npos) end = options.size();
    std::string o = options.substr(at, end - at);
    if (o == "ro") flags |= MS_RDONLY;
    if (o == "nosuid") flags |= MS_NOSUID;
    if (o == "nodev") flags |= MS_NODEV;
    if (o == "noexec") flags |= MS_NOEXEC;
    if (o == "noatime") flags |= MS_NOATIME;
    if (o == "relatime") flags |= MS_RELATIME;
    at = end + 1;
  }
  return flags;
}

// Keeps the superblock options other than rw and ro, which mount(2) takes as flags, joined with
// commas: "rw,fmask=0022,utf8" gives "fmask=0022,utf8".
std::string fileSystemData(const std::string& superOptions) {
  std::string out;
  std::size_t at = 0;
  while (at <= superOptions.size()) {
    std::size_t end = superOptions.find(',', at);
    if (end == std::string::npos) end = superOptions.size();
    std::string o = superOptions.substr(at, end - at);
    if (!o.empty() && o != "rw" && o != "ro") out += (out.empty() ? "" : ",") + o;
    at = end + 1;
  }
  return out;
}

// A handle's own descriptor of the device.
class SgIoChannel : public devices::ScsiTarget, public devices::VolumeControl {
 public:
  // Each handle owns its descriptor and closes it when destroyed; it shares the target, so the
  // volume lock, dismount and read-only state belong to the device, not the handle.
  SgIoChannel(std::shared_ptr<SgIoTarget> device, int fd) : device_(std::move(device)), fd_(fd) {}
  ~SgIoChannel() override { device_->calls().close(fd_); }

  devices::ScsiOutcome execute(devices::ScsiCommand& command) override { return device_->executeOn(fd_, command); }
  std::unique_ptr<devices::VolumeLock> lockVolume(win::DWORD& error) override { return device_->lockVolume(error); }
  bool lockedByOther(const devices::VolumeLock* mine) override { return device_->lockedByOther(mine); }
  win::DWORD dismountVolume() override { return device_->dismountVolume(); }
  win::DWORD partitionTableChanged(const devices::VolumeLock* mine) override {
    // Passes the channel's own descriptor; rereadPartitions swaps in the lock's descriptor when
    // `mine` is the exclusive open.
    return device_->rereadPartitions(fd_, mine);
  }

 private:
  std::shared_ptr<SgIoTarget> device_;
  int fd_;
};

// An outcome for a failure outside the device: no SCSI status or sense, only the Win32 error.
devices::ScsiOutcome gone(win::DWORD error) {
  devices::ScsiOutcome outcome;
  outcome.deviceGone = true;
  outcome.hostError = error;
  return outcome;
}

}  // namespace

HostDiskCalls RealHostDiskCalls() {
  if (auto standIn = StandInKernelCalls()) return *standIn;
  HostDiskCalls c;
  // O_CLOEXEC keeps disk descriptors out of child processes.
  c.open = [](const std::string& node, int flags) { return ::open(node.c_str(), flags | O_CLOEXEC); };
  c.close = [](int fd) { return ::close(fd); };
  c.sgIo = [](int fd, sg_io_hdr_t* request) { return ::ioctl(fd, SG_IO, request); };
  c.rereadPartitions = [](int fd) { return ::ioctl(fd, BLKRRPART); };
  c.readOnly = [](int fd) {
    int readOnly = 0;
    // 1 for read-only, 0 for writable, -1 when BLKROGET itself fails.
    return ::ioctl(fd, BLKROGET, &readOnly) == 0 ? (readOnly ? 1 : 0) : -1;
  };
  // A plain unmount, neither lazy nor forced, so a busy file system makes it fail with EBUSY.
  c.unmount = [](const std::string& point) { return ::umount2(point.c_str(), 0); };
  c.mount = [](const std::string& source, const std::string& target, const std::string& type, unsigned long flags,
               const std::string& data) {
    return ::mount(source.c_str(), target.c_str(), type.c_str(), flags, data.c_str());
  };
  c.udisks2 = [] { return udisks2::Available(); };
  return c;
}

SgIoTarget::SgIoTarget(std::string node, std::vector<MountEntry> mounts, HostDiskCalls calls, std::string sysfsRoot)
    : node_(std::move(node)), sysfsRoot_(std::move(sysfsRoot)), mounts_(std::move(mounts)), calls_(std::move(calls)) {}

SgIoTarget::~SgIoTarget() {
  if (ownFd_ >= 0) calls_.close(ownFd_);
}

void SgIoTarget::setMounts(std::vector<MountEntry> mounts) {
  std::lock_guard lock(mutex_);
  mounts_ = std::move(mounts);
}

int SgIoTarget::openForCommands(int flags) {
  int fd = calls_.open(node_, flags);
  // A write-protected medium refuses a write open with EROFS; the node is then opened for reading
  // and the target marked read-only, which later blocks write commands and the lock.
  if (fd < 0 && errno == EROFS && (flags & O_ACCMODE) != O_RDONLY) {
    fd = calls_.open(node_, (flags & ~O_ACCMODE) | O_RDONLY);
    if (fd >= 0) readOnly_ = true;
  }
  // A write open can also succeed on a device the kernel marks read-only, and BLKROGET catches
  // that; readOnly_ is only ever set, never cleared.
  if (fd >= 0 && calls_.readOnly && calls_.readOnly(fd) == 1) readOnly_ = true;
  return fd;
}

std::shared_ptr<devices::ScsiTarget> SgIoTarget::openChannel(bool write, std::uint32_t& error) {
  // O_NONBLOCK lets the node open even when the drive holds no medium.
  int fd = openForCommands((write ? O_RDWR : O_RDONLY) | O_NONBLOCK);
  if (fd < 0) {
    error = DeviceErrorFromErrno(errno);
    return nullptr;
  }
  error = win::ERROR_SUCCESS;
  // The channel holds a shared_ptr to the target, so the target must itself be owned by a
  // shared_ptr for shared_from_this to work.
  return std::make_shared<SgIoChannel>(shared_from_this(), fd);
}

devices::ScsiOutcome SgIoTarget::execute(devices::ScsiCommand& command) {
  int fd;
  {
    std::lock_guard lock(mutex_);
    // Opened once, under the mutex, on first use and kept until the destructor; a failed open is
    // retried at the next command.
    if (ownFd_ < 0) {
      ownFd_ = openForCommands(O_RDWR | O_NONBLOCK);
      if (ownFd_ < 0) return gone(DeviceErrorFromErrno(errno));
    }
    fd = ownFd_;
  }
  // The mutex is released before the command is sent, so commands on the shared descriptor are not
  // serialised here.
  return executeOn(fd, command);
}

devices::ScsiOutcome SgIoTarget::executeOn(int fd, devices::ScsiCommand& command) {
  // The host refuses such a block before it reaches the device.
  if (command.cdb.empty() || command.cdb.size() > 16) return gone(win::ERROR_INVALID_PARAMETER);
  // readOnly_ is atomic because channels and execute read it without the mutex.
  if (readOnly_ && writesMedium(command.cdb[0])) return gone(win::ERROR_WRITE_PROTECT);
  std::uint8_t sense[32] = {};
  sg_io_hdr_t h;
  std::memset(&h, 0, sizeof h);
  h.interface_id = 'S';
  h.cmd_len = static_cast<unsigned char>(command.cdb.size());
  h.cmdp = command.cdb.data();
  h.mx_sb_len = sizeof sense;
  h.sbp = sense;
  // A caller timeout of 0 means the 120-second default.
  h.timeout = command.timeoutMs ? command.timeoutMs : kSgIoTimeoutMs;
  // A command declared as a transfer but with an empty buffer is sent as no transfer.
  if (command.direction == devices::DataDirection::None || command.data.empty()) {
    h.dxfer_direction = SG_DXFER_NONE;
  } else {
    h.dxfer_direction = command.direction == devices::DataDirection::In ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
    h.dxfer_len = static_cast<unsigned>(command.data.size());
    h.dxferp = command.data.data();
  }
  if (calls_.sgIo(fd, &h) < 0) return gone(DeviceErrorFromErrno(errno));
  if (h.host_status == kDidNoConnect) return gone(win::ERROR_DEVICE_NOT_CONNECTED);
  if (h.host_status == kDidTimeOut) return gone(win::ERROR_SEM_TIMEOUT);
  // The transport failed without a word from the device.
  if (h.host_status != 0 && h.status == 0) return gone(win::ERROR_IO_DEVICE);
  devices::ScsiOutcome outcome;
  outcome.status = h.status;
  // A negative residue counts as 0, and transferred is dxfer_len minus resid: 4096 requested with
  // resid 1024 gives 3072.
  int resid = h.resid < 0 ? 0 : h.resid;
  outcome.transferred = h.dxfer_len > static_cast<unsigned>(resid) ? h.dxfer_len - static_cast<unsigned>(resid) : 0;
  std::size_t senseBytes = std::min<std::size_t>(h.sb_len_wr, sizeof sense);
  // Sense bytes are kept only for a non-good status, clamped to the 32-byte buffer.
  if (outcome.status != devices::kScsiGood) outcome.sense.assign(sense, sense + senseBytes);
  return outcome;
}

int SgIoTarget::unmountOne(const MountEntry& m) {
  std::string message;
  // udisks2 first, by block name; if it is absent or refuses, umount2 on the mount point, whose
  // errno the caller then examines.
  if (calls_.udisks2 && calls_.udisks2() && udisks2::Unmount(blockOf(m.source), message) == 0) return 0;
  return calls_.unmount(m.mountPoint);
}

bool SgIoTarget::mountOne(const MountEntry& m) {
  std::string message;
  // udisks2 returns true on success here, unlike its Unmount's 0; otherwise mount(2) rebuilds the
  // mount from the recorded source, point, type, flags and options.
  if (calls_.udisks2 && calls_.udisks2() && udisks2::Mount(blockOf(m.source), message)) return true;
  return calls_.mount && calls_.mount(m.source, m.mountPoint, m.fsType, mountFlags(m.options),
                                      fileSystemData(m.superOptions)) == 0;
}

win::DWORD SgIoTarget::unmountAll() {
  std::vector<MountEntry> mounts;
  {
    std::lock_guard lock(mutex_);
    // Works on a copy so the mutex is not held while unmounting.
    mounts = mounts_;
  }
  for (const MountEntry& m : mounts) {
    // EINVAL or ENOENT mean the point is no longer mounted, which counts as done. Any other
    // failure, such as a busy file system, stops here with access denied, and mounts taken earlier
    // in the loop stay recorded in unmounted_.
    if (unmountOne(m) != 0 && errno != EINVAL && errno != ENOENT) return win::ERROR_ACCESS_DENIED;
    std::lock_guard lock(mutex_);
    // Removed from mounts_ by mount point but recorded in unmounted_ once per source, so a source
    // mounted at two points is remounted once.
    std::erase_if(mounts_, [&](const MountEntry& x) { return x.mountPoint == m.mountPoint; });
    // Not mounted any more (done, or someone was first): mounted again later all the same.
    if (std::none_of(unmounted_.begin(), unmounted_.end(),
                     [&](const MountEntry& x) { return x.source == m.source; }))
      unmounted_.push_back(m);
  }
  return win::ERROR_SUCCESS;
}

win::DWORD SgIoTarget::mountAgain() {
  std::vector<MountEntry> pending;
  {
    std::lock_guard lock(mutex_);
    // A copy, so the mutex is not held while mounting.
    pending = unmounted_;
  }
  win::DWORD result = win::ERROR_SUCCESS;
  for (const MountEntry& m : pending) {
    if (mountOne(m)) {
      std::lock_guard lock(mutex_);
      // A successful mount drops every pending entry with this source; a failed one stays for the
      // next unlock.
      std::erase_if(unmounted_, [&](const MountEntry& x) { return x.source == m.source; });
      continue;
    }
    // Saved before holdsFat, whose file reads and SCSI commands may change errno.
    int error = errno;
    // Only a partition that holds a FAT boot record turns a failed mount into an error, and only
    // the first such failure is reported; EINVAL there gives ERROR_UNRECOGNIZED_VOLUME.
    if (result == win::ERROR_SUCCESS && holdsFat(blockOf(m.source)))
      result = error == EINVAL ? win::ERROR_UNRECOGNIZED_VOLUME : DeviceErrorFromErrno(error);
  }
  // As Windows mounts every volume it recognises, udisks2 mounts the disk's
  // other file systems too (a player formatted after it was plugged in
  // without one); a volume without a file system it refuses.
  if (!calls_.udisks2 || !calls_.udisks2()) return result;
  const std::string disk = blockOf(node_);
  // Rescans with the default sources and asks udisks2 to mount each unmounted non-CD volume of
  // this disk; the answers are not checked.
  for (const HostVolume& v : ScanHostVolumes(HostScsiSources{}))
    if (v.disk == disk && v.mountPoints.empty() && v.type != win::DRIVE_CDROM) {
      std::string message;
      udisks2::Mount(v.block, message);
    }
  return result;
}

bool SgIoTarget::holdsFat(const std::string& block) {
  // Where the kernel has the partition, in 512-byte units.
  std::ifstream startFile(sysfsRoot_ + "/class/block/" + block + "/start");
  std::uint64_t start = 0;
  if (!(startFile >> start)) return false;
  devices::ScsiCommand capacity;
  // READ CAPACITY(10) returns 8 bytes, with the block length in bytes 4 to 7.
  capacity.cdb = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  capacity.direction = devices::DataDirection::In;
  capacity.data.assign(8, 0);
  devices::ScsiOutcome o = execute(capacity);
  if (o.deviceGone || o.status != devices::kScsiGood || o.transferred < 8) return false;
  std::uint64_t sectorSize = devices::ReadBigEndian(capacity.data.data() + 4, 4);
  // The start must fall on a device block: start 2048 with 2048-byte blocks is byte 1048576, which
  // is block 512.
  if (sectorSize < 512 || sectorSize > 65536 || (start * 512) % sectorSize) return false;
  devices::ScsiCommand read;
  // READ(10) of one block at the partition start; byte 8 of the CDB is the transfer length of 1.
  read.cdb = {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  devices::WriteBigEndian(read.cdb.data() + 2, 4, start * 512 / sectorSize);
  read.direction = devices::DataDirection::In;
  read.data.assign(sectorSize, 0);
  o = execute(read);
  if (o.deviceGone || o.status != devices::kScsiGood || o.transferred < 512) return false;
  const std::uint8_t* boot = read.data.data();
  // A boot record needs the 0x55 0xAA signature at offset 510 and "FAT" at 54, the FAT12/16 type
  // field, or at 82, the FAT32 one.
  return boot[510] == 0x55 && boot[511] == 0xAA &&
         (std::memcmp(boot + 54, "FAT", 3) == 0 || std::memcmp(boot + 82, "FAT", 3) == 0);
}

std::unique_ptr<devices::VolumeLock> SgIoTarget::lockVolume(win::DWORD& error) {
  // Refused before anything is unmounted, so a read-only medium keeps its file systems.
  if (readOnly_) {
    error = win::ERROR_WRITE_PROTECT;
    return nullptr;
  }
  if ((error = unmountAll()) != win::ERROR_SUCCESS) return nullptr;
  // On Linux an O_EXCL open of a block device fails with EBUSY while it is mounted or held
  // exclusively elsewhere; read-only is enough, since writes go through the channels' own
  // descriptors.
  int fd = calls_.open(node_, O_RDONLY | O_EXCL);
  if (fd < 0) {
    // A vanished node or device keeps its own error; anything else, EBUSY included, reads as
    // access denied.
    error = errno == ENOENT || errno == ENXIO || errno == ENODEV ? DeviceErrorFromErrno(errno)
                                                                 : win::ERROR_ACCESS_DENIED;
    return nullptr;
  }
  return std::make_unique<ExclusiveOpen>(fd, shared_from_this());
}

win::DWORD SgIoTarget::rereadPartitions(int fd, const devices::VolumeLock* mine) {
  // The lock's descriptor replaces the channel's when the caller holds the lock.
  if (auto* held = dynamic_cast<const ExclusiveOpen*>(mine)) fd = held->fd();
  if (calls_.rereadPartitions(fd) == 0) return win::ERROR_SUCCESS;
  return DeviceErrorFromErrno(errno);
}

// Always false: the target keeps no record of whose lock is whose.
bool SgIoTarget::lockedByOther(const devices::VolumeLock*) { return false; }

// Dismount is the unmount half of the lock, without the exclusive open; what it unmounts stays in
// unmounted_ until a later mountAgain.
win::DWORD SgIoTarget::dismountVolume() { return unmountAll(); }

}  // namespace host
