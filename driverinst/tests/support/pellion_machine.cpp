#include "driverinst/tests/support/pellion_machine.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "platform/devices/setup/base_system.h"
#include "platform/sim/machine_builder.h"
#include "platform/win/system.h"

namespace pellion_test {
namespace {

std::mutex& debugMutex() {
  static std::mutex m;
  return m;
}

void addRegistry(const std::string& folder, const char* hive, Snapshot& out) {
  std::ifstream in(folder + "/registry/" + hive + ".reg", std::ios::binary);
  std::string line, key;
  while (std::getline(in, line)) {
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      key = std::string(hive) + "\\" + line.substr(1, line.size() - 2);
      // The file leaves out keys that only hold other keys.
      for (std::size_t slash = key.find('\\'); slash != std::string::npos; slash = key.find('\\', slash + 1))
        out[key.substr(0, slash)];
      out[key];
    } else if (!key.empty() && !line.empty() && line.front() == '"') {
      out[key + " => " + line];
    }
  }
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
