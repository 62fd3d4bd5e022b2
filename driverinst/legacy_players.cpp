// FindLegacyPlayers and RemoveInstalledLegacyPlayer: an older player's
// uninstall entry, settings, program folders and start-menu entries.
#include <cstring>

#include "driverinst/debug_output.h"
#include "driverinst/legacy_player_table.h"
#include "driverinst/pellion_internal.h"
#include "driverinst/registry_places.h"
#include "driverinst/registry_values.h"
#include "driverinst/text_helpers.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"

namespace pellion {
namespace {

// This is the size of every name buffer here, and it matches the caller's 128-byte displayName.
constexpr std::size_t kNameBuffer = 128;
// The settings of the product under HKLM\SOFTWARE\company\name, and the
// folders they name.
void removeSettings(const char* company, const char* name) {
  // Nothing is deleted unless the Params key opens. The folder values are read before the keys
  // that hold them are deleted.
  char params[win::MAX_PATH];
  win::HKEY key;
  if (!FormatInto(params, "SOFTWARE\\%s\\%s\\Params", company, name) ||
      win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, params, 0, win::KEY_ALL_ACCESS, &key) != win::ERROR_SUCCESS)
    return;
  char installFolder[kNameBuffer], uninstallFolder[kNameBuffer];
  if (ReadTextValue(key, "Install Folder", installFolder, sizeof installFolder))
    DebugF("\t\tInstall folder: %s\n", installFolder);
  if (ReadTextValue(key, "Uninstall Folder", uninstallFolder, sizeof uninstallFolder))
    DebugF("\t\tUninstall folder: %s\n", uninstallFolder);
  win::RegCloseKey(key);

  char product[win::MAX_PATH], paramsA[16], paramsB[16];
  FormatInto(product, "SOFTWARE\\%s\\%s", company, name);
  FormatInto(paramsA, "params\\%s", kLegacyUsbProducts[0]);
  FormatInto(paramsB, "params\\%s", kLegacyUsbProducts[1]);
  // Deepest keys come first: the version, both per-product params, then params itself, so each
  // parent is already empty when its turn comes.
  DeleteSubKeys(win::HKEY_LOCAL_MACHINE, product, {"1.00.000", paramsA, paramsB, "params"});
  char companyAndName[win::MAX_PATH];
  FormatInto(companyAndName, "%s\\%s", company, name);
  // After company\name comes the second product's own layout (for that product only), and the
  // company key goes last.
  DeleteSubKeys(win::HKEY_LOCAL_MACHINE, "SOFTWARE", {companyAndName});
  if (EqualsNoCase(name, kSecondNamePair.longName))
    DeleteSubKeys(win::HKEY_LOCAL_MACHINE, "SOFTWARE", {kSecondLayoutVersionKey, kSecondLayoutProductKey});
  DeleteSubKeys(win::HKEY_LOCAL_MACHINE, "SOFTWARE", {company});
  // The folders are emptied only after the registry is cleaned. DeleteFolderFiles itself refuses
  // drive roots, system folders and the like.
  DeleteFolderFiles(installFolder);
  DeleteFolderFiles(uninstallFolder);
}

// The program folders and start-menu folders named after the product.
void removeFolders(const char* company, const char* name) {
  char windows[win::MAX_PATH];
  win::UINT n = win::GetWindowsDirectoryA(windows, sizeof windows);
  // A failed or over-long Windows path stops here. The drive is its first two characters, so
  // C:\WINDOWS gives C:.
  if (!n || n >= sizeof windows) return;
  char drive[3] = {windows[0], windows[1], 0};
  char folder[win::MAX_PATH];
  // Start-menu folders are named after the product, but the Program Files folder is named after
  // the company.
  if (FormatInto(folder, "%s\\Start Menu\\Programs\\%s", windows, name)) DeleteFolderFiles(folder);
  if (FormatInto(folder, "%s\\Program Files\\%s", drive, company)) DeleteFolderFiles(folder);
  if (FormatInto(folder, "%s\\Documents and Settings\\All Users\\Start Menu\\Programs\\%s", drive, name))
    DeleteFolderFiles(folder);
  if (FormatInto(folder, "%s\\Documents and Settings\\All Users.WINNT\\Start Menu\\Programs\\%s", drive, name))
    DeleteFolderFiles(folder);
}

}  // namespace

int FindLegacyPlayers(std::uint16_t* index, char* displayName) {
  if (!index || !displayName) return 0;
  // The first of the 38 records whose uninstall key opens and holds a DisplayName is reported.
  // Later players are found only on a later call, after this one is removed.
  for (std::uint16_t i = 0; i < kLegacyPlayerCount; ++i) {
    char path[win::MAX_PATH];
    win::HKEY key;
    if (!FormatInto(path, "%s\\%s", kUninstallKey, kLegacyPlayers[i].uninstallKey) ||
        win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, path, 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
      continue;
    // A display name longer than the caller's buffer is cut to it.
    char name[kNameBuffer];
    bool found = ReadTextValueCut(key, "DisplayName", name, sizeof name);
    win::RegCloseKey(key);
    if (!found) continue;
    // A short name is widened to its long one, so MP3 Manager becomes Corvane MP3 Manager.
    for (const DisplayNamePair& pair : {kFirstNamePair, kSecondNamePair})
      if (EqualsNoCase(name, pair.shortName)) CopyCut(name, sizeof name, pair.longName);
    CopyCut(displayName, kNameBuffer, name);
    *index = i;
    return 1;
  }
  return 0;
}

int RemoveInstalledLegacyPlayer(int index, char* displayName) {
  // The cast turns a negative index into a large value (-1 becomes 65535). The bound check then
  // returns 1, the same as success.
  std::uint16_t i = static_cast<std::uint16_t>(index);
  if (i >= kLegacyPlayerCount || !displayName) return 1;
  const LegacyPlayerRecord& r = kLegacyPlayers[i];
  char name[kNameBuffer], company[kNameBuffer];
  CopyCut(name, sizeof name, displayName);
  // The company is the display name up to its first blank, so Corvane MP3 Manager gives Corvane.
  CopyCut(company, sizeof company, name);
  if (char* blank = std::strchr(company, ' ')) *blank = 0;

  DebugF("\nFound %s\n", name);
  DebugF("\t\t%s %s %s\n", r.uninstallKey, r.model, r.vendor);
  DebugF("\t\tCompany: %s  Model: %s\n", company, r.model);
  // The uninstall entry goes first, under the record's own key.
  DeleteSubKeys(win::HKEY_LOCAL_MACHINE, kUninstallKey, {r.uninstallKey});
  // The first product keeps its settings under its short name.
  if (EqualsNoCase(name, kFirstNamePair.longName)) {
    CopyCut(name, sizeof name, kFirstNamePair.shortName);
    // The caller's buffer receives the short name as well.
    CopyCut(displayName, kNameBuffer, name);
  }
  removeSettings(company, name);
  DeleteSubKeys(win::HKEY_LOCAL_MACHINE, kAppPathsKey, {"Kvrx3format.exe", "Kvrx3Update.exe"});
  // Each menu-order key under HKCU loses the subkey named after the product.
  for (const char* menuOrder : kMenuOrderKeys) DeleteSubKeys(win::HKEY_CURRENT_USER, menuOrder, {name});
  removeFolders(company, name);
  // The shared driver files are deleted whichever player was found.
  DeleteLegacyDriverFiles();
  win::RegFlushKey(win::HKEY_LOCAL_MACHINE);
  return 1;
}

}  // namespace pellion
