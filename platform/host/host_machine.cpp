#include "platform/host/host_machine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/host/host_locale.h"

namespace host {
namespace {

std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

std::string homeFolder() { return envOr("HOME", "/tmp"); }

// The language and code page the user's locale asks for.
void applyLocale(win::MachineSettings& s) {
  WindowsLocale locale = WindowsLocaleOfEnvironment();
  s.systemLangId = s.userLangId = locale.langId;
  s.codePage = locale.codePage;
}

}  // namespace

HostMachine::HostMachine() {
  sim::MachineDescription base;
  applyLocale(base.settings);
  base.settings.administrator = ::geteuid() == 0;
  base.drives.push_back(win::DriveMapping{'Z', "/", win::DRIVE_FIXED, std::nullopt});
  std::string configFolder = envOr("XDG_CONFIG_HOME", homeFolder() + "/.config") + "/kl570";
  description_ = sim::ReadMachineIni(configFolder + "/machine.ini", configFolder, base);
}

std::string HostMachine::registryFolder() const {
  return envOr("XDG_DATA_HOME", homeFolder() + "/.local/share") + "/kl570/registry";
}

std::string HostMachine::runtimeFolder() const {
  return envOr("XDG_RUNTIME_DIR", "/tmp/kl570-" + std::to_string(::getuid())) + "/kl570";
}

}  // namespace host
