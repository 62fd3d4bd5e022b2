// DeleteKeyTree and DestroyScsiKeys: registry keys with everything below.
#include <cstring>

#include "driverinst/debug_output.h"
#include "driverinst/pellion_internal.h"
#include "driverinst/registry_values.h"
#include "driverinst/text_helpers.h"
#include "driverinst/windows_version.h"
#include "platform/win/registry.h"

namespace pellion {
namespace {

// Deeper than the registry lets keys nest: a walk never goes further.
constexpr int kDeepestKey = 512;
constexpr win::DWORD kLongestKeyName = 256;

// Some sub-key of `key` carries the value ClassGUID = classGuid.
bool carriesClass(win::HKEY key, const char* classGuid) {
  char name[kLongestKeyName];
  for (win::DWORD i = 0;; ++i) {
    win::DWORD length = sizeof name;
    win::LONG rc = win::RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == win::ERROR_MORE_DATA) continue;
    if (rc != win::ERROR_SUCCESS) return false;
    win::HKEY sub;
    if (win::RegOpenKeyExA(key, name, 0, win::KEY_READ, &sub) != win::ERROR_SUCCESS) continue;
    char guid[128];
    bool same = ReadTextValue(sub, "ClassGUID", guid, sizeof guid) && EqualsNoCase(guid, classGuid);
    win::RegCloseKey(sub);
    if (same) return true;
  }
}

// Deletes every sub-key of `key`, each after its own. Always the first
// sub-key is taken: each round deletes one or the walk ends, so it ends.
bool deleteSubKeys(win::HKEY key, int depth) {
  if (depth > kDeepestKey) return false;
  char name[kLongestKeyName];
  for (;;) {
    win::DWORD length = sizeof name;
    win::LONG rc = win::RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == win::ERROR_NO_MORE_ITEMS) return true;
    win::HKEY sub;
    bool emptied =
        rc == win::ERROR_SUCCESS && win::RegOpenKeyExA(key, name, 0, win::KEY_ALL_ACCESS, &sub) == win::ERROR_SUCCESS;
    if (emptied) {
      emptied = deleteSubKeys(sub, depth + 1);
      win::RegCloseKey(sub);
    }
    if (!emptied || win::RegDeleteKeyA(key, name) != win::ERROR_SUCCESS) {
      Debug("status: ");
      return false;
    }
  }
}

}  // namespace

void DeleteKeyTree(win::HKEY root, const char* parentPath, const char* keyName, const char* classGuid) {
  char path[win::MAX_PATH];
  win::HKEY key;
  if (!parentPath || !keyName || !*keyName || !FormatInto(path, "%s\\%s", parentPath, keyName) ||
      win::RegOpenKeyExA(root, path, 0, win::KEY_ALL_ACCESS, &key) != win::ERROR_SUCCESS)
    return;
  if (classGuid && !carriesClass(key, classGuid)) {
    win::RegCloseKey(key);
    return;
  }
  deleteSubKeys(key, 1);
  win::RegCloseKey(key);
  win::HKEY parent;
  win::LONG rc = win::RegOpenKeyExA(root, parentPath, 0, win::KEY_ALL_ACCESS, &parent);
  if (rc == win::ERROR_SUCCESS) {
    rc = win::RegDeleteKeyA(parent, keyName);
    win::RegCloseKey(parent);
  }
  if (rc != win::ERROR_SUCCESS) DebugF("\nError deleting key: %x\n", static_cast<unsigned>(rc));
}

void DestroyScsiKeys(const char* idPrefix) {
  const char* scsi = IsWindows9598() ? "Enum\\SCSI" : "SYSTEM\\CurrentControlSet\\Enum\\SCSI";
  win::HKEY key;
  if (!idPrefix ||
      win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, scsi, 0, win::KEY_ALL_ACCESS, &key) != win::ERROR_SUCCESS)
    return;
  char name[kLongestKeyName];
  for (win::DWORD i = 0;;) {
    win::DWORD length = sizeof name;
    win::LONG rc = win::RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc != win::ERROR_SUCCESS && rc != win::ERROR_MORE_DATA) break;
    if (rc != win::ERROR_SUCCESS || !StartsWithNoCase(name, idPrefix)) {
      ++i;
      continue;
    }
    DebugF("\nEnumAndDestory SCSI key: %s", name);
    DeleteKeyTree(win::HKEY_LOCAL_MACHINE, scsi, name, nullptr);
    // A key that stays (it could not be deleted) is stepped over.
    win::HKEY still;
    if (win::RegOpenKeyExA(key, name, 0, win::KEY_READ, &still) == win::ERROR_SUCCESS) {
      win::RegCloseKey(still);
      ++i;
    }
  }
  win::RegCloseKey(key);
}

}  // namespace pellion
