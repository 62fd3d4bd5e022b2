/*
 * Sets up a simulated Windows machine for tests and records what it changes. The constructor
 * builds the machine from an OS name, installs the base system and sends every debugger text into
 * debug_, which takeDebugOutput hands out and empties under one process-wide mutex. TakeSnapshot
 * flattens the HKLM, HKCU and HKCR hive files and every file and folder of C: into one sorted map.
 * Difference then compares two such maps, one line per entry.
 */
#include "driverinst/tests/support/pellion_machine.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "platform/devices/setup/base_system.h"
#include "platform/sim/machine_builder.h"
#include "platform/win/codepage.h"
#include "platform/win/registry_file.h"
#include "platform/win/system.h"

namespace pellion_test {
namespace {

// Function-local static, so every PellionMachine and the debug sink share this one lock.
std::mutex& debugMutex() {
  static std::mutex m;
  return m;
}

// Every key of a hive, and every value as "name"=type:hex, read through the
// registry's own file reader.
void addKey(const win::RegistryKey& key, const std::string& path, Snapshot& out) {
  // A key with no values still appears, with an empty string as its map value.
  out[path];
  static const char digits[] = "0123456789abcdef";
  for (const win::RegistryValue& v : key.values) {
    std::string hex;
    for (unsigned char c : v.data) hex += std::string{digits[c >> 4], digits[c & 15]};
    // The value's data is part of the map key itself, so a changed value shows in Difference as
    // one removed line and one added line, not as a changed one.
    out[path + " => \"" + v.name + "\"=" + std::to_string(v.type) + ":" + hex];
  }
  for (const auto& child : key.children) addKey(*child, path + "\\" + child->name, out);
}

void addRegistry(const std::string& folder, const char* hive, Snapshot& out) {
  static const std::map<std::string, std::string> rootNames = {
      {"HKCR", "HKEY_CLASSES_ROOT"}, {"HKCU", "HKEY_CURRENT_USER"}, {"HKLM", "HKEY_LOCAL_MACHINE"}};
  std::ifstream in(folder + "/registry/" + hive + ".reg", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  win::RegistryKey root;
  win::ReadRegistryFile(text.str(), rootNames.at(hive), win::GetACP(), root);
  for (const auto& child : root.children) addKey(*child, std::string(hive) + "\\" + child->name, out);
}

}  // namespace

sim::MachineSpec SpecFor(const char* os) {
  sim::MachineSpec spec;
  auto settings = sim::SettingsForOs(os);
  if (!settings) throw std::runtime_error(std::string("no such system ") + os);
  spec.settings = *settings;
  return spec;
}

PellionMachine::PellionMachine(const char* os) : machine_(SpecFor(os)) {
  std::string error;
  if (!devices::InstallBaseSystem(&error)) throw std::runtime_error(error);
  win::SetDebugOutputSink([this](const std::string& text) {
    std::lock_guard lock(debugMutex());
    debug_ += text;
  });
}

// Clears the sink so the lambda holding this is not called after the object is gone.
PellionMachine::~PellionMachine() { win::SetDebugOutputSink(nullptr); }

std::string PellionMachine::takeDebugOutput() {
  std::lock_guard lock(debugMutex());
  return std::exchange(debug_, {});
}

Snapshot TakeSnapshot(const kltest::TempMachine& machine) {
  Snapshot s;
  for (const char* hive : {"HKLM", "HKCU", "HKCR"}) addRegistry(machine.folder(), hive, s);
  std::filesystem::path c = machine.hostPath("C:\\");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(c)) {
    std::string path = "C:\\" + std::filesystem::relative(entry.path(), c).string();
    for (char& ch : path)
      if (ch == '/') ch = '\\';
    if (entry.is_directory()) {
      s[path];
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    s[path] = bytes.str();
  }
  return s;
}

std::string Difference(const Snapshot& before, const Snapshot& after) {
  std::string lines;
  // Removed and changed entries come first, in map order, then added ones; each line starts with
  // "- ", "~ " or "+ " followed by the entry's name.
  for (const auto& [what, value] : before) {
    auto it = after.find(what);
    if (it == after.end())
      lines += "- " + what + "\n";
    else if (it->second != value)
      lines += "~ " + what + "\n";
  }
  for (const auto& [what, value] : after)
    if (!before.count(what)) lines += "+ " + what + "\n";
  return lines;
}

}  // namespace pellion_test
