/*
 * Helpers over an in-memory registry key tree: a path string is split into names, which are walked
 * from a root to find or build keys, and values are set or read in place; nothing here opens or
 * saves a hive.
 */
#include "platform/devices/setup/registry_tree.h"

#include <algorithm>

#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "platform/win/registry.h"

namespace devices {

std::vector<std::string> KeyPathNames(const std::string& path) { return win::SplitPath(path); }

win::RegistryKey* FindKey(win::RegistryKey& root, const std::vector<std::string>& path) {
  win::RegistryKey* key = &root;
  for (const std::string& name : path) {
    // Stops at the first missing name, so a partly present path gives null rather than the deepest
    // key found.
    key = key->child(name);
    if (!key) return nullptr;
  }
  return key;
}

win::RegistryKey* MakeKey(win::RegistryKey& root, const std::vector<std::string>& path) {
  win::RegistryKey* key = &root;
  for (const std::string& name : path) {
    win::RegistryKey* next = key->child(name);
    if (!next) {
      key->children.push_back(std::make_unique<win::RegistryKey>());
      next = key->children.back().get();
      next->name = name;
    }
    key = next;
  }
  return key;
}

bool RemoveSubKey(win::RegistryKey& parent, const std::string& name) {
  win::UINT cp = win::GetACP();
  auto it = std::find_if(parent.children.begin(), parent.children.end(),
                         [&](const auto& c) { return win::AnsiEqualNoCase(c->name, name, cp); });
  if (it == parent.children.end()) return false;
  // Erasing the owning pointer destroys the whole sub-tree below the key.
  parent.children.erase(it);
  return true;
}

void SetKeyValue(win::RegistryKey& key, const std::string& name, win::DWORD type, std::string data) {
  // An existing value keeps its place in the list; only its type and data change.
  if (win::RegistryValue* v = key.value(name)) {
    v->type = type;
    v->data = std::move(data);
  } else {
    key.values.push_back(win::RegistryValue{name, type, std::move(data)});
  }
}

std::string KeyText(const win::RegistryValue* value) {
  if (!value || (value->type != win::REG_SZ && value->type != win::REG_EXPAND_SZ)) return {};
  // Data abc followed by a NUL gives abc; data with no NUL comes back whole.
  return value->data.substr(0, value->data.find('\0'));
}

}  // namespace devices
