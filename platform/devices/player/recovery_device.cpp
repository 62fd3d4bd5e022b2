/*
 * Serves the recovery-mode download device of one player. Open takes an exclusive, non-blocking
 * flock on recovery.lock in the player's folder, which is what allows one open at a time. Each
 * write checks the mode, the knobs and the size limit, then appends the bytes under the mutex to
 * an image kept in memory. closed hands the image to the player unless a write was refused, then
 * releases the lock.
 */
#include "platform/devices/player/recovery_device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/win/ioctl.h"
#include "platform/win/sync.h"

namespace devices {
namespace {

// What a download may hold when the player has no USB mass-storage drive
// to put it on.
constexpr std::uint64_t kLooseImageLimit = 4u << 20;

}  // namespace

std::shared_ptr<RecoveryDevice> RecoveryDevice::Open(std::shared_ptr<VirtualPlayer> player,
                                                     const win::DeviceOpenRequest& request, win::DWORD& error) {
  int fd = ::open((player->folder() + "/recovery.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // LOCK_NB makes a second open fail at once instead of waiting for the first handle to close.
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) ::close(fd);
    error = win::ERROR_ACCESS_DENIED;
    return nullptr;
  }
  return std::make_shared<RecoveryDevice>(std::move(player), fd, request);
}

RecoveryDevice::RecoveryDevice(std::shared_ptr<VirtualPlayer> player, int lockFd,
                               const win::DeviceOpenRequest& request)
    : win::DeviceObject(request.access, request.flags), player_(std::move(player)), lockFd_(lockFd) {}

RecoveryDevice::~RecoveryDevice() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

win::DeviceAnswer RecoveryDevice::write(std::uint64_t, const win::BYTE* data, win::DWORD size,
                                        win::DeviceRequest& request) {
  PlayerDescription d = player_->description();
  win::DWORD latency = d.knobs.delayMs;
  // A player that is not in recovery mode, or has vanished, answers without the knob's delay.
  if (d.mode != PlayerMode::Recovery || d.vanished) return {win::ERROR_DEVICE_NOT_CONNECTED, 0, 0};
  if (size > kRecoveryBlockBytes) return {win::ERROR_INVALID_PARAMETER, 0, latency};
  if (d.knobs.recoveryStall) {
    // A stalled write returns only once its request is cancelled.
    request.waitForCancel(win::INFINITE);
    return {win::ERROR_OPERATION_ABORTED, 0, 0};
  }
  if (d.knobs.writeFail) return {win::ERROR_GEN_FAILURE, 0, latency};
  std::uint64_t limit = player_->recoveryCapacity();
  // A recovery capacity of 0 falls back to the 4 MiB loose-image limit.
  if (limit == 0) limit = kLooseImageLimit;
  std::lock_guard lock(mutex_);
  // A single refused write drops the whole download at close, even if later writes fit.
  if (image_.size() + size > limit) {
    refused_ = true;
    return {win::ERROR_DISK_FULL, 0, latency};
  }
  image_.insert(image_.end(), data, data + size);
  return {win::ERROR_SUCCESS, size, latency};
}

void RecoveryDevice::closed() {
  std::vector<std::uint8_t> image;
  {
    std::lock_guard lock(mutex_);
    // The image is swapped out under the lock, and the player is handed it outside the lock.
    if (!refused_) image.swap(image_);
  }
  if (!image.empty()) player_->acceptRecoveryImage(image);
  // The device is free for the next open from here, whoever still holds
  // this object for a moment.
  if (lockFd_ >= 0) ::close(lockFd_);
  // Set to -1 so the destructor does not close the descriptor a second time.
  lockFd_ = -1;
}

}  // namespace devices
