/*
 * HardwareIdReader::read asks the setup library for a device's hardware-id property in buffer_.
 * When the buffer is too small, it swaps in a zeroed one of the needed size plus 64 bytes and
 * tries again, but never grows it to 5120 bytes or more. ids() then reads that buffer as a run of
 * zero-terminated strings, so it reflects only the last call to read.
 */
#include "driverinst/hardware_ids.h"

#include <cstring>
#include <new>

#include "driverinst/debug_output.h"
#include "platform/win/last_error.h"

namespace pellion {
namespace {

constexpr win::DWORD kLargestIdBuffer = 5120;
constexpr win::DWORD kGrowthMargin = 64;

}  // namespace

// A failed growth leaves buffer_ null, so from then on every call ends the enumeration here.
HardwareIdReader::Result HardwareIdReader::read(win::HDEVINFO set, win::SP_DEVINFO_DATA& device) {
  if (!buffer_) return kEndEnumeration;
  for (;;) {
    win::DWORD needed = 0;
    if (win::SetupDiGetDeviceRegistryPropertyA(set, &device, win::SPDRP_HARDWAREID, nullptr,
                                               reinterpret_cast<win::BYTE*>(buffer_.get()), size_, &needed)) {
      // Zeroing past the bytes just written keeps ids() from picking up ids left by an earlier,
      // longer device.
      std::memset(buffer_.get() + needed, 0, size_ - needed);
      return kRead;
    }
    win::DWORD error = win::GetLastError();
    if (error == win::ERROR_INVALID_DATA) return kSkipDevice;
    // For example, needed 5060 plus the 64-byte margin is 5124, which reaches 5120, so enumeration
    // ends instead of growing.
    if (error != win::ERROR_INSUFFICIENT_BUFFER || needed + kGrowthMargin >= kLargestIdBuffer) return kEndEnumeration;
    buffer_.reset(new (std::nothrow) char[needed + kGrowthMargin]());
    if (!buffer_) {
      size_ = 0;
      Debug("\nAllocation failed\n");
      return kEndEnumeration;
    }
    size_ = needed + kGrowthMargin;
  }
}

std::vector<const char*> HardwareIdReader::ids() const {
  std::vector<const char*> list;
  const char* end = buffer_.get() + size_;
  // Stops at the first empty string (the double zero that ends a multi-string) or at the end of
  // the buffer.
  for (const char* id = buffer_.get(); id < end && *id; id += std::strlen(id) + 1) list.push_back(id);
  return list;
}

}  // namespace pellion
