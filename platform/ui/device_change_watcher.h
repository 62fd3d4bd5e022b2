// Device arrival and removal as WM_DEVICECHANGE tells a window: on the host
// from libudev (the block and usb subsystems, and a CD drive's medium
// coming and going), or where udev does not run from the kernel's list of
// block devices looked at every second; on a simulated machine from the machine's device
// folders, so that a player plugged in or pulled out and a CD tray opened
// or closed by another process reach the program at once.
//
// A removal asked for before it happens (DBT_DEVICEQUERYREMOVE) does not
// come through here: whoever asks sends it to every top-level window first
// (BroadcastSystemMessageA), as `kl570 vcd eject` does. On the host nothing
// asks: udev tells only what has already happened.
#pragma once

#include <QObject>
#include <map>
#include <memory>
#include <string>

#include "platform/win/window_messages.h"

namespace ui {

class DeviceChangeWatcher : public QObject {
  Q_OBJECT
 public:
  explicit DeviceChangeWatcher(QObject* parent = nullptr);
  ~DeviceChangeWatcher() override;

 signals:
  // DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE.
  void deviceChange(win::WPARAM event);

 public:
  struct Source;

 private:
  std::unique_ptr<Source> source_;
};

// What a simulated machine's devices show now: one entry per device folder
// that is there for the programs (a plugged-in disk with its letter, a CD
// drive with a disc in its closed tray).
std::map<std::string, std::string> SimulatedDevicePresence();

}  // namespace ui
