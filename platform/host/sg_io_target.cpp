#include "platform/host/sg_io_target.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

class ExclusiveOpen : public devices::VolumeLock {
 public:
  ExclusiveOpen(int fd, std::shared_ptr<SgIoTarget> device) : fd_(fd), device_(std::move(device)) {}
  ~ExclusiveOpen() override {
    device_->calls().close(fd_);
    device_->mountAgain();
  }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::shared_ptr<SgIoTarget> device_;
};

std::string blockOf(const std::string& source) {
  std::size_t slash = source.find_last_of('/');
  return slash == std::string::npos ? source : source.substr(slash + 1);
}

// The mount's flags and the file system's own options, as mount(2) takes them.
unsigned long mountFlags(const std::string& options) {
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
  SgIoChannel(std::shared_ptr<SgIoTarget> device, int fd) : device_(std::move(device)), fd_(fd) {}
  ~SgIoChannel() override { device_->calls().close(fd_); }

  devices::ScsiOutcome execute(devices::ScsiCommand& command) override { return device_->executeOn(fd_, command); }
  std::unique_ptr<devices::VolumeLock> lockVolume(win::DWORD& error) override { return device_->lockVolume(error); }
  bool lockedByOther(const devices::VolumeLock* mine) override { return device_->lockedByOther(mine); }
  win::DWORD dismountVolume() override { return device_->dismountVolume(); }
  win::DWORD partitionTableChanged(const devices::VolumeLock* mine) override {
    return device_->rereadPartitions(fd_, mine);
  }

 private:
  std::shared_ptr<SgIoTarget> device_;
  int fd_;
};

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
  c.open = [](const std::string& node, int flags) { return ::open(node.c_str(), flags | O_CLOEXEC); };
  c.close = [](int fd) { return ::close(fd); };
  c.sgIo = [](int fd, sg_io_hdr_t* request) { return ::ioctl(fd, SG_IO, request); };
  c.rereadPartitions = [](int fd) { return ::ioctl(fd, BLKRRPART); };
  c.unmount = [](const std::string& point) { return ::umount2(point.c_str(), 0); };
  c.mount = [](const std::string& source, const std::string& target, const std::string& type, unsigned long flags,
               const std::string& data) {
    return ::mount(source.c_str(), target.c_str(), type.c_str(), flags, data.c_str());
  };
  c.udisks2 = [] { return udisks2::Available(); };
  return c;
}

SgIoTarget::SgIoTarget(std::string node, std::vector<MountEntry> mounts, HostDiskCalls calls)
    : node_(std::move(node)), mounts_(std::move(mounts)), calls_(std::move(calls)) {}

SgIoTarget::~SgIoTarget() {
  if (ownFd_ >= 0) calls_.close(ownFd_);
}

void SgIoTarget::setMounts(std::vector<MountEntry> mounts) {
  std::lock_guard lock(mutex_);
  mounts_ = std::move(mounts);
}

std::shared_ptr<devices::ScsiTarget> SgIoTarget::openChannel(bool write, std::uint32_t& error) {
  int fd = calls_.open(node_, (write ? O_RDWR : O_RDONLY) | O_NONBLOCK);
  if (fd < 0) {
    error = DeviceErrorFromErrno(errno);
    return nullptr;
  }
  error = win::ERROR_SUCCESS;
  return std::make_shared<SgIoChannel>(shared_from_this(), fd);
}

devices::ScsiOutcome SgIoTarget::execute(devices::ScsiCommand& command) {
  int fd;
  {
    std::lock_guard lock(mutex_);
    if (ownFd_ < 0) {
      ownFd_ = calls_.open(node_, O_RDWR | O_NONBLOCK);
      if (ownFd_ < 0) return gone(DeviceErrorFromErrno(errno));
    }
    fd = ownFd_;
  }
  return executeOn(fd, command);
}

