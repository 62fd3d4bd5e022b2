/*
 * Reads text values from the registry, and checks for and deletes keys, for the exports.
 * ReadTextValue reads straight into the caller's buffer and refuses a text that does not fit it.
 * ReadTextValueCut asks for the length first, reads the whole text into a string of its own and
 * cuts the copy to the caller's size. Both readers use a key the caller holds open; the other two
 * functions open and close their own.
 */
#include "driverinst/registry_values.h"

#include <string>

#include "driverinst/text_helpers.h"
#include "platform/win/registry.h"

namespace pellion {

bool ReadTextValue(win::HKEY key, const char* name, char* out, std::size_t limit) {
  win::DWORD type = 0, size = static_cast<win::DWORD>(limit);
  out[0] = 0;
  if (win::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<win::BYTE*>(out), &size) !=
          win::ERROR_SUCCESS ||
      (type != win::REG_SZ && type != win::REG_EXPAND_SZ)) {
    out[0] = 0;
    return false;
  }
  // A value stored without its terminator still ends inside the buffer.
  if (size == limit && out[limit - 1] != 0) {
    out[0] = 0;
    return false;
  }
  // With its terminator stored, a two-letter text gives size 3 and out[3] = 0; a text that fills
  // the buffer ends at limit - 1.
  out[size < limit ? size : limit - 1] = 0;
  return true;
}

bool ReadTextValueCut(win::HKEY key, const char* name, char* out, std::size_t size) {
  win::DWORD type = 0, length = 0;
  out[0] = 0;
  if (win::RegQueryValueExA(key, name, nullptr, &type, nullptr, &length) != win::ERROR_SUCCESS ||
      (type != win::REG_SZ && type != win::REG_EXPAND_SZ))
    return false;
  // One byte past the stored length, so a text stored without its terminator still ends in a zero.
  std::string whole(length + 1, '\0');
  if (win::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<win::BYTE*>(whole.data()), &length) !=
      win::ERROR_SUCCESS)
    return false;
  CopyCut(out, size, whole.c_str());
  return true;
}

bool KeyExists(win::HKEY root, const char* path) {
  win::HKEY key;
  if (win::RegOpenKeyExA(root, path, 0, win::KEY_READ, &key) != win::ERROR_SUCCESS) return false;
  win::RegCloseKey(key);
  return true;
}

void DeleteSubKeys(win::HKEY root, const char* parent, std::initializer_list<const char*> names) {
  win::HKEY key;
  if (win::RegOpenKeyExA(root, parent, 0, win::KEY_ALL_ACCESS, &key) != win::ERROR_SUCCESS) return;
  for (const char* name : names) win::RegDeleteKeyA(key, name);
  win::RegCloseKey(key);
}

}  // namespace pellion
