#include "platform/win/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "platform/win/folder_listing.h"
#include "platform/win/last_error.h"
#include "platform/win/machine.h"

namespace win {
namespace {

// Allocated and never freed, so it outlives static destruction and calls made while the program
// exits still find it.
std::mutex& currentMutex() {
  static std::mutex& m = *new std::mutex;
  return m;
}

std::string& currentFolderSlot() {
  static std::string& folder = *new std::string;
  return folder;
}

// The MachineGeneration at which the folder slot was last filled; when it differs, currentFolder
// fills the slot again.
unsigned& currentFolderGeneration() {
  static unsigned g = 0;
  return g;
}

// Fills the slot on first use or after a machine change. A simulated machine starts at "C:\";
// otherwise the host working directory becomes a Windows path, with "Z:\" when getcwd fails.
std::string currentFolder() {
  std::lock_guard lock(currentMutex());
  std::string& folder = currentFolderSlot();
  // A folder set by SetCurrentDirectoryA on one machine is dropped once the generation moves on.
  if (folder.empty() || currentFolderGeneration() != MachineGeneration()) {
    currentFolderGeneration() = MachineGeneration();
    if (CurrentMachine().simulated()) {
      folder = "C:\\";
    } else {
      char buf[PATH_MAX];
      folder = ::getcwd(buf, sizeof buf) ? WindowsPathOf(buf) : "Z:\\";
    }
  }
  return folder;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Only ASCII letters change case; bytes of 0x80 and above pass through untouched.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The drive behind a letter: its mapping, else for Z: the host root; its
// host folder is empty when there is none.
DriveMapping driveOf(char letter) {
  letter = upper(letter);
  // A mapped letter wins. An unmapped Z: stands for the host root as a fixed drive, and any other
  // unmapped letter gets an empty host folder, which HostPathOf treats as no drive.
  for (DriveMapping& m : CurrentMachine().drives())
    if (m.letter == letter) return std::move(m);
  return DriveMapping{letter, letter == 'Z' ? "/" : "", DRIVE_FIXED, std::nullopt};
}

// Host paths use '/', and no slash is doubled: ("/srv/", "a") and ("/srv", "a") both give
// "/srv/a". An empty folder gives the name alone.
std::string joinHost(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool hasLetter(std::string_view s) {
  for (char c : s)
    if (isLetter(c)) return true;
  return false;
}

bool asciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// The entry of `folder` that matches `component` without regard to case,
// with what lstat says of it; nothing when no entry matches.
std::optional<std::string> matchComponent(const std::string& folder, const std::string& component, UINT cp,
                                          struct stat& st) {
  std::string exact = AnsiToUtf8(component, cp);
  // The name spelled exactly as given is tried first, so a folder is listed only when that
  // spelling is missing.
  if (::lstat(joinHost(folder, exact).c_str(), &st) == 0) return exact;
  // Most names are plain ASCII, the same in every code page: those compare
  // in place, and only the others go through the code page. An ASCII name
  // without letters ("1", "2.0") has no other case to look for.
  const bool asciiComponent = isAscii(component);
  // With no letters, no other spelling can match, so the listing is skipped.
  if (asciiComponent && !hasLetter(component)) return std::nullopt;
  auto entries = FolderEntries(folder);
  if (!entries) return std::nullopt;
  // The first entry in listing order that both matches and can be lstat'ed wins, so of "Foo" and
  // "FOO" whichever is listed first is taken.
  for (const std::string& entry : *entries) {
    bool same = asciiComponent && isAscii(entry) ? asciiEqualNoCase(entry, component)
                                                 : AnsiEqualNoCase(Utf8ToAnsi(entry, cp), component, cp);
    // lstat looks at a symbolic link itself; isFolder decides whether the walk may go through it.
    if (same && ::lstat(joinHost(folder, entry).c_str(), &st) == 0) return entry;
  }
  return std::nullopt;
}

// A link counts as a folder when its target is one, so HostPathOf keeps matching below it.
bool isFolder(const std::string& host, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    return ::stat(host.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
  }
  return S_ISDIR(st.st_mode);
}

}  // namespace

// Worked cases with the current folder "C:\WORK": "foo" gives "C:\WORK\foo", "\foo" gives
// "C:\foo", "C:foo" gives "C:\WORK\foo", "d:foo" gives "D:\foo", and "C:/a/./b/../c" gives
// "C:\a\c".
std::string FullWindowsPath(const std::string& input) {
  std::string path = input;
  for (char& c : path)
    if (c == '/') c = '\\';
  // Device names such as "\\.\COM1" come back as given, after the slash conversion only.
  if (path.rfind("\\\\.\\", 0) == 0) return path;  // device namespace
  std::string base;
  std::string rest;
  if (path.size() >= 2 && isLetter(path[0]) && path[1] == ':') {
    std::string drive = std::string(1, upper(path[0])) + ":";
    if (path.size() >= 3 && path[2] == '\\') {
      base = drive;
      rest = path.substr(2);
    } else {
      std::string cur = currentFolder();
      base = drive;
      // A drive-relative path uses the current folder only when it lies on that same drive; any
      // other drive starts at its root.
      rest = (upper(cur[0]) == drive[0] ? cur.substr(2) + "\\" : std::string("\\")) + path.substr(2);
    }
  } else if (!path.empty() && path[0] == '\\') {
    std::string cur = currentFolder();
    base = cur.substr(0, 2);
    rest = path;
  } else {
    std::string cur = currentFolder();
    base = cur.substr(0, 2);
    rest = cur.substr(2) + "\\" + path;
  }
  UINT cp = GetACP();
  // The trailing separator is noted before folding, so "C:\a\" keeps its final backslash.
  bool trailing = EndsWithPathSeparator(path, cp);
  std::vector<std::string> folded;
  for (std::string& part : SplitPath(rest, cp)) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." at the root is dropped: "C:\..\x" gives "C:\x".
      if (!folded.empty()) folded.pop_back();
      continue;
    }
    folded.push_back(std::move(part));
  }
  std::string out = base;
  for (const std::string& part : folded) out += "\\" + part;
  // A bare drive still ends in a backslash: "C:" gives "C:\".
  if (folded.empty() || trailing) out += "\\";
  return out;
}

std::string HostPathOf(const std::string& windowsPath) {
  DriveMapping drive;
  return HostPathOf(windowsPath, drive);
}

std::string HostPathOf(const std::string& windowsPath, DriveMapping& drive) {
  std::string full = FullWindowsPath(windowsPath);
  // Device paths and anything without a drive letter have no host path.
  if (full.size() < 3 || full[1] != ':') return {};
  drive = driveOf(full[0]);
  std::string host = drive.hostFolder;
  if (host.empty()) return {};
  UINT cp = GetACP();
  // Once a component is missing or is not a folder, later components are not looked up. With only
  // "data" on disk, "C:\Data\NEW\x.txt" becomes ".../data/NEW/x.txt".
  bool exists = true;
  for (const std::string& part : SplitPath(full.substr(2), cp)) {
    struct stat st {};
    std::optional<std::string> name = exists ? matchComponent(host, part, cp, st) : std::nullopt;
    host = joinHost(host, name ? *name : AnsiToUtf8(part, cp));
    exists = name && isFolder(host, st);
  }
  return host;
}

std::string WindowsPathOf(const std::string& hostPathIn) {
  std::string hostPath = hostPathIn;
  // A relative host path is first joined to the host working directory; "." and ".." are then
  // folded as text, so links are not resolved.
  if (hostPath.empty() || hostPath[0] != '/') {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf)) hostPath = joinHost(buf, hostPath);
  }
  // Fold "." and ".." lexically.
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = 0; i <= hostPath.size(); ++i) {
    if (i == hostPath.size() || hostPath[i] == '/') {
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
    } else {
      part += hostPath[i];
    }
  }
  std::string normal = "/";
  for (std::size_t i = 0; i < parts.size(); ++i) normal += (i ? "/" : "") + parts[i];

  // The longest host folder wins. With C: at "/srv/c" and D: at "/srv/c/d", "/srv/c/d/x" maps to
  // "D:\x", while "/srv/cd" is under neither, because the character after the prefix must be '/'.
  const DriveMapping* best = nullptr;
  std::vector<DriveMapping> drives = CurrentMachine().drives();
  for (const DriveMapping& m : drives) {
    const std::string& f = m.hostFolder;
    bool under = f == "/" || normal == f || (normal.size() > f.size() && normal.compare(0, f.size(), f) == 0 &&
                                             normal[f.size()] == '/');
    if (under && (!best || f.size() > best->hostFolder.size())) best = &m;
  }
  std::string letter;
  std::string rest;
  if (best) {
    letter = std::string(1, best->letter);
    rest = best->hostFolder == "/" ? normal : normal.substr(best->hostFolder.size());
  } else {
    letter = "Z";
    rest = normal;
  }
  std::string out = letter + ":" + Utf8ToAnsi(rest);
  for (char& c : out)
    if (c == '/') c = '\\';
  // A drive's own root becomes "C:\" rather than "C:".
  if (out.size() == 2) out += "\\";
  return out;
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  std::string cur = currentFolder();
  // Windows keeps no trailing backslash except at a drive's root.
  if (cur.size() > 3 && EndsWithPathSeparator(cur)) cur.pop_back();
  // A missing or too small buffer returns the size needed, NUL included; success returns the
  // length without the NUL. For "C:\WORK" a 7-byte buffer returns 8, and an 8-byte buffer returns
  // 7.
  if (!lpBuffer || nBufferLength <= cur.size()) return static_cast<DWORD>(cur.size() + 1);
  std::memcpy(lpBuffer, cur.c_str(), cur.size() + 1);
  return static_cast<DWORD>(cur.size());
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName) {
  if (!lpPathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string full = FullWindowsPath(lpPathName);
  std::string host = HostPathOf(full);
  struct stat st {};
  // stat follows links, so a link to a folder is accepted. An empty host path means the drive is
  // unmapped or the path has no drive letter, which gives ERROR_INVALID_DRIVE.
  if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(host.empty() ? ERROR_INVALID_DRIVE : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::lock_guard lock(currentMutex());
  // The full Windows path is stored as the caller spelled it, not as the host has it. A trailing
  // backslash is kept here and removed by GetCurrentDirectoryA.
  currentFolderSlot() = full;
  // Tagging the slot with the current generation keeps currentFolder from replacing it until the
  // machine changes.
  currentFolderGeneration() = MachineGeneration();
  return TRUE;
}

namespace {

std::string modulePath() {
  // The matching program entry of the machine (names compared in code page 1252) is used first;
  // otherwise the host executable from /proc/self/exe, and "Z:\" plus the name when readlink
  // fails.
  const std::string& name = ProgramIdentity();
  if (!name.empty()) {
    for (const ProgramEntry& p : CurrentMachine().programs())
      if (AnsiEqualNoCase(p.name, name, 1252) && !p.windowsPath.empty()) return p.windowsPath;
  }
  char buf[PATH_MAX];
  // readlink writes no NUL, so one byte is held back for it.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "Z:\\" + name;
  buf[n] = 0;
  return WindowsPathOf(buf);
}

// Truncates to size - 1 bytes plus a NUL and returns the bytes copied, setting
// ERROR_INSUFFICIENT_BUFFER when cut. "C:\WINDOWS" into 5 bytes gives "C:\W" and 4.
DWORD copyOut(const std::string& text, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  if (n < text.size()) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return static_cast<DWORD>(n);
}

std::string windowsFolder() {
  const MachineSettings& s = CurrentMachine().settings();
  // NT up to 5.0 gives C:\WINNT; NT 5.1 and later, and every other platform, give C:\WINDOWS.
  bool winnt = s.platformId == VER_PLATFORM_WIN32_NT && (s.osMajor < 5 || (s.osMajor == 5 && s.osMinor == 0));
  return winnt ? "C:\\WINNT" : "C:\\WINDOWS";
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  // Only a null handle, meaning the running program, is answered.
  if (hModule) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return copyOut(modulePath(), lpFilename, nSize);
}

UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  std::string folder = windowsFolder();
  // A short buffer gets the size needed, NUL included, and nothing copied, so copyOut below never
  // truncates.
  if (!lpBuffer || uSize <= folder.size()) return static_cast<UINT>(folder.size() + 1);
  return copyOut(folder, lpBuffer, uSize);
}

UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  const MachineSettings& s = CurrentMachine().settings();
  // An NT 4.0 machine gives "C:\WINNT\system32"; a VER_PLATFORM_WIN32_WINDOWS machine gives
  // "C:\WINDOWS\SYSTEM".
  std::string folder = windowsFolder() + (s.platformId == VER_PLATFORM_WIN32_NT ? "\\system32" : "\\SYSTEM");
  if (!lpBuffer || uSize <= folder.size()) return static_cast<UINT>(folder.size() + 1);
  return copyOut(folder, lpBuffer, uSize);
}

}  // namespace win
