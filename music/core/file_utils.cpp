/*
 * File helpers for the music manager, built on the platform's ANSI Windows calls. They cover
 * folder tests and creation, file sizes, copying, deleting, renaming with an error box, free space
 * and extension checks. FileSizeLookup lists each folder once and keeps sizes keyed by names
 * folded under its code page, so many lookups in one folder cost one listing. Paths it cannot
 * answer from a listing fall back to fileSizeOf.
 */
#include "music/core/file_utils.h"

#include <cctype>
#include <cstring>

#include "music/core/library_services.h"
#include "music/core/music_collection_text.h"
#include "music/core/text_argument.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "platform/win/interaction.h"
#include "platform/win/last_error.h"
#include "platform/win/paths.h"
#include "platform/win/volumes.h"

namespace virelo {
namespace {

constexpr win::DWORD kHiddenSystem = win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM;
constexpr win::DWORD kSettableBits =
    win::FILE_ATTRIBUTE_READONLY | kHiddenSystem | win::FILE_ATTRIBUTE_ARCHIVE;
constexpr char kMessageCaption[] = "Virelo";

// This matches the "X:\" form: three characters with a colon second.
bool isDriveRoot(const std::string& path) { return path.size() == 3 && path[1] == ':'; }

// The path without one trailing separator; a drive root stays as it is.
std::string withoutTrailingSeparator(const std::string& path) {
  // "C:\Music\" becomes "C:\Music", while "C:\" is kept whole.
  if (win::EndsWithPathSeparator(path) && !isDriveRoot(path)) return path.substr(0, path.size() - 1);
  return path;
}

// The extension of the file-name part, without its dot; empty when none.
std::string extensionOf(const std::string& path) {
  std::size_t dot = win::ExtensionOffset(path);
  // "song.mp3" gives "mp3".
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

// The comparison is ASCII and case-insensitive, so "MP3" equals "mp3". Strings of different
// lengths never match.
bool equalsAsciiNoCase(const std::string& a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::string programFolder() {
  char path[win::MAX_PATH] = {};
  // A null module names the running program, and its folder is taken from that path.
  win::GetModuleFileNameA(nullptr, path, win::MAX_PATH);
  return std::string(win::FolderOf(path));
}

bool isFolder(const std::string& path) {
  win::DWORD attributes = win::GetFileAttributesA(withoutTrailingSeparator(path).c_str());
  // INVALID_FILE_ATTRIBUTES is checked first because it has every bit set, including the directory
  // bit.
  return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

int makeFolder(const std::string& path, bool hiddenSystem) {
  std::string folder = withoutTrailingSeparator(path);
  win::DWORD attributes = win::GetFileAttributesA(folder.c_str());
  if (attributes == win::INVALID_FILE_ATTRIBUTES) {
    // Returns 1 only when this call created the folder. It returns 0 both when creation fails and
    // when the path already exists.
    if (!win::CreateDirectoryA(folder.c_str(), nullptr)) return 0;
    if (hiddenSystem) win::SetFileAttributesA(folder.c_str(), kHiddenSystem);
    return 1;
  }
  // On an existing folder, only the read-only and archive bits are kept, and hidden and system are
  // added to them.
  if (hiddenSystem && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) && !(attributes & kHiddenSystem))
    win::SetFileAttributesA(folder.c_str(), (attributes & kSettableBits) | kHiddenSystem);
  return 0;
}

std::uint32_t fileSizeOf(const std::string& path) {
  // Opened for no access, so that a file another program holds still counts.
  win::HANDLE file = win::CreateFileA(path.c_str(), 0, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE |
                                                          win::FILE_SHARE_DELETE,
                                      nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE) return 0;
  win::DWORD size = win::GetFileSize(file, nullptr);
  win::CloseHandle(file);
  // Only the low 32 bits of the size are used. A low half equal to INVALID_FILE_SIZE is reported
  // as 0.
  return size == win::INVALID_FILE_SIZE ? 0 : size;
}

namespace {

// A path of the form "X:\folder\name" whose parts are plain names: no
// forward slashes, no empty, "." or ".." parts, no wildcards, no part that
// Windows would trim (a trailing dot or space).
bool isPlainAbsolutePath(const std::string& path) {
  // The shortest accepted path is "X:\a".
  if (path.size() < 4 || path[1] != ':' || path[2] != '\\' || !std::isalpha(static_cast<unsigned char>(path[0])))
    return false;
  const win::UINT codePage = win::GetACP();
  std::size_t start = 3;
  std::string_view last;  // the last character of the name in hand
  for (std::size_t i = 3;;) {
    bool end = i == path.size();
    if (end || path[i] == '\\') {
      std::string_view part(path.data() + start, i - start);
      // When last is "." or " ", the part ends in a dot or a space. For example, "C:\a.\b" is
      // rejected.
      if (part.empty() || part == "." || part == ".." || last == "." || last == " ") return false;
      if (end) return true;
      start = ++i;
      last = {};
      continue;
    }
    // CharBytes steps over double-byte characters whole, so a trail byte equal to a backslash or a
    // wildcard is not misread. Only single-byte characters are checked against the forbidden set.
    std::size_t bytes = win::CharBytes(path, i, codePage);
    if (bytes == 1 && std::strchr("/*?\"<>|:", path[i])) return false;
    last = std::string_view(path).substr(i, bytes);
    i += bytes;
  }
}

}  // namespace

FileSizeLookup::FileSizeLookup(unsigned codePage) : codePage_(codePage) {}

std::string FileSizeLookup::folded(const std::string& text) const { return foldedName(text, codePage_); }

FileSizeLookup::Folder& FileSizeLookup::folder(const std::string& path) {
  // listed is set before the listing is tried, so a folder that cannot be listed is never tried
  // again and keeps an empty map.
  Folder& f = folders_[folded(path)];
  if (f.listed) return f;
  f.listed = true;
  win::WIN32_FIND_DATAA entry{};
  win::HANDLE find = win::FindFirstFileA((path + "\\*.*").c_str(), &entry);
  if (find == win::INVALID_HANDLE_VALUE) return f;
  do {
    bool isDirectory = entry.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY;
    // As fileSizeOf reads it: the low 32 bits, 0 for a folder.
    std::uint32_t size = isDirectory || entry.nFileSizeLow == win::INVALID_FILE_SIZE ? 0 : entry.nFileSizeLow;
    auto [it, fresh] = f.sizes.emplace(folded(entry.cFileName), size);
    // Two entries that fold to the same name store no size, which makes sizeOf ask fileSizeOf
    // instead.
    if (!fresh) it->second = std::nullopt;
  } while (win::FindNextFileA(find, &entry));
  win::FindClose(find);
  return f;
}

std::uint32_t FileSizeLookup::sizeOf(const std::string& path) {
  if (!isPlainAbsolutePath(path)) return fileSizeOf(path);
  // For "C:\a.mp3" cut is 2, so the folder is "C:" and it is listed as "C:\*.*".
  std::size_t cut = win::LastPathSeparator(path, codePage_);
  // A drive root is listed as "X:\*.*".
  Folder& f = folder(path.substr(0, cut == 2 ? 2 : cut));
  auto it = f.sizes.find(folded(path.substr(cut + 1)));
  // A name missing from a non-empty listing gives 0. An empty listing, from a failed or empty
  // folder, asks the file system directly.
  if (it == f.sizes.end()) return f.sizes.empty() ? fileSizeOf(path) : 0;
  return it->second ? *it->second : fileSizeOf(path);
}

bool copyFile(const std::string& dst, const std::string& src, bool hiddenSystem) {
  // FALSE allows an existing target to be overwritten.
  if (!win::CopyFileA(src.c_str(), dst.c_str(), win::FALSE)) {
    // A hidden, system or read-only target refuses to be overwritten: with
    // its attributes cleared it is tried once more. (Asked only then, so
    // that a copy to a new name costs no look for a file that is not there.)
    win::DWORD existing = win::GetFileAttributesA(dst.c_str());
    if (existing == win::INVALID_FILE_ATTRIBUTES || (existing & win::FILE_ATTRIBUTE_DIRECTORY) ||
        !(existing & (kHiddenSystem | win::FILE_ATTRIBUTE_READONLY)))
      return false;
    // FILE_ATTRIBUTE_NORMAL clears every attribute of the target, not only the ones that blocked
    // the copy.
    win::SetFileAttributesA(dst.c_str(), win::FILE_ATTRIBUTE_NORMAL);
    if (!win::CopyFileA(src.c_str(), dst.c_str(), win::FALSE)) return false;
  }
  // The copy's attributes become exactly hidden plus system.
  if (hiddenSystem) win::SetFileAttributesA(dst.c_str(), kHiddenSystem);
  return true;
}

bool deleteFile(const std::string& path) {
  // Attributes are cleared first so that a read-only file can be deleted. They stay cleared even
  // if the delete fails.
  win::SetFileAttributesA(path.c_str(), win::FILE_ATTRIBUTE_NORMAL);
  return win::DeleteFileA(path.c_str()) != win::FALSE;
}

std::uint64_t freeSpace(const std::string& rootPath) {
  win::DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (!win::GetDiskFreeSpaceA(rootPath.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
    return 0;
  // The product is taken in 64 bits. For example, 8 × 512 × 1,000,000 gives 4,096,000,000.
  return static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector * freeClusters;
}

void deleteFilesIn(const std::string& folder) {
  std::string base = folder;
  if (!win::EndsWithPathSeparator(base)) base += '\\';
  win::WIN32_FIND_DATAA entry{};
  win::HANDLE find = win::FindFirstFileA((base + "*.*").c_str(), &entry);
  if (find == win::INVALID_HANDLE_VALUE) return;
  do {
    // Only files are deleted; subfolders are skipped and their contents are left alone.
    if (!(entry.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)) deleteFile(base + entry.cFileName);
  } while (win::FindNextFileA(find, &entry));
  win::FindClose(find);
}

bool renameFile(const std::string& oldPath, const std::string& newPath, const LibraryServices& services) {
  if (win::MoveFileA(oldPath.c_str(), newPath.c_str())) return true;
  std::string message;
  // The error is read straight after MoveFileA, before any other call can change it.
  switch (win::GetLastError()) {
    case win::ERROR_ACCESS_DENIED:
    case win::ERROR_FILE_EXISTS:
    // The message for an existing or refused target names the new path, the one for a bad path
    // takes no argument, and any other error names the old path.
    case win::ERROR_ALREADY_EXISTS: message = FillTextArgument(services.text(61241), newPath); break;
    case win::ERROR_PATH_NOT_FOUND:
    case win::ERROR_INVALID_NAME:
    case win::ERROR_BAD_PATHNAME:
    case win::ERROR_INVALID_DRIVE:
    case win::ERROR_FILENAME_EXCED_RANGE: message = FillTextArgument(services.text(61242), {}); break;
    default: message = FillTextArgument(services.text(61240), oldPath); break;
  }
  win::MessageBoxA(nullptr, message.c_str(), kMessageCaption, win::MB_OK | win::MB_ICONERROR);
  return false;
}

std::optional<std::string> browseForFolder(const std::string& title) {
  return win::CurrentInteraction().pickFolder(title);
}

int audioKind(const std::string& path) {
  std::string extension = extensionOf(path);
  // Returns 1 for mp3 and 2 for wma in any letter case, and 0 for anything else.
  if (equalsAsciiNoCase(extension, "mp3")) return 1;
  if (equalsAsciiNoCase(extension, "wma")) return 2;
  return 0;
}

int recordingKind(const std::string& path) {
  std::string extension = extensionOf(path);
  if (equalsAsciiNoCase(extension, "mp3")) return 1;
  // Returns 1 for mp3 and 2 for rec in any letter case, and 0 otherwise.
  if (equalsAsciiNoCase(extension, "rec")) return 2;
  return 0;
}

std::string lyricPathOf(const std::string& path) {
  std::size_t dot = win::ExtensionOffset(path);
  // "a\song.mp3" gives "a\song.LRC"; a path without an extension just has ".LRC" added.
  return (dot == std::string::npos ? path : path.substr(0, dot)) + ".LRC";
}

}  // namespace virelo
