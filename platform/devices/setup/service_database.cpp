/*
 * Reads and writes service keys under the Services key of the local machine hive, and keeps which
 * services run in a text file. Every registry step goes through onServices, which opens one hive
 * access, finds or creates the Services key and hands it to a callback whose true or false becomes
 * the result. recordOf turns a key into a ServiceRecord and WriteService does the reverse, with
 * DWORDs as four little-endian bytes and strings ending in a NUL. The run state is a list of
 * names, read whole and rewritten whole on each change.
 */
#include "platform/devices/setup/service_database.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/devices/setup/registry_tree.h"
#include "platform/devices/setup/system_paths.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "platform/win/machine.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"

namespace devices {
namespace {

using win::RegistryKey;

std::optional<ServiceRecord> recordOf(const RegistryKey& key) {
  auto* k = const_cast<RegistryKey*>(&key);
  // Reads a REG_DWORD of exactly four bytes, lowest first: bytes 2C 01 00 00 give 300. Any other
  // type or size counts as absent.
  auto number = [&](const char* name) -> std::optional<win::DWORD> {
    const win::RegistryValue* v = k->value(name);
    if (!v || v->type != win::REG_DWORD || v->data.size() != 4) return std::nullopt;
    return static_cast<win::DWORD>(static_cast<unsigned char>(v->data[0]) |
                                   static_cast<unsigned char>(v->data[1]) << 8 |
                                   static_cast<unsigned char>(v->data[2]) << 16 |
                                   static_cast<win::DWORD>(static_cast<unsigned char>(v->data[3])) << 24);
  };
  std::optional<win::DWORD> type = number("Type");
  // A key without a usable Type is no service, which is how ListServices passes over other
  // sub-keys.
  if (!type) return std::nullopt;
  ServiceRecord r;
  r.name = key.name;
  r.type = *type;
  // A missing Start or ErrorControl falls back to 3 or 1.
  r.start = number("Start").value_or(win::DWORD{3});
  r.errorControl = number("ErrorControl").value_or(win::DWORD{1});
  if (const win::RegistryValue* v = k->value("ImagePath");
      v && (v->type == win::REG_SZ || v->type == win::REG_EXPAND_SZ))
    r.imagePath = KeyText(v);
  r.displayName = KeyText(k->value("DisplayName"));
  r.group = KeyText(k->value("Group"));
  r.objectName = KeyText(k->value("ObjectName"));
  r.markedForDeletion = number("DeleteFlag").value_or(0) != 0;
  return r;
}

// The inverse of the reader in recordOf: 300 becomes the bytes 2C 01 00 00.
std::string dword(win::DWORD v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v >> 16 & 0xFF),
                     static_cast<char>(v >> 24 & 0xFF)};
}

// Changes the key of one service in one access of the hive.
template <typename Work>
bool onServices(Work&& work) {
  // A callback that returns false becomes ERROR_FILE_NOT_FOUND, so onServices reports false;
  // MakeKey always gives a Services key, so its absence is never the reason.
  return win::HiveOf(win::HKEY_LOCAL_MACHINE)->access([&](RegistryKey& top, bool& changed) -> win::LONG {
    return work(*MakeKey(top, KeyPathNames(kServicesKey)), changed) ? win::ERROR_SUCCESS : win::ERROR_FILE_NOT_FOUND;
  }) == win::ERROR_SUCCESS;
}

std::string stateFile() { return win::CurrentMachine().runtimeFolder() + "/services.state"; }

// Names of the running services, in upper case.
std::map<std::string, std::string> runningServices() {
  std::map<std::string, std::string> running;
  std::ifstream in(stateFile(), std::ios::binary);
  std::string line;
  // Each name is keyed by its upper-case form and keeps its own spelling as the value; a missing
  // file reads as no service running.
  while (std::getline(in, line))
    if (!line.empty()) running[FoldedName(line)] = line;
  return running;
}

bool startsWithNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && win::AnsiEqualNoCase(s.substr(0, prefix.size()), prefix);
}

}  // namespace

std::optional<ServiceRecord> ReadService(const std::string& name) {
  std::optional<ServiceRecord> found;
  onServices([&](RegistryKey& services, bool&) {
    // A missing key leaves the result empty, as does a key that recordOf rejects.
    if (const RegistryKey* key = services.child(name)) found = recordOf(*key);
    return true;
  });
  return found;
}

