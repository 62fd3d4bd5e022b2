// News of the computer's block devices (and USB devices) coming, going and
// changing their medium. Where udev runs, from libudev's monitor: its
// events come once a device's node is made and its properties are known.
// Where it does not (a container, or the stand-in kernel of the host
// rehearsal), no monitor ever hears anything, so the kernel's list of
// block devices is looked at each time instead.
#pragma once

#include <memory>
#include <set>
#include <string>

namespace host {

struct BlockDeviceChange {
  bool arrived = false;  // a device, or a medium in a CD drive, came
  bool removed = false;  // one went
  bool changed = false;  // any news at all (these two, a new partition table, a size)
};

class BlockDeviceEvents {
 public:
  virtual ~BlockDeviceEvents() = default;
  // Readable when there is news; -1 when the caller has to ask from time
  // to time.
  virtual int descriptor() const = 0;
  // What happened since the last call (or since the watch began).
  virtual BlockDeviceChange take() = 0;
};

// libudev's monitor where udev runs and the real kernel is asked, else the
// listing of /sys/class/block.
std::unique_ptr<BlockDeviceEvents> WatchBlockDevices();

// The names in a folder laid out as /sys/class/block, compared from one
// call to the next.
class BlockListingEvents : public BlockDeviceEvents {
 public:
  explicit BlockListingEvents(std::string classBlockFolder);
  int descriptor() const override { return -1; }
  BlockDeviceChange take() override;

 private:
  std::set<std::string> list() const;

  std::string folder_;
  std::set<std::string> names_;
};

}  // namespace host
