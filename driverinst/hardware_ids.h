// A device's hardware ids, read into a buffer that grows as the setup
// library asks, up to a bound.
#pragma once

#include <memory>
#include <vector>

#include "platform/win/setupapi.h"

namespace pellion {

class HardwareIdReader {
 public:
  enum Result { kRead, kSkipDevice, kEndEnumeration };

  explicit HardwareIdReader(win::DWORD initialSize) : buffer_(new char[initialSize]()), size_(initialSize) {}
  // kSkipDevice when the device has no hardware ids (invalid data);
  // kEndEnumeration for any other failure, or ids needing 5120 bytes or
  // more ("\nAllocation failed\n" when the buffer cannot grow).
  Result read(win::HDEVINFO set, win::SP_DEVINFO_DATA& device);
  // The ids of the last read, in order.
  std::vector<const char*> ids() const;

 private:
  std::unique_ptr<char[]> buffer_;
  win::DWORD size_;
};

}  // namespace pellion
