/*
 * Turns a Windows path given to a file API into its full Windows form and the host path behind it.
 * Failures are reported through SetLastError with Windows codes. ResolveForFileApi checks
 * emptiness, length, drive form and forbidden characters, in that order, before asking for the
 * host path. ErrorFromErrno maps errno values from host calls to the same codes.
 */
#include "platform/win/resolved_path.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/win/last_error.h"
#include "platform/win/paths.h"

namespace win {

bool ResolveForFileApi(LPCSTR path, ResolvedPath& out, std::size_t limit) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  out.windows = FullWindowsPath(path);
  // Both the full form and the given path must fit within limit, so a short relative path that
  // expands past it fails too.
  if (out.windows.size() > limit || std::string(path).size() > limit) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  // Only drive-letter paths are accepted: the full form must have a colon as its second character,
  // as in C:\x.
  if (out.windows.size() < 3 || out.windows[1] != ':') {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // After the drive prefix, a colon, wildcard, quote, angle bracket or pipe makes the name
  // invalid, so C:\a:b fails.
  for (char c : out.windows.substr(2))
    if (c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' || c == ':') {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
  out.host = HostPathOf(out.windows, out.drive);
  if (out.host.empty()) {
    // A device's letter whose file system is not mounted: as a drive without a medium.
    SetLastError(out.drive.device.empty() ? ERROR_PATH_NOT_FOUND : ERROR_NOT_READY);
    return false;
  }
  return true;
}

std::string HostParentOf(const std::string& hostPath) {
  std::size_t slash = hostPath.find_last_of('/');
  // A path with no slash gives ".", "/a" gives "/", and "/a/b" gives "/a".
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

DWORD ErrorFromErrno(int error, const std::string& hostPath) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: {
      // A missing entry is reported as a missing file when its parent directory exists, and as a
      // missing path otherwise.
      struct stat st {};
      return ::stat(HostParentOf(hostPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                                      : ERROR_PATH_NOT_FOUND;
    }
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENXIO:
    case ENODEV: return ERROR_NOT_READY;
    // Any errno not listed above becomes ERROR_WRITE_FAULT.
    default: return ERROR_WRITE_FAULT;
  }
}

void SetLastErrorFromErrno(int error, const std::string& hostPath) { SetLastError(ErrorFromErrno(error, hostPath)); }

}  // namespace win
