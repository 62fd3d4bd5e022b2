// RemoveLegacyPlayerHook: the older players' shell context-menu extension.
#include "driverinst/legacy_player_table.h"
#include "driverinst/pellion_internal.h"
#include "driverinst/text_helpers.h"
#include "platform/win/registry.h"

namespace pellion {
namespace {

// root\parent\{id}: its InProcServer32, then the key itself.
void removeClass(win::HKEY root, const char* parent) {
  // InProcServer32 is deleted through the opened class key first, since on the NT family a key
  // with subkeys cannot be deleted. The class key itself is then deleted through its parent. A
  // missing class key stops this quietly.
  char path[win::MAX_PATH];
  win::HKEY key;
  FormatInto(path, "%s\\%s", parent, kShellExtensionClsid);
  if (win::RegOpenKeyExA(root, path, 0, win::KEY_ALL_ACCESS, &key) != win::ERROR_SUCCESS) return;
  win::RegDeleteKeyA(key, "InProcServer32");
  win::RegCloseKey(key);
  if (win::RegOpenKeyExA(root, parent, 0, win::KEY_ALL_ACCESS, &key) != win::ERROR_SUCCESS) return;
  win::RegDeleteKeyA(key, kShellExtensionClsid);
  win::RegCloseKey(key);
}

}  // namespace

int RemoveLegacyPlayerHook() {
  win::HKEY key;
  if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE,
                         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved", 0,
                         win::KEY_ALL_ACCESS, &key) == win::ERROR_SUCCESS) {
    // The approved list names the extension as a value under its CLSID, not as a subkey, so a
    // value is deleted here.
    win::RegDeleteValueA(key, kShellExtensionClsid);
    win::RegCloseKey(key);
  }
  // Both HKCR\CLSID and HKLM\SOFTWARE\Classes are tried. Each call returns quietly where the key
  // is absent.
  removeClass(win::HKEY_CLASSES_ROOT, "CLSID");
  removeClass(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes");
  if (win::RegOpenKeyExA(win::HKEY_CLASSES_ROOT, "Drive\\shellex\\ContextMenuHandlers\\Menu", 0, win::KEY_ALL_ACCESS,
                         &key) == win::ERROR_SUCCESS) {
    // The handler key itself is kept. Its value named Default is set to an empty string, one byte
    // for the terminator.
    win::RegSetValueExA(key, "Default", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(""), 1);
    win::RegCloseKey(key);
  }
  // Returns 1 even when every step failed.
  return 1;
}

}  // namespace pellion