devices::ScsiOutcome SgIoTarget::executeOn(int fd, devices::ScsiCommand& command) {
  // The host refuses such a block before it reaches the device.
  if (command.cdb.empty() || command.cdb.size() > 16) return gone(win::ERROR_INVALID_PARAMETER);
  std::uint8_t sense[32] = {};
  sg_io_hdr_t h;
  std::memset(&h, 0, sizeof h);
  h.interface_id = 'S';
  h.cmd_len = static_cast<unsigned char>(command.cdb.size());
  h.cmdp = command.cdb.data();
  h.mx_sb_len = sizeof sense;
  h.sbp = sense;
  h.timeout = command.timeoutMs ? command.timeoutMs : kSgIoTimeoutMs;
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
  int resid = h.resid < 0 ? 0 : h.resid;
  outcome.transferred = h.dxfer_len > static_cast<unsigned>(resid) ? h.dxfer_len - static_cast<unsigned>(resid) : 0;
  std::size_t senseBytes = std::min<std::size_t>(h.sb_len_wr, sizeof sense);
  if (outcome.status != devices::kScsiGood) outcome.sense.assign(sense, sense + senseBytes);
  return outcome;
}

int SgIoTarget::unmountOne(const MountEntry& m) {
  std::string message;
  if (calls_.udisks2 && calls_.udisks2() && udisks2::Unmount(blockOf(m.source), message) == 0) return 0;
  return calls_.unmount(m.mountPoint);
}

bool SgIoTarget::mountOne(const MountEntry& m) {
  std::string message;
  if (calls_.udisks2 && calls_.udisks2() && udisks2::Mount(blockOf(m.source), message)) return true;
  return calls_.mount && calls_.mount(m.source, m.mountPoint, m.fsType, mountFlags(m.options),
                                      fileSystemData(m.superOptions)) == 0;
}

win::DWORD SgIoTarget::unmountAll() {
  std::vector<MountEntry> mounts;
  {
    std::lock_guard lock(mutex_);
    mounts = mounts_;
  }
  for (const MountEntry& m : mounts) {
    if (unmountOne(m) != 0 && errno != EINVAL && errno != ENOENT) return win::ERROR_ACCESS_DENIED;
    std::lock_guard lock(mutex_);
    std::erase_if(mounts_, [&](const MountEntry& x) { return x.mountPoint == m.mountPoint; });
    // Not mounted any more (done, or someone was first): mounted again later all the same.
    if (std::none_of(unmounted_.begin(), unmounted_.end(),
                     [&](const MountEntry& x) { return x.source == m.source; }))
      unmounted_.push_back(m);
  }
  return win::ERROR_SUCCESS;
}

void SgIoTarget::mountAgain() {
  std::vector<MountEntry> pending;
  {
    std::lock_guard lock(mutex_);
    pending = unmounted_;
  }
  for (const MountEntry& m : pending) {
    if (!mountOne(m)) continue;
    std::lock_guard lock(mutex_);
    std::erase_if(unmounted_, [&](const MountEntry& x) { return x.source == m.source; });
  }
  // As Windows mounts every volume it recognises, udisks2 mounts the disk's
  // other file systems too (a player formatted after it was plugged in
  // without one); a volume without a file system it refuses.
  if (!calls_.udisks2 || !calls_.udisks2()) return;
  const std::string disk = blockOf(node_);
  for (const HostVolume& v : ScanHostVolumes(HostScsiSources{}))
    if (v.disk == disk && v.mountPoints.empty() && v.type != win::DRIVE_CDROM) {
      std::string message;
      udisks2::Mount(v.block, message);
    }
}

std::unique_ptr<devices::VolumeLock> SgIoTarget::lockVolume(win::DWORD& error) {
  if ((error = unmountAll()) != win::ERROR_SUCCESS) return nullptr;
  int fd = calls_.open(node_, O_RDONLY | O_EXCL);
  if (fd < 0) {
    error = errno == ENOENT || errno == ENXIO || errno == ENODEV ? DeviceErrorFromErrno(errno)
                                                                 : win::ERROR_ACCESS_DENIED;
    return nullptr;
  }
  return std::make_unique<ExclusiveOpen>(fd, shared_from_this());
}

win::DWORD SgIoTarget::rereadPartitions(int fd, const devices::VolumeLock* mine) {
  if (auto* held = dynamic_cast<const ExclusiveOpen*>(mine)) fd = held->fd();
  if (calls_.rereadPartitions(fd) == 0) return win::ERROR_SUCCESS;
  return DeviceErrorFromErrno(errno);
}

bool SgIoTarget::lockedByOther(const devices::VolumeLock*) { return false; }

win::DWORD SgIoTarget::dismountVolume() { return unmountAll(); }

}  // namespace host
