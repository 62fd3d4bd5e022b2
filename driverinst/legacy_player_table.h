// The older players built on the same chip family, as Pellion finds and
// removes them: 38 records of four fixed zero-terminated fields each.
#pragma once

#include <cstddef>

namespace pellion {

struct LegacyPlayerRecord {
  char uninstallKey[40];  // key under the installed programs' list; 36 zeros and dashes when none
  char classGuid[40];     // device class its drivers were registered under
  char vendor[10];        // SCSI vendor field, 8 characters padded with "_"
  char model[12];         // model name, also the enumerator its 9x driver made
};
static_assert(sizeof(LegacyPlayerRecord) == 102);

inline constexpr std::size_t kLegacyPlayerCount = 38;
extern const LegacyPlayerRecord kLegacyPlayers[kLegacyPlayerCount];
// The records from here on have no uninstall entry.
inline constexpr std::size_t kFirstRecordWithoutUninstallKey = 34;

// The older players' USB vendor and their two product identifiers.
inline constexpr const char* kLegacyUsbVendor = "4B56";
inline constexpr const char* kLegacyUsbProducts[2] = {"1301", "1302"};

// Display names whose uninstall entry and settings key differ: a short
// display name and the longer name the product is known by.
struct DisplayNamePair {
  const char* shortName;
  const char* longName;
};
// The first product keeps its settings under the short name.
inline constexpr DisplayNamePair kFirstNamePair = {"MP3 Manager", "Corvane MP3 Manager"};
// The second keeps them under the long name, and also in a layout of its
// own under HKLM\SOFTWARE.
inline constexpr DisplayNamePair kSecondNamePair = {"Brantos Player", "Brantos Player Studio"};
inline constexpr const char* kSecondLayoutVersionKey = "Brantos\\BPStudio\\1.00.000";
inline constexpr const char* kSecondLayoutProductKey = "Brantos\\BPStudio";

// The older players' shell context-menu extension.
inline constexpr const char* kShellExtensionClsid = "{3C9F5A1E-77B2-4D0A-8E41-B6D2C0F19A73}";

// Their driver files below the Windows folder and the programs they
// registered under the application paths.
inline constexpr const char* kHookDllNt = "system32\\kvrxhook.dll";
inline constexpr const char* kHookDll9x = "system\\kvrxhook.dll";
inline constexpr const char* kMp3Driver = "system32\\drivers\\mp3drv.sys";
inline constexpr const char* kScsiMiniportNt = "system32\\drivers\\kvscsi.sys";
inline constexpr const char* kScsiMiniport9x = "system\\iosubsys\\kvscsi.mpd";
inline constexpr const char* kScsiPortDriver = "KvScsi.MPD";

}  // namespace pellion
