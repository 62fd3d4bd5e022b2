// One registry hive held in memory and kept in a text file of the
// machine, in regedit's REGEDIT4 form (registry_file.h). Every change
// rewrites the file (through a temporary file, so a crash leaves the old or
// the new hive); a change made by another process is read again before the
// next access. Each access holds the hive's lock
// file ("<file>.lock") against the other processes of the machine, so that
// two changes made at once both land.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace win {

struct RegistryValue {
  std::string name;
  DWORD type = 0;
  std::string data;
};

struct RegistryKey {
  std::string name;
  std::vector<std::unique_ptr<RegistryKey>> children;
  std::vector<RegistryValue> values;

  RegistryKey* child(const std::string& childName) const;
  RegistryValue* value(const std::string& valueName);
};

class RegistryHive {
 public:
  // rootName is the hive's own name in the file ("HKEY_CURRENT_USER").
  RegistryHive(std::string file, std::string rootName) : file_(std::move(file)), rootName_(std::move(rootName)) {}

  // Runs `work` on the hive's root under the hive's lock, after reading
  // the file again if it changed; saves afterwards when `work` returns true
  // in `changed`.
  template <typename Work>
  LONG access(Work&& work) {
    std::lock_guard lock(mutex_);
    ProcessLock held(*this);
    reloadIfChanged();
    bool changed = false;
    LONG result = work(root_, changed);
    if (changed && !save()) return ERROR_WRITE_FAULT;
    return result;
  }

  ~RegistryHive();

 private:
  // The hive's lock file, held exclusively for one access.
  class ProcessLock {
   public:
    explicit ProcessLock(RegistryHive& hive);
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

   private:
    int fd_;
  };

  void reloadIfChanged();
  bool save();

  std::string file_;
  std::string rootName_;
  std::mutex mutex_;
  int lockFd_ = -1;  // opened at the first access
  RegistryKey root_;
  long long stampSec_ = -1, stampNsec_ = -1, size_ = -1, inode_ = -1;
};

// The hive behind a predefined key of the current machine, or nullptr.
RegistryHive* HiveOf(HKEY predefined);

bool RegistryNameEquals(const std::string& a, const std::string& b);

}  // namespace win
