// RemoveLegacyPlayerDrivers: the older players' SCSI miniport, MP3 and
// class registrations.
#include <cstring>

#include "driverinst/debug_output.h"
#include "driverinst/legacy_player_table.h"
#include "driverinst/pellion_internal.h"
#include "driverinst/registry_values.h"
#include "driverinst/text_helpers.h"
#include "driverinst/windows_version.h"
#include "platform/win/ansi_text.h"
#include "platform/win/registry.h"

namespace pellion {
namespace {

// Subkeys 0000 through 0037 of the SCSIAdapter class are all probed. A missing one is skipped, not
// taken as the end.
constexpr int kScsiAdapterSlots = 38;
constexpr int kNumberedDriverKeys = 30;

// Windows 95 and 98: the SCSI adapters whose port driver is the old miniport.
void removeScsiAdapters9x() {
  for (int n = 0; n < kScsiAdapterSlots; ++n) {
    char path[win::MAX_PATH];
    FormatInto(path, "SYSTEM\\CurrentControlSet\\Services\\Class\\SCSIAdapter\\%04d", n);
    win::HKEY key;
    if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, path, 0, win::KEY_ALL_ACCESS, &key) != win::ERROR_SUCCESS) continue;
    char portDriver[16], infSection[128];
    // The match ignores case. A PortDriver that cannot be read into 16 bytes counts as another
    // driver's adapter.
    bool ours =
        ReadTextValue(key, "PortDriver", portDriver, sizeof portDriver) && EqualsNoCase(portDriver, kScsiPortDriver);
    if (ours) {
      ReadTextValue(key, "InfSection", infSection, sizeof infSection);
      DebugF("\t\tSCSI index: %04d   KvScsi InfSection: %s\n", n, infSection);
    }
    // The key is closed first and then deleted by its path from HKLM.
    win::RegCloseKey(key);
    if (ours) win::RegDeleteKeyA(win::HKEY_LOCAL_MACHINE, path);
  }
}

void removeServices() {
  win::HKEY services;
  if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services", 0, win::KEY_ALL_ACCESS,
                         &services) != win::ERROR_SUCCESS) {
    Debug("Error opening Services key\n");
    return;
  }
  // Children come before their parents in this list, because on the NT family RegDeleteKeyA cannot
  // remove a key that still has subkeys.
  for (const char* key :
       {"Kvscsi\\Enum", "Kvscsi\\Parameters\\Device", "Kvscsi\\Parameters\\PnpInterface", "Kvscsi\\Parameters",
        "Kvscsi\\Security", "Kvscsi\\", "Mp3Drv\\Enum", "Mp3Drv\\Security", "Mp3Drv"})
    win::RegDeleteKeyA(services, key);
  win::RegCloseKey(services);
}

// The class registration of one record under the class root.
void removeClass(const char* classRoot, const char* classGuid, bool win9598) {
  char guidKey[win::MAX_PATH];
  win::HKEY key;
  if (!FormatInto(guidKey, "%s\\%s", classRoot, classGuid) ||
      win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, guidKey, 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
    return;
  char className[32];
  // A class name counts only if it is non-empty and holds no path separator, so that it names a
  // single key directly under classRoot.
  bool named = ReadTextValue(key, "Class", className, sizeof className) && *className && win::LastPathSeparator(className) == std::string_view::npos;
  win::RegCloseKey(key);
  // On 95 and 98 the drivers are kept under the class name: without one
  // there is nothing of the record's own to clean there.
  char driversKey[win::MAX_PATH];
  // On 95 and 98 the numbered driver keys are under classRoot\className. On the NT family they are
  // under the GUID key itself.
  bool drivers =
      win9598 ? named && FormatInto(driversKey, "%s\\%s", classRoot, className) : FormatInto(driversKey, "%s", guidKey);
  if (drivers &&
      win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, driversKey, 0, win::KEY_READ, &key) == win::ERROR_SUCCESS) {
    char infPath[32];
    // An InfPath value marks drivers from an OEM INF, which are only logged. Without it, the
    // numbered keys 0000 through 0029 are deleted.
    bool oem = ReadTextValue(key, "InfPath", infPath, sizeof infPath);
    win::RegCloseKey(key);
    if (oem) {
      DebugF("\t\tMp3Drv OEM Name: %s\n", infPath);
    } else {
      for (int n = 0; n < kNumberedDriverKeys; ++n) {
        char numbered[win::MAX_PATH];
        if (FormatInto(numbered, "%s\\%04d", driversKey, n)) win::RegDeleteKeyA(win::HKEY_LOCAL_MACHINE, numbered);
      }
    }
  }
  // The GUID key is deleted whether or not drivers were found. On the NT family this only succeeds
  // once its subkeys are gone.
  win::RegDeleteKeyA(win::HKEY_LOCAL_MACHINE, guidKey);
  char byName[win::MAX_PATH];
  if (win9598 && named && FormatInto(byName, "%s\\%s", classRoot, className))
    win::RegDeleteKeyA(win::HKEY_LOCAL_MACHINE, byName);
}

}  // namespace

int RemoveLegacyPlayerDrivers() {
  // 95 and 98 keep classes under Services\Class and list the miniport among the SCSI adapters. The
  // NT family keeps classes under Control\Class and registers the drivers as services.
  bool win9598 = IsWindows9598();
  const char* classRoot;
  if (win9598) {
    removeScsiAdapters9x();
    classRoot = "SYSTEM\\CurrentControlSet\\Services\\Class";
  } else {
    removeServices();
    classRoot = "SYSTEM\\CurrentControlSet\\Control\\Class";
  }
  // All 38 records are cleaned, not only the player that was found.
  for (const LegacyPlayerRecord& r : kLegacyPlayers) removeClass(classRoot, r.classGuid, win9598);
  // Flushing writes the deletions to disk before returning; the result is 1 whatever failed.
  win::RegFlushKey(win::HKEY_LOCAL_MACHINE);
  return 1;
}

}  // namespace pellion
