// LockFileEx and UnlockFileEx over open-file-description locks, which
// belong to one open file (a HANDLE) as Windows' locks do, not to the
// process as classic POSIX record locks.
#include <fcntl.h>

#include <cerrno>

#include "platform/win/file_object.h"
#include "platform/win/files.h"
#include "platform/win/last_error.h"

namespace win {
namespace {

// Builds a flock from the OVERLAPPED's 64-bit offset and the 64-bit length. A null OVERLAPPED
// fails with ERROR_INVALID_PARAMETER.
bool rangeOf(DWORD low, DWORD high, const OVERLAPPED* at, struct flock& range) {
  if (!at) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::uint64_t start = (std::uint64_t{at->OffsetHigh} << 32) | at->Offset;
  std::uint64_t length = (std::uint64_t{high} << 32) | low;
  // Windows lets a range reach past any size; the host's offsets are signed.
  constexpr std::uint64_t kMax = std::uint64_t{1} << 62;
  range = {};
  range.l_whence = SEEK_SET;
  // The start is capped at 2^62, and the length is capped so that start plus length stays at most
  // 2^62. For example, start 0 with length 0xFFFFFFFFFFFFFFFF becomes length 2^62.
  range.l_start = static_cast<off_t>(start < kMax ? start : kMax);
  range.l_len = static_cast<off_t>(length < kMax - static_cast<std::uint64_t>(range.l_start)
                                       ? length
                                       : kMax - static_cast<std::uint64_t>(range.l_start));
  return true;
}

// Only FileObject handles can be locked. Any other handle sets ERROR_INVALID_HANDLE and yields
// null.
std::shared_ptr<FileObject> lockableFile(HANDLE h) {
  auto file = HandleAs<FileObject>(h);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

}  // namespace

BOOL LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD, DWORD nNumberOfBytesToLockLow, DWORD nNumberOfBytesToLockHigh,
                OVERLAPPED* lpOverlapped) {
  auto file = lockableFile(hFile);
  struct flock range;
  if (!file || !rangeOf(nNumberOfBytesToLockLow, nNumberOfBytesToLockHigh, lpOverlapped, range)) return FALSE;
  // An exclusive lock becomes a write lock, and anything else becomes a shared read lock.
  range.l_type = (dwFlags & LOCKFILE_EXCLUSIVE_LOCK) ? F_WRLCK : F_RDLCK;
  // F_OFD_SETLK fails at once on a conflict, while F_OFD_SETLKW blocks until the range is free.
  int command = (dwFlags & LOCKFILE_FAIL_IMMEDIATELY) ? F_OFD_SETLK : F_OFD_SETLKW;
  while (::fcntl(file->fd, command, &range) != 0) {
    // A wait broken by a signal is retried rather than reported.
    if (errno == EINTR) continue;
    // A conflicting lock becomes ERROR_LOCK_VIOLATION. A descriptor not open for the needed mode
    // (EBADF) becomes ERROR_ACCESS_DENIED.
    SetLastError(errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION
                 : errno == EBADF                   ? ERROR_ACCESS_DENIED
                                                    : ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL UnlockFileEx(HANDLE hFile, DWORD, DWORD nNumberOfBytesToUnlockLow, DWORD nNumberOfBytesToUnlockHigh,
                  OVERLAPPED* lpOverlapped) {
  auto file = lockableFile(hFile);
  struct flock range;
  if (!file || !rangeOf(nNumberOfBytesToUnlockLow, nNumberOfBytesToUnlockHigh, lpOverlapped, range)) return FALSE;
  range.l_type = F_UNLCK;
  // Unlocking never waits. Any failure is reported as ERROR_NOT_SUPPORTED.
  if (::fcntl(file->fd, F_OFD_SETLK, &range) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return TRUE;
}

}  // namespace win
