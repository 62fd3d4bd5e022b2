// The kind of Windows the updater runs on, from the major and minor version
// alone (never the platform id), and the transport it calls for.
#pragma once

#include <cstdint>

namespace pendrel {

enum OsKind : std::int32_t {
  kOsWin9x = 0,   // 95, 98, and also NT 4 (version 4.0 looks the same)
  kOsWinMe = 1,
  kOsWin2000 = 2,
  kOsWinXp = 3,
  kOsUnsupported = 6,
};

OsKind OsKindOfVersion(std::uint32_t major, std::uint32_t minor);
// Asks the platform for its version.
OsKind GetOsKind();
// False on Windows NT 4: it gets the 9x transport (version 4.0), whose
// search for the player's drive letter (the DOS drive map of vwin32, the
// registry's ENUM\SCSI) has no counterpart there, so no player is found.
bool DriveLetterSearchWorks();

}  // namespace pendrel
