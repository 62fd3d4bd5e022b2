#include "platform/win/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace win {
namespace {

// File systems stamp times at a coarse tick: a change in the same tick as
// the one before it leaves the change time as it was. A listing is kept only
// when the folder's last change lies this far before the listing began.
constexpr std::int64_t kSettledNs = 50'000'000;
constexpr std::size_t kKeptFolders = 64;

struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t changedNs = 0;
  std::shared_ptr<const std::vector<std::string>> entries;
};

std::int64_t nanoseconds(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// Network and user-space file systems stamp with another computer's clock
// (or none): their folders are read every time.
bool stampsWithThisClock(const std::string& folder) {
  struct statfs fs {};
  if (::statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<std::uint32_t>(fs.f_type)) {
    case 0x6969:      // NFS
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x517B:      // SMB
    case 0x65735546:  // FUSE
    case 0x01021997:  // 9P
      return false;
    default:
      return true;
  }
}

std::mutex& listingsMutex() {
  static std::mutex& m = *new std::mutex;
  return m;
}

std::unordered_map<std::string, Listing>& listings() {
  static auto& map = *new std::unordered_map<std::string, Listing>;
  return map;
}

std::shared_ptr<const std::vector<std::string>> readFolder(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return nullptr;
  auto entries = std::make_shared<std::vector<std::string>>();
  while (dirent* e = ::readdir(dir)) entries->emplace_back(e->d_name);
  ::closedir(dir);
  return entries;
}

}  // namespace

std::shared_ptr<const std::vector<std::string>> FolderEntries(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return nullptr;
  if (!S_ISDIR(st.st_mode)) return readFolder(folder);
  const std::int64_t changed = nanoseconds(st.st_ctim);
  {
    std::lock_guard lock(listingsMutex());
    auto it = listings().find(folder);
    if (it != listings().end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
        it->second.changedNs == changed)
      return it->second.entries;
  }
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  auto entries = readFolder(folder);
  if (!entries || nanoseconds(now) - changed < kSettledNs || !stampsWithThisClock(folder)) return entries;
  std::lock_guard lock(listingsMutex());
  if (listings().size() >= kKeptFolders) listings().clear();
  listings()[folder] = Listing{st.st_dev, st.st_ino, changed, entries};
  return entries;
}

}  // namespace win
