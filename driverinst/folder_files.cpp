// DeleteFolderFiles and DeleteLegacyDriverFiles.
#include <cstring>
#include <string>

#include "driverinst/debug_output.h"
#include "driverinst/legacy_player_table.h"
#include "driverinst/pellion_internal.h"
#include "driverinst/text_helpers.h"
#include "driverinst/windows_version.h"
#include "platform/win/ansi_text.h"
#include "platform/win/files.h"
#include "platform/win/paths.h"

namespace pellion {
namespace {

std::string windowsFolder() {
  char folder[win::MAX_PATH];
  win::UINT n = win::GetWindowsDirectoryA(folder, sizeof folder);
  return n && n < sizeof folder ? folder : "";
}

// `folder` is `other` or lies below it.
bool within(const std::string& folder, const std::string& other) {
  return !other.empty() && StartsWithNoCase(folder.c_str(), other.c_str()) &&
         (folder.size() == other.size() || folder[other.size()] == '\\');
}

// The folders whose plain files must never be deleted here, whatever a
// product's settings or name say: a drive's root, the Windows folder and
// those above it, the system folders and all below them, Program Files
// and the start menu's Programs themselves. A name that ends in a
// separator (an empty product or company name) or holds wildcards is
// refused too.
bool mayEmpty(const char* folder) {
  if (!folder || !*folder || std::strpbrk(folder, "*?")) return false;
  std::string_view text(folder);
  if (win::EndsWithPathSeparator(text) || text.back() == ':') return false;
  std::string full = win::FullWindowsPath(folder);
  std::string windows = windowsFolder();
  if (full.size() <= 3 || windows.size() < 3) return false;
  if (within(windows, full)) return false;
  for (const char* system : {"\\system32", "\\system"})
    if (within(full, windows + system)) return false;
  std::string drive = full.substr(0, 2);
  for (const std::string& kept : {drive + "\\Program Files", windows + "\\Start Menu\\Programs",
                                  drive + "\\Documents and Settings\\All Users\\Start Menu\\Programs",
                                  drive + "\\Documents and Settings\\All Users.WINNT\\Start Menu\\Programs"})
    if (EqualsNoCase(full.c_str(), kept.c_str())) return false;
  return true;
}

}  // namespace

void DeleteFolderFiles(const char* folder) {
  char pattern[win::MAX_PATH];
  if (!mayEmpty(folder) || !FormatInto(pattern, "%s\\*.*", folder)) return;
  DebugF("\tDeleting %s\n", folder);
  win::WIN32_FIND_DATAA entry;
  win::HANDLE find = win::FindFirstFileA(pattern, &entry);
  if (find != win::INVALID_HANDLE_VALUE) {
    do {
      if (!std::strcmp(entry.cFileName, ".") || !std::strcmp(entry.cFileName, "..")) continue;
      // A path too long for the buffer is passed over, never cut.
      char path[win::MAX_PATH];
      if (!FormatInto(path, "%s\\%s", folder, entry.cFileName)) continue;
      win::DeleteFileA(path);
      DebugF("\t%s\n", path);
    } while (win::FindNextFileA(find, &entry));
    win::FindClose(find);
  }
  win::RemoveDirectoryA(folder);
}

void DeleteLegacyDriverFiles() {
  std::string windows = windowsFolder();
  if (windows.empty()) return;
  for (const char* file : {kHookDllNt, kHookDll9x, kMp3Driver, IsNtFamily() ? kScsiMiniportNt : kScsiMiniport9x})
    win::DeleteFileA((windows + "\\" + file).c_str());
}

}  // namespace pellion
