/*
 * Reads and writes byte ranges of drive image files, either opening the file for each call or
 * through a process-wide cache of open descriptors. The Open variants go through OpenImages, which
 * keeps up to 16 read-write descriptors in order of last use. Both paths share readAll and
 * writeAll, which retry on EINTR and carry on after short transfers. ForgetOpenImages closes the
 * cached descriptors under a folder.
 */
#include "platform/devices/drive_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace devices {

namespace {

// Loops because pread may return fewer bytes than asked. At end of file the rest of the buffer is
// zero-filled and the call still succeeds: reading 4096 bytes that start 1024 bytes before the end
// gives 1024 file bytes, then 3072 zeros.
bool readAll(int fd, std::uint64_t offset, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      std::memset(data + done, 0, size - done);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool writeAll(int fd, std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin without progress.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The images kept open, most recently used last.
class OpenImages {
 public:
  static constexpr std::size_t kMostOpen = 16;

  template <typename Io>
  bool with(const std::string& path, Io&& io) {
    // The lock is held while io runs. Transfers through the cache are therefore serialized, and an
    // eviction or forget cannot close a descriptor that another thread is using.
    std::lock_guard lock(mutex_);
    auto it = std::find_if(open_.begin(), open_.end(), [&](const Entry& e) { return e.path == path; });
    if (it == open_.end()) {
      int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) return false;
      if (open_.size() == kMostOpen) {
        ::close(open_.front().fd);
        open_.erase(open_.begin());
      }
      open_.push_back({path, fd});
      it = open_.end() - 1;
    } else {
      // Moving the hit to the back keeps entries ordered by last use: using a in [a, b, c] gives
      // [b, c, a], and the front is the one evicted.
      std::rotate(it, it + 1, open_.end());
      it = open_.end() - 1;
    }
    return io(it->fd);
  }

  void forget(const std::string& folder) {
    std::lock_guard lock(mutex_);
    // The trailing slash keeps a forget of .../player1 from closing images under .../player10.
    const std::string prefix = folder + "/";
    std::erase_if(open_, [&](const Entry& e) {
      if (e.path.compare(0, prefix.size(), prefix) != 0) return false;
      ::close(e.fd);
      return true;
    });
  }

 private:
  struct Entry {
    std::string path;
    int fd;
  };
  std::mutex mutex_;
  std::vector<Entry> open_;
};

// Lives to the end of the process, for players used while exit runs.
OpenImages& openImages() {
  static OpenImages* images = new OpenImages;
  return *images;
}

}  // namespace

bool ReadImage(const std::string& path, std::uint64_t offset, std::uint8_t* data, std::size_t size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = readAll(fd, offset, data, size);
  ::close(fd);
  return ok;
}

bool WriteImage(const std::string& path, std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = writeAll(fd, offset, data, size);
  // A failed close is reported as a failed write, since close can report an error for data written
  // earlier.
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool ReadOpenImage(const std::string& path, std::uint64_t offset, std::uint8_t* data, std::size_t size) {
  return openImages().with(path, [&](int fd) { return readAll(fd, offset, data, size); });
}

bool WriteOpenImage(const std::string& path, std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
  return openImages().with(path, [&](int fd) { return writeAll(fd, offset, data, size); });
}

void ForgetOpenImages(const std::string& folder) { openImages().forget(folder); }

bool CreateBlankImage(const std::string& path, std::uint64_t size) {
  // O_TRUNC first empties any existing file, then ftruncate extends it to size, so every byte
  // reads as zero.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace devices
