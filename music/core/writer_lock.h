// One writer at a time for a file that the kit's programs read, change and
// save again (a list file, PLAYERINFO). The writer holds an exclusive lock
// on a lock file beside it ("<file>.LCK") from before it reads the file
// until after it has saved it; other programs of the kit wait for it.
// Readers need no lock: every save replaces the file whole.
#pragma once

#include <string>

#include "platform/win/types.h"

namespace virelo {

// How long a second writer waits before it gives up, in milliseconds of
// the machine's clock.
inline constexpr win::DWORD kWriterLockWaitMs = 10000;

class WriterLock {
 public:
  // Takes the lock of the file at path, waiting up to waitMs.
  explicit WriterLock(const std::string& path, win::DWORD waitMs = kWriterLockWaitMs);
  ~WriterLock();
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

  bool held() const { return held_; }
  const std::string& lockPath() const { return lockPath_; }

  static std::string lockPathOf(const std::string& path) { return path + ".LCK"; }

 private:
  std::string lockPath_;
  win::HANDLE file_ = nullptr;
  bool held_ = false;
};

}  // namespace virelo
