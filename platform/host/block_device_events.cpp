#include "platform/host/block_device_events.h"

#include <libudev.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/host/stand_in_kernel.h"

namespace host {
namespace {

// udev's control socket is there while udev runs; without udev, libudev
// makes a monitor that never hears anything.
constexpr const char* kUdevControl = "/run/udev/control";

class UdevBlockEvents : public BlockDeviceEvents {
 public:
  static std::unique_ptr<UdevBlockEvents> Open() {
    std::unique_ptr<UdevBlockEvents> events(new UdevBlockEvents);
    events->udev_ = udev_new();
    if (!events->udev_) return nullptr;
    events->monitor_ = udev_monitor_new_from_netlink(events->udev_, "udev");
    if (!events->monitor_) return nullptr;
    udev_monitor_filter_add_match_subsystem_devtype(events->monitor_, "block", nullptr);
    udev_monitor_filter_add_match_subsystem_devtype(events->monitor_, "usb", "usb_device");
    if (udev_monitor_enable_receiving(events->monitor_) < 0) return nullptr;
    return events;
  }

  ~UdevBlockEvents() override {
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
  }

  int descriptor() const override { return udev_monitor_get_fd(monitor_); }

  // The monitor's socket does not block: every event waiting is read. A
  // socket that overflowed while nobody asked (the kernel drops what does
  // not fit and marks the socket) may have lost any news: all is new then.
  BlockDeviceChange take() override {
    BlockDeviceChange change;
    pollfd p{descriptor(), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLERR)) change.arrived = change.removed = change.changed = true;
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
      change.changed = true;
      const char* action = udev_device_get_action(device);
      const char* media = udev_device_get_property_value(device, "DISK_MEDIA_CHANGE");
      const char* cdMedia = udev_device_get_property_value(device, "ID_CDROM_MEDIA");
      if (action && std::strcmp(action, "add") == 0) {
        change.arrived = true;
      } else if (action && std::strcmp(action, "remove") == 0) {
        change.removed = true;
      } else if (action && std::strcmp(action, "change") == 0 && media) {
        // A CD drive's disc went in or out.
        (cdMedia && std::strcmp(cdMedia, "1") == 0 ? change.arrived : change.removed) = true;
      }
      udev_device_unref(device);
    }
    return change;
  }

 private:
  UdevBlockEvents() = default;

  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
};

}  // namespace

BlockListingEvents::BlockListingEvents(std::string classBlockFolder)
    : folder_(std::move(classBlockFolder)), names_(list()) {}

std::set<std::string> BlockListingEvents::list() const {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec))
    names.insert(entry.path().filename().string());
  return names;
}

BlockDeviceChange BlockListingEvents::take() {
  std::set<std::string> now = list();
  BlockDeviceChange change;
  for (const std::string& name : now)
    if (!names_.count(name)) change.arrived = true;
  for (const std::string& name : names_)
    if (!now.count(name)) change.removed = true;
  change.changed = change.arrived || change.removed;
  names_ = std::move(now);
  return change;
}

std::unique_ptr<BlockDeviceEvents> WatchBlockDevices() {
  // The stand-in kernel's devices are its own: udev knows nothing of them.
  if (!StandInKernelCalls() && ::access(kUdevControl, F_OK) == 0)
    if (auto events = UdevBlockEvents::Open()) return events;
  return std::make_unique<BlockListingEvents>("/sys/class/block");
}

}  // namespace host
