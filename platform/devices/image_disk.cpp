/*
 * Serves SCSI commands from an image file of 512-byte sectors, through one descriptor held for the
 * object's life. The constructor tries read-write and falls back to read-only, recording which it
 * got. execute runs one command at a time under a mutex, takes the sector count from the file's
 * current size and dispatches on the opcode.
 */
#include "platform/devices/image_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/devices/big_endian.h"
#include "platform/devices/scsi_sense.h"

namespace devices {
namespace {

constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint8_t kSenseDataProtect = 0x07;
constexpr std::uint8_t kAscWriteProtected = 0x27;

std::string padded(const std::string& text, std::size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

}  // namespace

ImageDisk::ImageDisk(std::string image, std::string vendor, std::string product)
    : image_(std::move(image)), vendor_(std::move(vendor)), product_(std::move(product)) {
  fd_ = ::open(image_.c_str(), O_RDWR | O_CLOEXEC);
  // If both opens fail, fd_ stays negative and every non-empty command reports the device gone.
  writable_ = fd_ >= 0;
  if (fd_ < 0) fd_ = ::open(image_.c_str(), O_RDONLY | O_CLOEXEC);
}

ImageDisk::~ImageDisk() {
  if (fd_ >= 0) ::close(fd_);
}

ScsiOutcome ImageDisk::execute(ScsiCommand& c) {
  std::lock_guard lock(mutex_);
  ScsiOutcome ok;
  if (c.cdb.empty()) return IllegalRequest(kAscInvalidOpcode);
  if (fd_ < 0) {
    ok.deviceGone = true;
    return ok;
  }
  struct stat st {};
  ::fstat(fd_, &st);
  // The count is recomputed on every command, and a partial last sector is dropped: 1,000,000
  // bytes give 1953 sectors.
  std::uint64_t sectors = static_cast<std::uint64_t>(st.st_size) / kSectorSize;
  switch (c.cdb[0]) {
    case 0x00: return ok;
    case 0x12: {
      // Bit 7 of byte 1 marks the medium removable. Byte 4, 31, is the length that follows the
      // first five bytes of the 36-byte answer.
      std::uint8_t answer[36] = {0x00, 0x80, 0x05, 0x02, 31};
      std::memcpy(answer + 8, padded(vendor_, 8).data(), 8);
      std::memcpy(answer + 16, padded(product_, 16).data(), 16);
      std::memcpy(answer + 32, "1.00", 4);
      ok.transferred = std::min(c.data.size(), sizeof answer);
      std::memcpy(c.data.data(), answer, ok.transferred);
      return ok;
    }
    case 0x25: {
      if (c.data.size() < 8 || sectors == 0) return IllegalRequest(kAscInvalidFieldInCdb);
      // READ CAPACITY reports the last block address, not the count: 2048 sectors answer 2047,
      // capped at 32 bits.
      WriteBigEndian(c.data.data(), 4, std::min<std::uint64_t>(sectors - 1, 0xFFFFFFFFu));
      WriteBigEndian(c.data.data() + 4, 4, kSectorSize);
      ok.transferred = 8;
      return ok;
    }
    case 0x28:
    case 0x2A: {
      if (c.cdb.size() < 10) return IllegalRequest(kAscInvalidFieldInCdb);
      std::uint64_t lba = ReadBigEndian(c.cdb.data() + 2, 4), count = ReadBigEndian(c.cdb.data() + 7, 2);
      // A request reaching past the last sector, or a buffer too small for count sectors, is
      // refused before any I/O. A count of 0 transfers nothing and succeeds.
      if (lba + count > sectors || c.data.size() < count * kSectorSize) return IllegalRequest(kAscLbaOutOfRange);
      auto offset = static_cast<off_t>(lba * kSectorSize);
      std::size_t bytes = count * kSectorSize;
      if (c.cdb[0] == 0x2A) {
        if (!writable_) return CheckCondition(FixedSense(kSenseDataProtect, kAscWriteProtected, 0));
        // A short write is reported as a medium error, with no retry.
        if (::pwrite(fd_, c.data.data(), bytes, offset) != static_cast<ssize_t>(bytes))
          return CheckCondition(FixedSense(kSenseMediumError, kAscWriteError, 0));
        ok.transferred = bytes;
        return ok;
      }
      if (::pread(fd_, c.data.data(), bytes, offset) != static_cast<ssize_t>(bytes))
        return CheckCondition(FixedSense(kSenseMediumError, 0x11, 0));
      ok.transferred = bytes;
      return ok;
    }
    default: return IllegalRequest(kAscInvalidOpcode);
  }
}

}  // namespace devices
