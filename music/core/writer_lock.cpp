#include "music/core/writer_lock.h"

#include "platform/win/files.h"
#include "platform/win/last_error.h"
#include "platform/win/system.h"

namespace virelo {
namespace {

constexpr win::DWORD kRetryMs = 50;

bool tryLock(win::HANDLE file) {
  win::OVERLAPPED whole{};
  return win::LockFileEx(file, win::LOCKFILE_EXCLUSIVE_LOCK | win::LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole);
}

}  // namespace

WriterLock::WriterLock(const std::string& path, win::DWORD waitMs) : lockPath_(lockPathOf(path)) {
  file_ = win::CreateFileA(lockPath_.c_str(), win::GENERIC_READ | win::GENERIC_WRITE,
                           win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE, nullptr,
                           win::OPEN_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == win::INVALID_HANDLE_VALUE) {
    file_ = nullptr;
    return;
  }
  win::DWORD start = win::GetTickCount();
  while (!(held_ = tryLock(file_))) {
    if (win::GetLastError() != win::ERROR_LOCK_VIOLATION || win::GetTickCount() - start >= waitMs) break;
    win::Sleep(kRetryMs);
  }
}

WriterLock::~WriterLock() {
  // Closing the handle lets go of the lock; the lock file stays, so that a
  // waiting writer never locks a file that is being removed.
  if (file_) win::CloseHandle(file_);
}

}  // namespace virelo
