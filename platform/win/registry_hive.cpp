/*
 * Implements name lookup in the in-memory key tree and the file backing of RegistryHive. Key and
 * value names compare case-insensitively in the current ANSI code page. A hive opens its lock file
 * at first use and keeps it until destroyed. Each access re-reads the file only when its
 * modification time, size or inode differ from those last recorded, and save records the stamp of
 * its own write so that write is not re-read. HiveOf hands out one hive per file path, created on
 * first request and never removed.
 */
#include "platform/win/registry_hive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "platform/win/machine.h"
#include "platform/win/registry.h"
#include "platform/win/registry_file.h"

namespace win {

bool RegistryNameEquals(const std::string& a, const std::string& b) { return AnsiEqualNoCase(a, b, GetACP()); }

// The code page is looked up once per search: a key may have thousands of
// sub-keys (a device tree), and the machine answers each lookup afresh.
RegistryKey* RegistryKey::child(const std::string& childName) const {
  UINT cp = GetACP();
  for (const auto& c : children)
    if (AnsiEqualNoCase(c->name, childName, cp)) return c.get();
  return nullptr;
}

RegistryValue* RegistryKey::value(const std::string& valueName) {
  UINT cp = GetACP();
  for (RegistryValue& v : values)
    if (AnsiEqualNoCase(v.name, valueName, cp)) return &v;
  return nullptr;
}

RegistryHive::~RegistryHive() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

// A hive whose lock file cannot be made (a machine on a read-only folder)
// is still read and written, unguarded.
RegistryHive::ProcessLock::ProcessLock(RegistryHive& hive) : fd_(-1) {
  if (hive.lockFd_ < 0) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(hive.file_).parent_path(), ec);
    hive.lockFd_ = ::open((hive.file_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (hive.lockFd_ < 0) return;
  }
  // flock is retried when a signal interrupts it; any other failure leaves fd_ at -1, so the
  // access runs unguarded and the destructor unlocks nothing.
  while (::flock(hive.lockFd_, LOCK_EX) != 0)
    if (errno != EINTR) return;
  fd_ = hive.lockFd_;
}

RegistryHive::ProcessLock::~ProcessLock() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

void RegistryHive::reloadIfChanged() {
  struct stat st {};
  if (::stat(file_.c_str(), &st) != 0) {
    // The file is gone: a tree read from an earlier file is dropped, and a size_ of -1 marks that
    // no file is loaded.
    if (size_ != -1) root_ = RegistryKey{};
    size_ = -1;
    return;
  }
  // Comparing the inode as well catches a file replaced by another process's rename even when its
  // time and size match.
  if (st.st_mtim.tv_sec == stampSec_ && st.st_mtim.tv_nsec == stampNsec_ && st.st_size == size_ &&
      static_cast<long long>(st.st_ino) == inode_)
    return;
  inode_ = static_cast<long long>(st.st_ino);
  stampSec_ = st.st_mtim.tv_sec;
  stampNsec_ = st.st_mtim.tv_nsec;
  size_ = st.st_size;
  std::ifstream in(file_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The result is ignored; ReadRegistryFile empties root_ first, so a file in neither form yields
  // an empty hive.
  ReadRegistryFile(text.str(), rootName_, GetACP(), root_);
}

bool RegistryHive::save() {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), ec);
  // The temporary file sits beside the target, so rename replaces the target in one step on the
  // same file system. The pid keeps two processes' temporary files apart.
  std::string temp = file_ + ".new." + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << WriteRegistryFile(root_, rootName_, GetACP());
    out.flush();
    if (!out) {
      ::unlink(temp.c_str());
      return false;
    }
  }
  if (::rename(temp.c_str(), file_.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  struct stat st {};
  // Recording the new stamp keeps the next reloadIfChanged from re-parsing this process's own
  // write.
  if (::stat(file_.c_str(), &st) == 0) {
    inode_ = static_cast<long long>(st.st_ino);
    stampSec_ = st.st_mtim.tv_sec;
    stampNsec_ = st.st_mtim.tv_nsec;
    size_ = st.st_size;
  }
  return true;
}

RegistryHive* HiveOf(HKEY predefined) {
  const char* name = predefined == HKEY_CLASSES_ROOT    ? "HKCR"
                     : predefined == HKEY_CURRENT_USER  ? "HKCU"
                     : predefined == HKEY_LOCAL_MACHINE ? "HKLM"
                                                        : nullptr;
  if (!name) return nullptr;
  const char* rootName = predefined == HKEY_CLASSES_ROOT   ? "HKEY_CLASSES_ROOT"
                         : predefined == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER"
                                                           : "HKEY_LOCAL_MACHINE";
  std::string file = CurrentMachine().registryFolder() + "/" + name + ".reg";
  // The mutex is allocated and never freed, so it is not destroyed during static destruction.
  static std::mutex& mutex = *new std::mutex;
  static std::map<std::string, std::unique_ptr<RegistryHive>> hives;
  std::lock_guard lock(mutex);
  // Keyed by file path, so each machine folder and predefined key has one hive object; the
  // returned pointer stays valid because entries are never erased.
  auto& hive = hives[file];
  if (!hive) hive = std::make_unique<RegistryHive>(file, rootName);
  return hive.get();
}

}  // namespace win
