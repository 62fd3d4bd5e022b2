// Work on the registry's keys in memory, for the setup library's own
// changes that touch many keys at once (a device and its driver key, a
// service with its sub-keys): each is done in one access of the hive.
#pragma once

#include <string>
#include <vector>

#include "platform/win/registry_hive.h"

namespace devices {

// The names of a key path ("A\B\C"), empty names skipped.
std::vector<std::string> KeyPathNames(const std::string& path);
win::RegistryKey* FindKey(win::RegistryKey& root, const std::vector<std::string>& path);
// Finds or creates each key of the path.
win::RegistryKey* MakeKey(win::RegistryKey& root, const std::vector<std::string>& path);
// Removes a sub-key with everything under it; false when there is none.
bool RemoveSubKey(win::RegistryKey& parent, const std::string& name);
void SetKeyValue(win::RegistryKey& key, const std::string& name, win::DWORD type, std::string data);
// A REG_SZ or REG_EXPAND_SZ value up to its NUL; empty for other types.
std::string KeyText(const win::RegistryValue* value);

}  // namespace devices
