// The rehearsal's player partition as a file system that can be pulled out
// in the middle of a download. Mounted over FOLDER, it passes every call
// through to BACKING (the partition's own file system, bound elsewhere)
// until the pull, at a chosen call; from then on every call fails with EIO,
// as a FAT whose USB device went away answers, and the file PULLED is
// written so that the rehearsal knows the pull came.
//
//   pull_out_fs BACKING FOLDER SOURCE PULLED WHEN
//
// SOURCE is the partition's device node ("/dev/sdb1"), which the mount
// table shows as the mount's source, so that the kit finds its drive
// letter. WHEN is CALL:PART:N: the Nth call CALL (create, write or rename)
// on a file whose name holds PART, in any case (empty: any file):
// "create::1" is the download's first file, "write:.mp3:2" the middle of a
// song, "write:.tmp:1" the list file being written. Runs until unmounted.
#define FUSE_USE_VERSION 35

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Pull {
  std::string backing, pulledMark, call, part;
  long count = 0;
  bool pulled = false;
};

Pull& pull() {
  static Pull p;
  return p;
}

std::string backingOf(const char* path) { return pull().backing + path; }

std::string folded(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// True once the player is gone: at the chosen call, and every call after it.
bool gone(const char* call, const char* path) {
  Pull& p = pull();
  if (!p.pulled && p.call == call && folded(path).find(p.part) != std::string::npos && --p.count == 0) {
    p.pulled = true;
    std::ofstream(p.pulledMark) << call << " " << path << "\n";
  }
  return p.pulled;
}

bool gone() { return pull().pulled; }

int result(int rc) { return rc < 0 ? -errno : rc; }

int getattrOf(const char* path, struct stat* st, fuse_file_info* fi) {
  if (gone()) return -EIO;
  return result(fi ? ::fstat(static_cast<int>(fi->fh), st) : ::lstat(backingOf(path).c_str(), st));
}

int readdirOf(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  if (gone()) return -EIO;
  DIR* dir = ::opendir(backingOf(path).c_str());
  if (!dir) return -errno;
  while (dirent* e = ::readdir(dir)) fill(buffer, e->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  ::closedir(dir);
  return 0;
}

int openOf(const char* path, fuse_file_info* fi) {
  if (gone()) return -EIO;
  int fd = ::open(backingOf(path).c_str(), fi->flags);
  if (fd < 0) return -errno;
  fi->fh = static_cast<std::uint64_t>(fd);
  return 0;
}

int createOf(const char* path, mode_t mode, fuse_file_info* fi) {
  if (gone("create", path)) return -EIO;
  int fd = ::open(backingOf(path).c_str(), fi->flags | O_CREAT, mode);
  if (fd < 0) return -errno;
  fi->fh = static_cast<std::uint64_t>(fd);
  return 0;
}

int readOf(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
  if (gone()) return -EIO;
  return result(static_cast<int>(::pread(static_cast<int>(fi->fh), buffer, size, offset)));
}

int writeOf(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
  if (gone("write", path)) return -EIO;
  return result(static_cast<int>(::pwrite(static_cast<int>(fi->fh), buffer, size, offset)));
}

int releaseOf(const char*, fuse_file_info* fi) {
  ::close(static_cast<int>(fi->fh));
  return 0;
}

int flushOf(const char*, fuse_file_info*) { return gone() ? -EIO : 0; }

int fsyncOf(const char*, int, fuse_file_info* fi) {
  if (gone()) return -EIO;
  return result(::fsync(static_cast<int>(fi->fh)));
}

int renameOf(const char* from, const char* to, unsigned int flags) {
  if (gone("rename", from)) return -EIO;
  if (flags) return -EINVAL;
  return result(::rename(backingOf(from).c_str(), backingOf(to).c_str()));
}

int unlinkOf(const char* path) { return gone() ? -EIO : result(::unlink(backingOf(path).c_str())); }
int mkdirOf(const char* path, mode_t mode) { return gone() ? -EIO : result(::mkdir(backingOf(path).c_str(), mode)); }
int rmdirOf(const char* path) { return gone() ? -EIO : result(::rmdir(backingOf(path).c_str())); }

int chmodOf(const char* path, mode_t mode, fuse_file_info*) {
  return gone() ? -EIO : result(::chmod(backingOf(path).c_str(), mode));
}

int truncateOf(const char* path, off_t size, fuse_file_info* fi) {
  if (gone()) return -EIO;
  return result(fi ? ::ftruncate(static_cast<int>(fi->fh), size) : ::truncate(backingOf(path).c_str(), size));
}

int utimensOf(const char* path, const timespec times[2], fuse_file_info*) {
  if (gone()) return -EIO;
  return result(::utimensat(AT_FDCWD, backingOf(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int statfsOf(const char*, struct statvfs* st) {
  if (gone()) return -EIO;
  return result(::statvfs(pull().backing.c_str(), st));
}

int setxattrOf(const char* path, const char* name, const char* value, size_t size, int flags) {
  if (gone()) return -EIO;
  return result(::lsetxattr(backingOf(path).c_str(), name, value, size, flags));
}

int getxattrOf(const char* path, const char* name, char* value, size_t size) {
  if (gone()) return -EIO;
  return result(static_cast<int>(::lgetxattr(backingOf(path).c_str(), name, value, size)));
}

int listxattrOf(const char* path, char* list, size_t size) {
  if (gone()) return -EIO;
  return result(static_cast<int>(::llistxattr(backingOf(path).c_str(), list, size)));
}

int removexattrOf(const char* path, const char* name) {
  return gone() ? -EIO : result(::lremovexattr(backingOf(path).c_str(), name));
}

// Nothing cached: after the pull the kernel must ask, and hear EIO. Writes
// of 16 KiB at most: a song reaches the file system in several, so that it
// can be cut in the middle.
void* initOf(fuse_conn_info* connection, fuse_config* config) {
  connection->max_write = 16384;
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: pull_out_fs BACKING FOLDER SOURCE PULLED CALL:PART:N\n");
    return 2;
  }
  Pull& p = pull();
  p.backing = argv[1];
  p.pulledMark = argv[4];
  std::string when = argv[5];
  std::size_t first = when.find(':'), last = when.rfind(':');
  if (first == std::string::npos || last == first) {
    std::fprintf(stderr, "pull_out_fs: WHEN is CALL:PART:N, not %s\n", argv[5]);
    return 2;
  }
  p.call = when.substr(0, first);
  p.part = folded(when.substr(first + 1, last - first - 1));
  p.count = std::strtol(when.c_str() + last + 1, nullptr, 10);
  if ((p.call != "create" && p.call != "write" && p.call != "rename") || p.count < 1) {
    std::fprintf(stderr, "pull_out_fs: CALL is create, write or rename and N at least 1: %s\n", argv[5]);
    return 2;
  }

  fuse_operations ops{};
  ops.getattr = getattrOf;
  ops.readdir = readdirOf;
  ops.open = openOf;
  ops.create = createOf;
  ops.read = readOf;
  ops.write = writeOf;
  ops.release = releaseOf;
  ops.flush = flushOf;
  ops.fsync = fsyncOf;
  ops.rename = renameOf;
  ops.unlink = unlinkOf;
  ops.mkdir = mkdirOf;
  ops.rmdir = rmdirOf;
  ops.chmod = chmodOf;
  ops.truncate = truncateOf;
  ops.utimens = utimensOf;
  ops.statfs = statfsOf;
  ops.setxattr = setxattrOf;
  ops.getxattr = getxattrOf;
  ops.listxattr = listxattrOf;
  ops.removexattr = removexattrOf;
  ops.init = initOf;

  std::string options = std::string("fsname=") + argv[3] + ",subtype=vfat";
  std::vector<char*> args = {argv[0], const_cast<char*>("-f"), const_cast<char*>("-s"), const_cast<char*>("-o"),
                             options.data(), argv[2]};
  return fuse_main(static_cast<int>(args.size()), args.data(), &ops, nullptr);
}
