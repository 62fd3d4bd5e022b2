/*
 * Keeps DOS attribute bits for host files, first as text such as "0x21" in the user.DOSATTRIB
 * extended attribute. FAT mounts take no extended attributes, so there the FAT file system's own
 * bits are read and set through its ioctls. When neither holds anything, reading gives a default.
 * Only bits in kDosKeptBits are ever returned or stored.
 */
#include "platform/host/dos_attributes.h"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace host {
namespace {

constexpr const char* kXattrName = "user.DOSATTRIB";
constexpr long kMsdosMagic = 0x4d44;

// What file system a device holds does not change while it is mounted:
// asked once per device.
bool onFat(const std::string& path, dev_t device) {
  // Allocated and never destroyed, so a call made while statics are torn down still finds them.
  static std::mutex& mutex = *new std::mutex;
  static std::map<dev_t, bool>& known = *new std::map<dev_t, bool>;
  std::lock_guard lock(mutex);
  auto it = known.find(device);
  if (it != known.end()) return it->second;
  struct statfs fs {};
  // A failed statfs is not cached, so the next call for this device asks again.
  if (::statfs(path.c_str(), &fs) != 0) return false;
  // The f_type of msdos and vfat mounts.
  return known[device] = fs.f_type == kMsdosMagic;
}

// The FAT attribute ioctl works on an open file.
std::optional<std::uint32_t> fatBits(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::uint32_t attrs = 0;
  int rc = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attrs);
  ::close(fd);
  if (rc != 0) return std::nullopt;
  return attrs & kDosKeptBits;
}

}  // namespace

std::optional<std::uint32_t> ReadDosAttributes(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
  char buf[32];
  // One byte is held back for the terminating zero. A value too long for the buffer makes getxattr
  // fail, and then the FAT bits or the default are used.
  ssize_t n = ::getxattr(hostPath.c_str(), kXattrName, buf, sizeof buf - 1);
  if (n > 0) {
    buf[n] = 0;
    // Base 0 reads the "0x" prefix that WriteDosAttributes writes as hex.
    return static_cast<std::uint32_t>(std::strtoul(buf, nullptr, 0)) & kDosKeptBits;
  }
  if (onFat(hostPath, st.st_dev))
    if (auto bits = fatBits(hostPath)) return bits;
  // With nothing stored, a directory has no bits and a file has the archive bit.
  return S_ISDIR(st.st_mode) ? 0u : kDosArchive;
}

// A FAT mount takes no extended attributes: its own bits are set instead.
bool WriteDosAttributes(const std::string& hostPath, std::uint32_t bits) {
  bits &= kDosKeptBits;
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "0x%x", bits);
  // n is the length of the text without its terminating zero.
  if (::setxattr(hostPath.c_str(), kXattrName, buf, static_cast<std::size_t>(n), 0) == 0) return true;
  struct stat st {};
  // When setxattr fails off FAT, nothing else is tried.
  if (::stat(hostPath.c_str(), &st) != 0 || !onFat(hostPath, st.st_dev)) return false;
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::uint32_t attrs = bits;
  int rc = ::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attrs);
  ::close(fd);
  return rc == 0;
}

}  // namespace host
