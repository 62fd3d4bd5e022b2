/*
 * Turns device changes into the watcher's deviceChange signal carrying a DBT_ code. The
 * constructor picks one source and owns it. A simulated machine gets a folder watcher that
 * compares snapshots of device presence. Any other machine gets a host source, fed by a socket
 * notifier or by a one-second timer. The timers, notifiers and file watchers are parented to the
 * watcher, and their lambdas use it as context. Each source emits a removal before an arrival when
 * both occur in one look.
 */
#include "platform/ui/device_change_watcher.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/devices/cdrom/cd_drive_description.h"
#include "platform/devices/cdrom/cd_drive_setup.h"
#include "platform/devices/usb_disks.h"
#include "platform/host/block_device_events.h"
#include "platform/sim/simulated_machine.h"
#include "platform/win/machine.h"

namespace ui {

struct DeviceChangeWatcher::Source {
  virtual ~Source() = default;
};

// A USB disk with no letter is shown as "disk -". A CD drive appears only when its description can
// be read, its tray is closed and its disc name is not empty.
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
    // The devices folder is created first so that there is a path to watch before any device
    // exists.
    QDir().mkpath(devicesFolder_);
    watch_ = new QFileSystemWatcher(watcher);
    QObject::connect(watch_, &QFileSystemWatcher::directoryChanged, watcher, [this] { look(); });
    watchFolders();
    // Taking the first snapshot here means devices already present do not count as arrivals.
    presence_ = SimulatedDevicePresence();
  }

 private:
  // New device folders are added on each look so their own changes are seen. Paths already being
  // watched are skipped.
  void watchFolders() {
    QStringList folders{devicesFolder_};
    for (const QString& name : QDir(devicesFolder_).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      folders << devicesFolder_ + "/" + name;
    QStringList watched = watch_->directories();
    for (const QString& folder : folders)
      if (!watched.contains(folder)) watch_->addPath(folder);
  }

  // Any state string that changed counts as both a removal and an arrival. For example, a disk
  // whose letter changes from E to F gives a removal and then an arrival.
  void look() {
    watchFolders();
    auto now = SimulatedDevicePresence();
    bool arrived = false, removed = false;
    for (const auto& [folder, state] : now) {
      auto before = presence_.find(folder);
      if (before == presence_.end()) arrived = true;
      else if (before->second != state) arrived = removed = true;
    }
    // A folder that is in the old snapshot but not the new one has gone.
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

// The host's block and USB devices: libudev's monitor where udev runs,
// else the kernel's list of block devices looked at every second.
class HostSource : public DeviceChangeWatcher::Source {
 public:
  explicit HostSource(DeviceChangeWatcher* watcher) : watcher_(watcher), events_(host::WatchBlockDevices()) {
    // A negative descriptor means the event source has nothing to poll, so a timer asks take()
    // every second instead.
    if (events_->descriptor() >= 0) {
      auto* notifier = new QSocketNotifier(events_->descriptor(), QSocketNotifier::Read, watcher);
      QObject::connect(notifier, &QSocketNotifier::activated, watcher, [this] { receive(); });
    } else {
      auto* timer = new QTimer(watcher);
      QObject::connect(timer, &QTimer::timeout, watcher, [this] { receive(); });
      timer->start(kListingIntervalMs);
    }
  }

  static constexpr int kListingIntervalMs = 1000;

 private:
  void receive() {
    // One take() can report both a removal and an arrival; the removal is emitted first.
    host::BlockDeviceChange change = events_->take();
    if (change.removed) emit watcher_->deviceChange(win::DBT_DEVICEREMOVECOMPLETE);
    if (change.arrived) emit watcher_->deviceChange(win::DBT_DEVICEARRIVAL);
  }

  DeviceChangeWatcher* watcher_;
  std::unique_ptr<host::BlockDeviceEvents> events_;
};

}  // namespace

DeviceChangeWatcher::DeviceChangeWatcher(QObject* parent) : QObject(parent) {
  auto* simulated = dynamic_cast<sim::SimulatedMachine*>(&win::CurrentMachine());
  if (simulated) source_ = std::make_unique<SimulatedSource>(this, simulated->folder());
  else source_ = std::make_unique<HostSource>(this);
}

DeviceChangeWatcher::~DeviceChangeWatcher() = default;

}  // namespace ui
