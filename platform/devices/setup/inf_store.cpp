/*
 * Keeps third-party INFs in the store under the Windows folder. On the NT family the store is INF,
 * each INF is renamed to the lowest free oemN.inf, and a .pnf profile beside it records the
 * original name and source. On Windows 9x it is INF\OTHER and files keep their own names.
 * ListOemInfs lists the store, and CopyOemInf parses the source, looks for an earlier copy by
 * original name, applies the copy-style flags and copies the file.
 */
#include "platform/devices/setup/inf_store.h"

#include <cstdlib>
#include <set>

#include "platform/devices/setup/inf_file.h"
#include "platform/devices/setup/system_paths.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "platform/win/last_error.h"
#include "platform/win/machine.h"
#include "platform/win/paths.h"
#include "platform/win/profile.h"
#include "platform/win/setupapi.h"

namespace devices {
namespace {

std::string fileNameOf(const std::string& path) {
  // The name after the last backslash, slash or colon.
  std::size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file names in a store folder that match a pattern.
std::vector<std::string> filesMatching(const std::string& pattern) {
  std::vector<std::string> names;
  win::WIN32_FIND_DATAA data;
  win::HANDLE find = win::FindFirstFileA(pattern.c_str(), &data);
  if (find == win::INVALID_HANDLE_VALUE) return names;
  do {
    // Directories are skipped; no match gives an empty list.
    if (!(data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
  } while (win::FindNextFileA(find, &data));
  win::FindClose(find);
  return names;
}

// oemN.pnf: what the store remembers of oemN.inf.
std::string pnfOf(const std::string& infPath) { return infPath.substr(0, infPath.size() - 4) + ".pnf"; }

// A missing pnf or key reads as "", and values are cut to MAX_PATH.
std::string readPnf(const std::string& pnf, const char* key) {
  char value[win::MAX_PATH] = {};
  win::GetPrivateProfileStringA("OemInf", key, "", value, sizeof value, pnf.c_str());
  return value;
}

bool writePnf(const std::string& pnf, const std::string& originalName, const std::string& source) {
  // The Source write is not tried when OriginalName fails.
  return win::WritePrivateProfileStringA("OemInf", "OriginalName", originalName.c_str(), pnf.c_str()) &&
         win::WritePrivateProfileStringA("OemInf", "Source", source.c_str(), pnf.c_str());
}

// The next free oemN.inf of the NT store.
std::string freeOemName(const std::string& folder) {
  std::set<unsigned long> taken;
  for (const std::string& name : filesMatching(folder + "\\oem*.inf")) {
    char* end = nullptr;
    unsigned long n = std::strtoul(name.c_str() + 3, &end, 10);
    // Only "oem", digits and exactly ".inf" count: oem0.inf and oem2.inf give oem1.inf, while
    // oemx.inf is ignored.
    if (end != name.c_str() + 3 && win::AnsiEqualNoCase(end, ".inf")) taken.insert(n);
  }
  unsigned long n = 0;
  while (taken.count(n)) ++n;
  return folder + "\\oem" + std::to_string(n) + ".inf";
}

}  // namespace

std::string InfStoreFolder() { return WindowsFolder() + (NtFamily() ? "\\INF" : "\\INF\\OTHER"); }

std::vector<StoredInf> ListOemInfs() {
  std::vector<StoredInf> stored;
  std::string folder = InfStoreFolder();
  if (!NtFamily()) {
    // On 9x a file's own name is its original name and no source is known.
    for (const std::string& name : filesMatching(folder + "\\*.inf"))
      stored.push_back({folder + "\\" + name, name, ""});
    return stored;
  }
  for (const std::string& name : filesMatching(folder + "\\oem*.inf")) {
    std::string path = folder + "\\" + name;
    // An INF without its pnf lists with an empty original name and source.
    stored.push_back({path, readPnf(pnfOf(path), "OriginalName"), readPnf(pnfOf(path), "Source")});
  }
  return stored;
}

win::DWORD CopyOemInf(const std::string& sourcePath, const std::string& mediaLocation, win::DWORD copyStyle,
                      std::string& destination) {
  InfFile source;
  win::UINT errorLine = 0;
  // The source must parse as a Windows 4 style INF before anything is copied.
  win::DWORD rc = LoadInfFile(sourcePath, source, errorLine);
  if (rc != win::ERROR_SUCCESS) return rc;
  std::string originalName = fileNameOf(sourcePath);
  const StoredInf* existing = nullptr;
  std::vector<StoredInf> stored = ListOemInfs();
  // Without a break, the last stored INF with that original name is the one used.
  for (const StoredInf& s : stored)
    if (win::AnsiEqualNoCase(s.originalName, originalName)) existing = &s;

  if (existing && (copyStyle & win::SP_COPY_NOOVERWRITE)) return win::ERROR_FILE_EXISTS;
  if (!existing && (copyStyle & win::SP_COPY_REPLACEONLY)) return win::ERROR_FILE_NOT_FOUND;
  if (existing && (copyStyle & win::SP_COPY_NEWER_OR_SAME)) {
    InfFile old;
    win::UINT ignored = 0;
    // Only a source strictly older than the stored copy is refused; a stored copy that cannot be
    // loaded does not stop the copy.
    if (LoadInfFile(existing->path, old, ignored) == win::ERROR_SUCCESS && source.driverVersion() < old.driverVersion())
      return win::ERROR_FILE_EXISTS;
  }

  std::string folder = InfStoreFolder();
  std::string host = win::HostPathOf(folder);
  // A store folder with no host path fails before any folder is made.
  if (host.empty()) return win::ERROR_PATH_NOT_FOUND;
  // The store's folders exist on every system; make them on a bare machine.
  win::CreateDirectoryA(WindowsFolder().c_str(), nullptr);
  win::CreateDirectoryA((WindowsFolder() + "\\INF").c_str(), nullptr);
  win::CreateDirectoryA(folder.c_str(), nullptr);
  // An earlier copy is overwritten in place, keeping its oemN name.
  destination = existing ? existing->path : NtFamily() ? freeOemName(folder) : folder + "\\" + originalName;
  if (!win::CopyFileA(sourcePath.c_str(), destination.c_str(), win::FALSE)) return win::GetLastError();
  // Only the NT store keeps a pnf; mediaLocation becomes its Source.
  if (NtFamily() && !writePnf(pnfOf(destination), originalName, mediaLocation)) return win::GetLastError();
  return win::ERROR_SUCCESS;
}

}  // namespace devices
