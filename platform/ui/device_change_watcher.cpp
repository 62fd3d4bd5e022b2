#include "platform/ui/device_change_watcher.h"

#include <libudev.h>

#include <QDir>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <cstring>

#include "platform/devices/cdrom/cd_drive_description.h"
#include "platform/devices/cdrom/cd_drive_setup.h"
#include "platform/devices/usb_disks.h"
#include "platform/sim/simulated_machine.h"
#include "platform/win/machine.h"

namespace ui {

struct DeviceChangeWatcher::Source {
  virtual ~Source() = default;
};

std::map<std::string, std::string> SimulatedDevicePresence() {
  std::map<std::string, std::string> present;
  for (const devices::UsbDisk& disk : devices::MachineUsbDisks())
    present[disk.folder] = std::string("disk ") + (disk.letter ? disk.letter : '-');
  for (const std::string& folder : devices::MachineCdDriveFolders()) {
    devices::CdDriveDescription d;
    if (devices::ReadCdDriveDescription(folder, d) && !d.trayOpen && !d.disc.empty()) present[folder] = "disc " + d.disc;
  }
  return present;
}

namespace {

// The machine's devices/ folder and every device folder in it are watched;
// a device writes its device.ini through a new file renamed into place, so
// the folder sees every change.
class SimulatedSource : public DeviceChangeWatcher::Source {
 public:
  SimulatedSource(DeviceChangeWatcher* watcher, const std::string& machineFolder)
      : watcher_(watcher), devicesFolder_(QString::fromStdString(machineFolder + "/devices")) {
    QDir().mkpath(devicesFolder_);
    watch_ = new QFileSystemWatcher(watcher);
    QObject::connect(watch_, &QFileSystemWatcher::directoryChanged, watcher, [this] { look(); });
    watchFolders();
    presence_ = SimulatedDevicePresence();
  }

 private:
  void watchFolders() {
    QStringList folders{devicesFolder_};
    for (const QString& name : QDir(devicesFolder_).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      folders << devicesFolder_ + "/" + name;
    QStringList watched = watch_->directories();
    for (const QString& folder : folders)
      if (!watched.contains(folder)) watch_->addPath(folder);
  }

  void look() {
    watchFolders();
    auto now = SimulatedDevicePresence();
    bool arrived = false, removed = false;
    for (const auto& [folder, state] : now) {
      auto before = presence_.find(folder);
      if (before == presence_.end()) arrived = true;
      else if (before->second != state) arrived = removed = true;
    }
    for (const auto& [folder, state] : presence_)
      if (!now.count(folder)) removed = true;
    presence_ = std::move(now);
    if (removed) emit watcher_->deviceChange(win::DBT_DEVICEREMOVECOMPLETE);
    if (arrived) emit watcher_->deviceChange(win::DBT_DEVICEARRIVAL);
  }

  DeviceChangeWatcher* watcher_;
  QString devicesFolder_;
  QFileSystemWatcher* watch_ = nullptr;
  std::map<std::string, std::string> presence_;
};

// libudev's monitor of the kernel's device events.
class HostSource : public DeviceChangeWatcher::Source {
 public:
  explicit HostSource(DeviceChangeWatcher* watcher) : watcher_(watcher) {
    udev_ = udev_new();
    if (!udev_) return;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_) return;
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", nullptr);
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", "usb_device");
    if (udev_monitor_enable_receiving(monitor_) < 0) return;
    notifier_ = new QSocketNotifier(udev_monitor_get_fd(monitor_), QSocketNotifier::Read, watcher);
    QObject::connect(notifier_, &QSocketNotifier::activated, watcher, [this] { receive(); });
  }
  ~HostSource() override {
    delete notifier_;
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
  }

 private:
  void receive() {
    udev_device* device = udev_monitor_receive_device(monitor_);
    if (!device) return;
    const char* action = udev_device_get_action(device);
    const char* media = udev_device_get_property_value(device, "DISK_MEDIA_CHANGE");
    const char* cdMedia = udev_device_get_property_value(device, "ID_CDROM_MEDIA");
    if (action && std::strcmp(action, "add") == 0) {
      emit watcher_->deviceChange(win::DBT_DEVICEARRIVAL);
    } else if (action && std::strcmp(action, "remove") == 0) {
      emit watcher_->deviceChange(win::DBT_DEVICEREMOVECOMPLETE);
    } else if (action && std::strcmp(action, "change") == 0 && media) {
      // A CD drive's disc went in or out.
      emit watcher_->deviceChange(cdMedia && std::strcmp(cdMedia, "1") == 0 ? win::DBT_DEVICEARRIVAL
                                                                            : win::DBT_DEVICEREMOVECOMPLETE);
    }
    udev_device_unref(device);
  }

  DeviceChangeWatcher* watcher_;
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace

DeviceChangeWatcher::DeviceChangeWatcher(QObject* parent) : QObject(parent) {
  auto* simulated = dynamic_cast<sim::SimulatedMachine*>(&win::CurrentMachine());
  if (simulated) source_ = std::make_unique<SimulatedSource>(this, simulated->folder());
  else source_ = std::make_unique<HostSource>(this);
}

DeviceChangeWatcher::~DeviceChangeWatcher() = default;

}  // namespace ui