std::vector<ServiceRecord> ListServices() {
  std::vector<ServiceRecord> list;
  onServices([&](RegistryKey& services, bool&) {
    for (const auto& key : services.children)
      if (auto r = recordOf(*key)) list.push_back(std::move(*r));
    return true;
  });
  return list;
}

bool WriteService(const ServiceRecord& s) {
  return onServices([&](RegistryKey& services, bool& changed) {
    RegistryKey& key = *MakeKey(services, {s.name});
    // Clearing first makes the key hold exactly this record, so an earlier DeleteFlag or stray
    // sub-keys do not outlive a rewrite.
    key.values.clear();
    key.children.clear();
    SetKeyValue(key, "Type", win::REG_DWORD, dword(s.type));
    SetKeyValue(key, "Start", win::REG_DWORD, dword(s.start));
    SetKeyValue(key, "ErrorControl", win::REG_DWORD, dword(s.errorControl));
    // Strings are stored with their closing NUL, which KeyText cuts off again on reading.
    if (s.imagePath) SetKeyValue(key, "ImagePath", win::REG_EXPAND_SZ, *s.imagePath + '\0');
    if (!s.displayName.empty()) SetKeyValue(key, "DisplayName", win::REG_SZ, s.displayName + '\0');
    if (!s.group.empty()) SetKeyValue(key, "Group", win::REG_SZ, s.group + '\0');
    if (!s.objectName.empty()) SetKeyValue(key, "ObjectName", win::REG_SZ, s.objectName + '\0');
    // A self-relative security descriptor with no owner, group or lists:
    // the system's default protection.
    static const char descriptor[20] = {1, 0, 0, static_cast<char>(0x80)};
    SetKeyValue(*MakeKey(key, {"Security"}), "Security", win::REG_BINARY, std::string(descriptor, sizeof descriptor));
    changed = true;
    return true;
  });
}

bool MarkServiceForDeletion(const std::string& name) {
  return onServices([&](RegistryKey& services, bool& changed) {
    RegistryKey* key = services.child(name);
    // With no key there is nothing to mark, and the call reports false.
    if (!key) return false;
    SetKeyValue(*key, "DeleteFlag", win::REG_DWORD, dword(1));
    changed = true;
    return true;
  });
}

bool RemoveService(const std::string& name) {
  // The run state is cleared first, so a removed service is never left listed as running, even
  // when its key was already gone.
  SetServiceRunning(name, false);
  return onServices([&](RegistryKey& services, bool& changed) {
    changed = RemoveSubKey(services, name);
    return changed;
  });
}

bool ServiceRunning(const std::string& name) { return runningServices().count(FoldedName(name)) != 0; }

void SetServiceRunning(const std::string& name, bool running) {
  auto states = runningServices();
  // Nothing is rewritten when the state already matches.
  if (running == (states.count(FoldedName(name)) != 0)) return;
  if (running)
    states[FoldedName(name)] = name;
  else
    states.erase(FoldedName(name));
  std::error_code ec;
  std::filesystem::create_directories(win::CurrentMachine().runtimeFolder(), ec);
  // The list goes to a temporary file named per process and is then renamed over the old one, so a
  // reader finds either the old list or the new one whole; errors from creating the folder and
  // from the rename are ignored.
  std::string temp = stateFile() + ".new." + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    for (const auto& [key, spelled] : states) out << spelled << "\n";
  }
  std::filesystem::rename(temp, stateFile(), ec);
}

std::string ServiceImageFile(const ServiceRecord& s) {
  std::string w = WindowsFolder();
  // Types 1 and 2 are taken as drivers, every other type as a program.
  bool driver = s.type == 1 || s.type == 2;
  if (!s.imagePath || s.imagePath->empty()) return driver ? w + "\\System32\\drivers\\" + s.name + ".sys" : "";
  std::string path = *s.imagePath;
  if (!driver) {
    // The first word of a command line, quoted or not.
    path = path.front() == '"' ? path.substr(1, path.find('"', 1) - 1) : path.substr(0, path.find(' '));
  }
  for (const char* root : {"\\SystemRoot\\", "%SystemRoot%\\"})
    if (startsWithNoCase(path, root)) return w + "\\" + path.substr(std::string(root).size());
  if (startsWithNoCase(path, "\\??\\")) return path.substr(4);
  if (path.size() > 1 && path[1] == ':') return path;
  // A path without a drive letter is taken as relative to the Windows folder:
  // System32\drivers\x.sys becomes W\System32\drivers\x.sys.
  return w + "\\" + path;
}

}  // namespace devices
