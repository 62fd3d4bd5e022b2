/*
 * Writes, removes and checks the .mp3 association under HKEY_CLASSES_ROOT. Registering creates
 * each key in kRows and sets its default value from that row's function, and on a machine that is
 * not simulated it also installs a desktop entry. Unregistering removes that entry, clears the
 * default value of .mp3 and deletes the keys in kKeysToDelete in order. IsMp3Associated checks
 * whether .mp3 still names kMp3ProgId.
 */
#include "music/core/mp3_association.h"

#include <cstring>

#include "music/core/mp3_desktop_entry.h"
#include "platform/win/machine.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"

namespace virelo {
namespace {

// A key under HKEY_CLASSES_ROOT and the function that builds its default value from the program's
// path.
struct AssociationRow {
  const char* key;
  std::string (*data)(const std::string& programPath);
};

const AssociationRow kRows[] = {
    {".mp3", [](const std::string&) { return std::string(kMp3ProgId); }},
    {"Virelo.Mp3File\\DefaultIcon", [](const std::string& path) { return path + ",-128"; }},
    {"Virelo.Mp3File\\shell\\open\\command", Mp3OpenCommand},
    {"Virelo.Mp3File\\shell\\Play with Virelo\\command", Mp3OpenCommand},
};

// Child keys come before their parents, because RegDeleteKeyA removes only keys without subkeys.
// Deletion stops at the first key that fails, whether it is absent or not, and the result is then
// false.
const char* const kKeysToDelete[] = {
    "Virelo.Mp3File\\DefaultIcon",
    "Virelo.Mp3File\\shell\\open\\command",
    "Virelo.Mp3File\\shell\\open",
    "Virelo.Mp3File\\shell\\Play with Virelo\\command",
    "Virelo.Mp3File\\shell\\Play with Virelo",
    "Virelo.Mp3File\\shell",
    "Virelo.Mp3File",
    "Applications\\Virelo.exe\\shell\\open\\command",
    "Applications\\Virelo.exe\\shell\\open",
    "Applications\\Virelo.exe\\shell\\Play with Virelo\\command",
    "Applications\\Virelo.exe\\shell\\Play with Virelo",
    "Applications\\Virelo.exe\\shell",
    "Applications\\Virelo.exe",
};

}  // namespace

// For C:\P\a.exe this gives "C:\P\a.exe" /open "%L", and the shell puts the file's long path in
// place of %L.
std::string Mp3OpenCommand(const std::string& programPath) { return "\"" + programPath + "\" /open \"%L\""; }

bool RegisterMp3Association(const std::string& programPath) {
  for (const AssociationRow& row : kRows) {
    win::HKEY key = nullptr;
    if (win::RegCreateKeyExA(win::HKEY_CLASSES_ROOT, row.key, 0, nullptr, win::REG_OPTION_NON_VOLATILE,
                             win::KEY_WRITE, nullptr, &key, nullptr) != win::ERROR_SUCCESS)
      return false;
    // The size passed includes the terminating NUL that a REG_SZ value carries.
    std::string data = row.data(programPath);
    // A failed write is not reported; only a key that cannot be made stops.
    win::RegSetValueExA(key, nullptr, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(data.c_str()),
                        static_cast<win::DWORD>(data.size() + 1));
    win::RegCloseKey(key);
  }
  // A Linux desktop opens files through desktop entries, not the registry.
  if (!win::CurrentMachine().simulated()) InstallMp3DesktopEntry(win::HostPathOf(programPath));
  return true;
}

bool UnregisterMp3Association() {
  // The desktop entry is removed first, whatever happens to the registry keys.
  if (!win::CurrentMachine().simulated()) RemoveMp3DesktopEntry();
  win::HKEY key = nullptr;
  // The .mp3 key itself stays; only its default value is deleted.
  if (win::RegOpenKeyExA(win::HKEY_CLASSES_ROOT, ".mp3", 0, win::KEY_SET_VALUE, &key) == win::ERROR_SUCCESS) {
    win::RegDeleteValueA(key, nullptr);
    win::RegCloseKey(key);
  }
  for (const char* name : kKeysToDelete)
    if (win::RegDeleteKeyA(win::HKEY_CLASSES_ROOT, name) != win::ERROR_SUCCESS) return false;
  return true;
}

bool IsMp3Associated() {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyExA(win::HKEY_CLASSES_ROOT, ".mp3", 0, win::KEY_QUERY_VALUE, &key) != win::ERROR_SUCCESS)
    return false;
  char data[64] = {};
  win::DWORD size = sizeof data - 1;  // room for a NUL the stored text may lack
  win::DWORD type = win::REG_NONE;
  win::LONG rc = win::RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<win::BYTE*>(data), &size);
  win::RegCloseKey(key);
  // The zero-filled buffer and the byte held back in size mean strcmp always finds a terminator. A
  // value too long for the buffer fails the query and counts as not associated.
  return rc == win::ERROR_SUCCESS && type == win::REG_SZ && std::strcmp(data, kMp3ProgId) == 0;
}

}  // namespace virelo
