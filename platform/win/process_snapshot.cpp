// The process snapshot over the machine's runtime folder: processes/ holds
// one file per running program of the kit, named by its process id and
// holding its file name.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/win/kernel_object.h"
#include "platform/win/last_error.h"
#include "platform/win/machine.h"
#include "platform/win/window_directory.h"

namespace win {
namespace {

std::string processesFolder() { return CurrentMachine().runtimeFolder() + "/processes"; }

// The entries are fixed when the snapshot is taken; next is the cursor that Process32First and
// Process32Next share.
struct Snapshot : KernelObject {
  std::vector<PROCESSENTRY32> entries;
  std::size_t next = 0;
};

// Signal 0 checks for the process without sending anything; EPERM means it exists under another
// user, so it still counts.
bool alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

BOOL copyNext(HANDLE hSnapshot, PROCESSENTRY32* lppe, bool first) {
  auto snapshot = HandleAs<Snapshot>(hSnapshot);
  // The caller must set dwSize to exactly sizeof(PROCESSENTRY32); a bad handle is reported before
  // a bad argument.
  if (!snapshot || !lppe || lppe->dwSize != sizeof(PROCESSENTRY32)) {
    SetLastError(snapshot ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // First rewinds the cursor, so one snapshot can be walked more than once.
  if (first) snapshot->next = 0;
  if (snapshot->next >= snapshot->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *lppe = snapshot->entries[snapshot->next++];
  return TRUE;
}

}  // namespace

void RegisterRunningProcess(const std::string& exeFile) {
  std::error_code ec;
  std::filesystem::create_directories(processesFolder(), ec);
  std::ofstream(processesFolder() + "/" + std::to_string(::getpid()), std::ios::trunc) << exeFile;
}

HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD) {
  // Only process snapshots are taken; the second argument is ignored.
  if (!(dwFlags & TH32CS_SNAPPROCESS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto snapshot = std::make_shared<Snapshot>();
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(processesFolder(), ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    char* end = nullptr;
    unsigned long pid = std::strtoul(name.c_str(), &end, 10);
    // Only names made wholly of decimal digits and not 0 count: "123.tmp" and "0" are skipped.
    if (name.empty() || *end != '\0' || pid == 0) continue;
    // Files of processes that have ended are deleted on the way, so the folder is cleaned as
    // snapshots are taken.
    if (!alive(static_cast<pid_t>(pid))) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
      continue;
    }
    std::string exe;
    // Only the first line of the file is read as the program's name.
    std::getline(std::ifstream(it->path()), exe);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    entry.cntThreads = 1;
    entry.th32ProcessID = static_cast<DWORD>(pid);
    // At most MAX_PATH - 1 bytes are copied into the zeroed entry, so szExeFile always keeps a
    // NUL.
    std::memcpy(entry.szExeFile, exe.data(), std::min<std::size_t>(exe.size(), MAX_PATH - 1));
    snapshot->entries.push_back(entry);
  }
  // Directory order is unspecified, so entries are sorted by process id to give a stable order.
  std::sort(snapshot->entries.begin(), snapshot->entries.end(),
            [](const PROCESSENTRY32& a, const PROCESSENTRY32& b) { return a.th32ProcessID < b.th32ProcessID; });
  return RegisterHandle(snapshot);
}

BOOL Process32First(HANDLE hSnapshot, PROCESSENTRY32* lppe) { return copyNext(hSnapshot, lppe, true); }
BOOL Process32Next(HANDLE hSnapshot, PROCESSENTRY32* lppe) { return copyNext(hSnapshot, lppe, false); }

}  // namespace win
