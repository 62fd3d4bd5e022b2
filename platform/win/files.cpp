/*
 * Implements the Windows file and folder calls over host POSIX calls. Names are resolved by
 * ResolveForFileApi into a host path and a drive. DOS attributes are kept apart from the host
 * file's mode through host::ReadDosAttributes and WriteDosAttributes. Each drive's simulated used
 * space is kept current with AdjustUsedBytes, ClusterRounded and SimulatedFreeBytes. CreateFileA
 * records every file it opens, by device and inode, in a process-wide table guarded by openMutex.
 * Later opens check that table for share-mode conflicts and deletes check it for missing delete
 * sharing, and a TrackedFile drops its entries when destroyed. Device names and device handles are
 * passed on to the device functions.
 */
#include "platform/win/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/host/dos_attributes.h"
#include "platform/win/device_files.h"
#include "platform/win/device_namespace.h"
#include "platform/win/file_object.h"
#include "platform/win/last_error.h"
#include "platform/win/resolved_path.h"
#include "platform/win/volume_usage.h"

namespace win {

FileObject::~FileObject() {
  // Only a valid descriptor (zero or more) is closed.
  if (fd >= 0) ::close(fd);
}

namespace {

// The only attributes this layer stores. SetFileAttributesA drops all others, and CreateFileA
// keeps only these from its flags.
constexpr DWORD kDosBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_ARCHIVE;

// Open files of this process by inode, for the sharing rules.
struct OpenFile {
  dev_t dev;
  ino_t ino;
  DWORD access;
  DWORD share;
  // Used only to find this object's entries when it is destroyed, never dereferenced.
  const FileObject* owner;
};
std::mutex& openMutex() {
  static std::mutex& m = *new std::mutex;
  return m;
}
std::vector<OpenFile>& openFiles() {
  static std::vector<OpenFile>& files = *new std::vector<OpenFile>;
  return files;
}

bool sharingAllows(dev_t dev, ino_t ino, DWORD access, DWORD share) {
  for (const OpenFile& f : openFiles()) {
    if (f.dev != dev || f.ino != ino) continue;
    if ((access & GENERIC_READ) && !(f.share & FILE_SHARE_READ)) return false;
    if ((access & GENERIC_WRITE) && !(f.share & FILE_SHARE_WRITE)) return false;
    if ((f.access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return false;
    if ((f.access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return false;
  }
  return true;
}

// True when this process holds the file open without letting it be deleted.
bool heldAgainstDelete(const std::string& host) {
  struct stat st {};
  // A path that cannot be stat'ed is never reported as held.
  if (::stat(host.c_str(), &st) != 0) return false;
  std::lock_guard lock(openMutex());
  for (const OpenFile& f : openFiles())
    if (f.dev == st.st_dev && f.ino == st.st_ino && !(f.share & FILE_SHARE_DELETE)) return true;
  return false;
}

class TrackedFile : public FileObject {
 public:
  using FileObject::FileObject;
  ~TrackedFile() override {
    std::lock_guard lock(openMutex());
    // Removes every entry this object added, under the same lock the checks use.
    std::erase_if(openFiles(), [this](const OpenFile& f) { return f.owner == this; });
  }
};

// Directories always get FILE_ATTRIBUTE_DIRECTORY. A file with no stored bits reports
// FILE_ATTRIBUTE_NORMAL in place of zero.
DWORD attributesOf(const std::string& host, const struct stat& st) {
  DWORD bits = host::ReadDosAttributes(host).value_or(0);
  if (S_ISDIR(st.st_mode)) return bits | FILE_ATTRIBUTE_DIRECTORY;
  return bits ? bits : FILE_ATTRIBUTE_NORMAL;
}

std::shared_ptr<FileObject> fileOf(HANDLE h) {
  auto f = HandleAs<FileObject>(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// In the kernel where it can (no round trip through this process), else
// through a buffer.
bool copyContents(int in, int out) {
  for (;;) {
    // Copies up to 1 GiB per call. The null offsets use and advance both files' positions, so the
    // buffered loop below carries on from where this stopped. A return of zero means end of input.
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
    if (n > 0) continue;
    if (n == 0) return true;
    if (errno == EINTR) continue;
    // Only errors meaning the call cannot serve these two files fall back to the buffer. Any other
    // error fails with errno left set.
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    break;  // not between these two files: copy the rest through the buffer
  }
  std::vector<char> buf(1 << 20);
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    // Loops over short writes until the whole chunk is out.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

}  // namespace

// The checks run in a fixed order: device name, path resolution, directory refusal, read-only,
// hidden or system, disposition, existence, sharing. Only then is the file opened.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, void*,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  // "\\.\NAME" names a device, whatever the creation disposition says.
  if (lpFileName && std::strncmp(lpFileName, "\\\\.\\", 4) == 0)
    return OpenDeviceName(DeviceOpenRequest{lpFileName + 4, dwDesiredAccess, dwShareMode, dwFlagsAndAttributes});
  ResolvedPath p;
  if (!ResolveForFileApi(lpFileName, p)) return INVALID_HANDLE_VALUE;
  struct stat st {};
  bool existed = ::stat(p.host.c_str(), &st) == 0;
  // Opening a directory as a file is refused with ERROR_ACCESS_DENIED.
  if (existed && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  bool writes = dwDesiredAccess & GENERIC_WRITE;
  bool truncates = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
  DWORD existing = existed ? host::ReadDosAttributes(p.host).value_or(0) : 0;
  // A read-only file cannot be opened for writing or truncated.
  if (existed && (writes || truncates) && (existing & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Windows refuses to overwrite a hidden or system file unless the caller
  // names those attributes too.
  DWORD wanted = dwFlagsAndAttributes & kDosBits;
  // For example, an existing hidden file opened CREATE_ALWAYS without FILE_ATTRIBUTE_HIDDEN in the
  // flags is refused.
  if (existed && dwCreationDisposition == CREATE_ALWAYS &&
      (existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) & ~wanted)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  int flags = O_CLOEXEC;
  // Read plus write maps to O_RDWR, and write alone to O_WRONLY. Everything else maps to O_RDONLY,
  // including an access of zero.
  flags |= (dwDesiredAccess & GENERIC_READ) && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  switch (dwCreationDisposition) {
    case CREATE_NEW:
      if (existed) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      // O_EXCL also fails the open if the file appears after the stat above.
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      // Truncation needs write access, so a read-only TRUNCATE_EXISTING is an invalid parameter.
      if (!writes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // A missing file is reported through the ENOENT mapping, the same as other host errors.
  if (!existed && (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING)) {
    SetLastErrorFromErrno(ENOENT, p.host);
    return INVALID_HANDLE_VALUE;
  }
  // Only existing files are checked for sharing, since a file that did not exist has no entries
  // yet.
  if (existed) {
    std::lock_guard lock(openMutex());
    if (!sharingAllows(st.st_dev, st.st_ino, dwDesiredAccess, dwShareMode)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return INVALID_HANDLE_VALUE;
    }
  }
  // The file's old size, rounded to clusters, is taken off the drive's used bytes because
  // truncation empties it.
  if (existed && (flags & O_TRUNC)) AdjustUsedBytes(p.drive, -static_cast<std::int64_t>(ClusterRounded(st.st_size)));
  int fd = ::open(p.host.c_str(), flags, 0666);
  if (fd < 0) {
    SetLastErrorFromErrno(errno, p.host);
    return INVALID_HANDLE_VALUE;
  }
  // A new or truncated file gets the requested read-only, hidden and system bits plus ARCHIVE.
  // Plain ARCHIVE on a new file is not written. An existing file is always rewritten so its old
  // stored bits are replaced.
  if (!existed || truncates) {
    DWORD bits = (wanted & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) |
                 FILE_ATTRIBUTE_ARCHIVE;
    if (bits != FILE_ATTRIBUTE_ARCHIVE || existed) host::WriteDosAttributes(p.host, bits);
  }
  struct stat now {};
  ::fstat(fd, &now);
  auto object = std::make_shared<TrackedFile>(fd, dwDesiredAccess, dwShareMode, p.host, p.drive);
  {
    std::lock_guard lock(openMutex());
    openFiles().push_back(OpenFile{now.st_dev, now.st_ino, dwDesiredAccess, dwShareMode, object.get()});
  }
  // CREATE_ALWAYS and OPEN_ALWAYS report ERROR_ALREADY_EXISTS on success when the file was already
  // there.
  SetLastError(existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return RegisterHandle(object);
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD n, LPDWORD lpRead, void* lpOverlapped) {
  // Device handles are routed away before *lpRead is touched.
  if (auto device = HandleAs<DeviceObject>(hFile))
    return ReadDevice(device, lpBuffer, n, lpRead, static_cast<OVERLAPPED*>(lpOverlapped));
  if (lpRead) *lpRead = 0;
  auto f = fileOf(hFile);
  if (!f) return FALSE;
  if (!(f->access & GENERIC_READ)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD total = 0;
  // Reads until n bytes or end of file. A short count at end of file still returns TRUE, and
  // lpOverlapped is ignored for files.
  while (total < n) {
    ssize_t r = ::read(f->fd, static_cast<char*>(lpBuffer) + total, n - total);
    if (r < 0) {
      if (errno == EINTR) continue;
      SetLastError(ERROR_READ_FAULT);
      if (lpRead) *lpRead = total;
      return FALSE;
    }
    if (r == 0) break;
    total += static_cast<DWORD>(r);
  }
  if (lpRead) *lpRead = total;
  return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD n, LPDWORD lpWritten, void* lpOverlapped) {
  if (auto device = HandleAs<DeviceObject>(hFile))
    return WriteDevice(device, lpBuffer, n, lpWritten, static_cast<OVERLAPPED*>(lpOverlapped));
  if (lpWritten) *lpWritten = 0;
  auto f = fileOf(hFile);
  if (!f) return FALSE;
  if (!(f->access & GENERIC_WRITE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat st {};
  ::fstat(f->fd, &st);
  off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  std::uint64_t end = static_cast<std::uint64_t>(pos) + n;
  std::uint64_t oldSize = static_cast<std::uint64_t>(st.st_size);
  // Growth is the change in cluster-rounded size. It is zero when the write ends within the
  // current size.
  std::uint64_t growth = end > oldSize ? ClusterRounded(end) - ClusterRounded(oldSize) : 0;
  // Only drives with a capacity can run out of space. The check happens before any byte is
  // written, so a full drive writes nothing.
  if (f->drive.capacity && growth > 0 && growth > SimulatedFreeBytes(f->drive)) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  DWORD total = 0;
  while (total < n) {
    ssize_t w = ::write(f->fd, static_cast<const char*>(lpBuffer) + total, n - total);
    if (w < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno(errno, f->hostPath);
      if (lpWritten) *lpWritten = total;
      return FALSE;
    }
    total += static_cast<DWORD>(w);
  }
  // Usage is charged only after every byte has been written.
  AdjustUsedBytes(f->drive, static_cast<std::int64_t>(growth));
  if (lpWritten) *lpWritten = total;
  return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistance, PLONG lpDistanceHigh, DWORD dwMoveMethod) {
  if (auto device = HandleAs<DeviceObject>(hFile)) return SeekDevice(device, lDistance, lpDistanceHigh, dwMoveMethod);
  auto f = fileOf(hFile);
  if (!f) return INVALID_SET_FILE_POINTER;
  // With a high part, the two halves form one signed 64-bit distance: high -1 with low 0xFFFFFFFE
  // gives -2. Without it, lDistance is sign-extended.
  std::int64_t distance = lpDistanceHigh
                              ? static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                                                               *lpDistanceHigh))
                                                           << 32) |
                                                          static_cast<std::uint32_t>(lDistance))
                              : lDistance;
  int whence = dwMoveMethod == FILE_BEGIN ? SEEK_SET : dwMoveMethod == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  // Any method above FILE_END is rejected.
  if (dwMoveMethod > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  off_t pos = ::lseek(f->fd, static_cast<off_t>(distance), whence);
  // Any lseek failure, including a target before the start, is reported as ERROR_NEGATIVE_SEEK.
  if (pos < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // Position 0x100000010 returns 0x10 and writes 1 to the high part.
  if (lpDistanceHigh) *lpDistanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(pos) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(static_cast<std::uint64_t>(pos) & 0xFFFFFFFFu);
}

BOOL SetEndOfFile(HANDLE hFile) {
  auto f = fileOf(hFile);
  if (!f) return FALSE;
  off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  // Cuts or extends the file to the current position.
  if (::ftruncate(f->fd, pos) != 0) {
    SetLastErrorFromErrno(errno, f->hostPath);
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  // Device handles always succeed.
  if (HandleAs<DeviceObject>(hFile)) return TRUE;  // devices write through
  auto f = fileOf(hFile);
  if (!f) return FALSE;
  if (::fsync(f->fd) != 0) {
    SetLastErrorFromErrno(errno, f->hostPath);
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto f = fileOf(hFile);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st {};
  if (::fstat(f->fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  // The size is split into 32-bit halves. Without a high pointer, sizes of 4 GiB or more lose
  // their upper bits.
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL CloseHandle(HANDLE hObject) {
  // Looked up before the release so the object outlives its handle long enough for handleClosed.
  std::shared_ptr<KernelObject> object = LookUpHandle(hObject);
  if (!object || !ReleaseHandle(hObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->handleClosed();
  return TRUE;
}

BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  ResolvedPath src, dst;
  if (!ResolveForFileApi(lpExistingFileName, src) || !ResolveForFileApi(lpNewFileName, dst)) return FALSE;
  struct stat sst {}, dstat {};
  if (::stat(src.host.c_str(), &sst) != 0) {
    SetLastErrorFromErrno(errno, src.host);
    return FALSE;
  }
  if (S_ISDIR(sst.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  bool existed = ::stat(dst.host.c_str(), &dstat) == 0;
  if (existed) {
    if (bFailIfExists) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    if (S_ISDIR(dstat.st_mode) || (host::ReadDosAttributes(dst.host).value_or(0) & FILE_ATTRIBUTE_READONLY)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // Copying a file onto itself would empty it when the destination is truncated, so this is
    // refused.
    if (sst.st_dev == dstat.st_dev && sst.st_ino == dstat.st_ino) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
  }
  std::uint64_t need = ClusterRounded(static_cast<std::uint64_t>(sst.st_size));
  std::uint64_t old = existed ? ClusterRounded(static_cast<std::uint64_t>(dstat.st_size)) : 0;
  // Only the extra clusters beyond the old destination's size are checked against free space.
  if (dst.drive.capacity && need > old && need - old > SimulatedFreeBytes(dst.drive)) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  int in = ::open(src.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetLastErrorFromErrno(errno, src.host);
    return FALSE;
  }
  int out = ::open(dst.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    int e = errno;
    ::close(in);
    SetLastErrorFromErrno(e, dst.host);
    return FALSE;
  }
  bool ok = copyContents(in, out);
  // errno is saved before the close calls can change it.
  int e = errno;
  ::close(in);
  if (::close(out) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(dst.host.c_str());
    SetLastErrorFromErrno(e, dst.host);
    return FALSE;
  }
  AdjustUsedBytes(dst.drive, static_cast<std::int64_t>(need) - static_cast<std::int64_t>(old));
  // The copy takes the source's attributes and is marked for archiving.
  DWORD bits = host::ReadDosAttributes(src.host).value_or(0) | FILE_ATTRIBUTE_ARCHIVE;
  if (bits != FILE_ATTRIBUTE_ARCHIVE || existed) host::WriteDosAttributes(dst.host, bits);
  return TRUE;
}

BOOL DeleteFileA(LPCSTR lpFileName) {
  ResolvedPath p;
  if (!ResolveForFileApi(lpFileName, p)) return FALSE;
  struct stat st {};
  // lstat checks the entry itself, not the target of a link.
  if (::lstat(p.host.c_str(), &st) != 0) {
    SetLastErrorFromErrno(errno, p.host);
    return FALSE;
  }
  if (S_ISDIR(st.st_mode) || (host::ReadDosAttributes(p.host).value_or(0) & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Refused while any handle from this process lacks FILE_SHARE_DELETE.
  if (heldAgainstDelete(p.host)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (::unlink(p.host.c_str()) != 0) {
    SetLastErrorFromErrno(errno, p.host);
    return FALSE;
  }
  AdjustUsedBytes(p.drive, -static_cast<std::int64_t>(ClusterRounded(static_cast<std::uint64_t>(st.st_size))));
  return TRUE;
}

BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  ResolvedPath src, dst;
  if (!ResolveForFileApi(lpExistingFileName, src) || !ResolveForFileApi(lpNewFileName, dst)) return FALSE;
  struct stat sst {}, dstat {};
  if (::lstat(src.host.c_str(), &sst) != 0) {
    SetLastErrorFromErrno(errno, src.host);
    return FALSE;
  }
  bool sameFile = false;
  if (::lstat(dst.host.c_str(), &dstat) == 0) {
    // A destination on the same inode is the same file, so the rename needs no
    // MOVEFILE_REPLACE_EXISTING.
    sameFile = sst.st_dev == dstat.st_dev && sst.st_ino == dstat.st_ino;  // a change of letter case
    if (!sameFile) {
      if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
      }
      if (S_ISDIR(dstat.st_mode) || S_ISDIR(sst.st_mode) ||
          (host::ReadDosAttributes(dst.host).value_or(0) & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
      }
    }
  }
  if (::rename(src.host.c_str(), dst.host.c_str()) != 0) {
    SetLastErrorFromErrno(errno, dst.host);
    return FALSE;
  }
  // dstat is zeroed beforehand, so a nonzero inode means the destination existed and was replaced.
  // Its space is freed only when both paths share a host folder.
  if (!sameFile && dstat.st_ino && src.drive.hostFolder == dst.drive.hostFolder)
    AdjustUsedBytes(dst.drive, -static_cast<std::int64_t>(ClusterRounded(static_cast<std::uint64_t>(dstat.st_size))));
  // Flushes the whole host, not just the moved file.
  if (dwFlags & MOVEFILE_WRITE_THROUGH) ::sync();
  return TRUE;
}

BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  return MoveFileExA(lpExistingFileName, lpNewFileName, 0);
}

BOOL CreateDirectoryA(LPCSTR lpPathName, void*) {
  ResolvedPath p;
  // Directory paths are resolved with a limit of 248.
  if (!ResolveForFileApi(lpPathName, p, 248)) return FALSE;
  if (::mkdir(p.host.c_str(), 0777) != 0) {
    SetLastErrorFromErrno(errno, p.host);
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR lpPathName) {
  ResolvedPath p;
  if (!ResolveForFileApi(lpPathName, p)) return FALSE;
  if (::rmdir(p.host.c_str()) != 0) {
    // rmdir may report a non-empty directory as EEXIST, so that case is mapped to ENOTEMPTY.
    SetLastErrorFromErrno(errno == EEXIST ? ENOTEMPTY : errno, p.host);
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR lpFileName) {
  ResolvedPath p;
  if (!ResolveForFileApi(lpFileName, p)) return INVALID_FILE_ATTRIBUTES;
  struct stat st {};
  if (::stat(p.host.c_str(), &st) != 0) {
    SetLastErrorFromErrno(errno, p.host);
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributesOf(p.host, st);
}

BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  ResolvedPath p;
  if (!ResolveForFileApi(lpFileName, p)) return FALSE;
  struct stat st {};
  // The stat makes a missing file fail with its own errno before any attributes are written.
  if (::stat(p.host.c_str(), &st) != 0) {
    SetLastErrorFromErrno(errno, p.host);
    return FALSE;
  }
  // Only the bits in kDosBits are stored, and all others are dropped.
  if (!host::WriteDosAttributes(p.host, dwFileAttributes & kDosBits)) {
    SetLastErrorFromErrno(errno, p.host);
    return FALSE;
  }
  return TRUE;
}

}  // namespace win
