/*
 * Emulates the Win32 find-file calls over a host folder. FindFirstFileA splits the spec into a
 * folder and a pattern, resolves the folder to a host path and reads the whole folder at once. It
 * converts each name to the ANSI code page, matches it against the pattern and stats it into a
 * record. The records go into a FindObject registered as a handle, which FindNextFileA hands out
 * in turn and FindClose releases. The listing is fixed at FindFirstFileA, so entries made later
 * are not seen.
 */
#include <dirent.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <wctype.h>

#include <algorithm>
#include <string>
#include <utility>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/host/dos_attributes.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "platform/win/kernel_object.h"
#include "platform/win/last_error.h"
#include "platform/win/resolved_path.h"
#include "platform/win/wildcard.h"

namespace win {
namespace {

class FindObject : public KernelObject {
 public:
  // Every match, gathered by FindFirstFileA, which has already returned entries[0].
  std::vector<WIN32_FIND_DATAA> entries;
  std::size_t next = 0;
};

// Moves the Unix epoch back to 1601 and counts 100 ns ticks, so tv_sec 0 and tv_nsec 0 give
// 116444736000000000.
FILETIME fileTimeOf(const struct timespec& ts) {
  // 100-nanosecond steps since 1601-01-01.
  std::uint64_t t = (static_cast<std::uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull +
                    static_cast<std::uint64_t>(ts.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFFu), static_cast<DWORD>(t >> 32)};
}

// Returns false when the name would not fit cFileName with its terminator, or when the host path
// cannot be stat'ed; the caller then drops the entry.
bool fill(WIN32_FIND_DATAA& d, const std::string& ansiName, const std::string& host) {
  if (ansiName.size() >= MAX_PATH) return false;
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return false;
  std::memset(&d, 0, sizeof d);
  // Uses the host DOS attributes, or none when they cannot be read. A record left with no bits
  // reports FILE_ATTRIBUTE_NORMAL rather than 0.
  DWORD bits = host::ReadDosAttributes(host).value_or(0);
  if (S_ISDIR(st.st_mode)) bits |= FILE_ATTRIBUTE_DIRECTORY;
  d.dwFileAttributes = bits ? bits : FILE_ATTRIBUTE_NORMAL;
  // stat gives no birth time, so the creation time is taken from the host's status-change time.
  d.ftCreationTime = fileTimeOf(st.st_ctim);
  d.ftLastAccessTime = fileTimeOf(st.st_atim);
  d.ftLastWriteTime = fileTimeOf(st.st_mtim);
  std::uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  d.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  std::memcpy(d.cFileName, ansiName.c_str(), ansiName.size() + 1);
  return true;
}

// A FAT folder lists its entries in the order they were made, on Windows as
// on the host; NTFS lists them by name.
bool listsInDirectoryOrder(const std::string& hostFolder) {
  constexpr long kMsdosMagic = 0x4d44;
  struct statfs fs {};
  return ::statfs(hostFolder.c_str(), &fs) == 0 && fs.f_type == kMsdosMagic;
}

// By name without regard to case, as NTFS keeps a folder's index.
void sortAsNtfsLists(std::vector<std::string>& names) {
  // The locale is made once per process. If newlocale fails, characters are not upper-cased, so
  // the key is the plain code points and the order becomes case-sensitive.
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  auto key = [](const std::string& name) {
    std::u32string k;
    for (std::size_t i = 0; i < name.size();) {
      char32_t c = NextUtf8(name, i);
      k += utf8 ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), utf8)) : c;
    }
    return k;
  };
  std::vector<std::pair<std::u32string, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) keyed.emplace_back(key(name), std::move(name));
  // Pairs compare by key, then by the original name, so names that differ only in case keep a
  // fixed order. For example, b, A, a give keys B, A, A and sort as A, a, b.
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < keyed.size(); ++i) names[i] = std::move(keyed[i].second);
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, WIN32_FIND_DATAA* lpFindFileData) {
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string spec = lpFileName ? lpFileName : "";
  for (char& c : spec)
    if (c == '/') c = '\\';
  std::size_t slash = LastPathSeparator(spec);
  std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
  std::string folder = slash == std::string::npos ? std::string(".") : spec.substr(0, slash + 1);
  // A drive-relative spec with no separator, such as D:*.txt, lists in D: with pattern *.txt.
  if (spec.size() >= 2 && spec[1] == ':' && slash == std::string::npos) {
    folder = spec.substr(0, 2);
    pattern = spec.substr(2);
  }
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  ResolvedPath p;
  if (!ResolveForFileApi(folder.c_str(), p)) return INVALID_HANDLE_VALUE;
  DIR* dir = ::opendir(p.host.c_str());
  if (!dir) {
    SetLastError(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, p.host + "/x"));
    return INVALID_HANDLE_VALUE;
  }
  UINT cp = GetACP();
  bool root = p.windows.size() == 3;
  auto found = std::make_shared<FindObject>();
  WIN32_FIND_DATAA d;
  if (!root) {
    for (const char* dots : {".", ".."})
      if (MatchesFilePattern(dots, pattern, cp) && fill(d, dots, p.host)) found->entries.push_back(d);
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  ::closedir(dir);
  // FAT keeps creation order, so only other file systems get the case-insensitive name order.
  if (!listsInDirectoryOrder(p.host)) sortAsNtfsLists(names);
  for (const std::string& hostName : names) {
    std::string name = Utf8ToAnsi(hostName, cp);
    if (!MatchesFilePattern(name, pattern, cp)) continue;
    std::string host = p.host;
    if (host.back() != '/') host += '/';
    host += hostName;
    if (fill(d, name, host)) found->entries.push_back(d);
  }
  // With no match, the FindObject is dropped without ever becoming a handle.
  if (found->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *lpFindFileData = found->entries[0];
  found->next = 1;
  return RegisterHandle(found);
}

BOOL FindNextFileA(HANDLE hFindFile, WIN32_FIND_DATAA* lpFindFileData) {
  auto found = HandleAs<FindObject>(hFindFile);
  if (!found || !lpFindFileData) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Once past the end, every further call fails with ERROR_NO_MORE_FILES. The handle stays open
  // until FindClose.
  if (found->next >= found->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *lpFindFileData = found->entries[found->next++];
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  if (!HandleAs<FindObject>(hFindFile) || !ReleaseHandle(hFindFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // namespace win
