// A plain disk over an image file, as a SCSI target: a USB stick that is
// no player, for the host rehearsal. INQUIRY (removable direct-access
// disk with the given texts), TEST UNIT READY, READ CAPACITY, READ(10) and
// WRITE(10) of 512-byte sectors; every other command is refused (05/20).
// A read-only image (or one the process may not write) refuses writes as a
// write-protected medium (07/27).
#pragma once

#include <mutex>
#include <string>

#include "platform/devices/scsi_target.h"

namespace devices {

class ImageDisk : public ScsiTarget {
 public:
  ImageDisk(std::string image, std::string vendor, std::string product);
  ~ImageDisk() override;

  ScsiOutcome execute(ScsiCommand& command) override;

 private:
  std::string image_, vendor_, product_;
  std::mutex mutex_;
  int fd_ = -1;
  bool writable_ = false;
};

}  // namespace devices
