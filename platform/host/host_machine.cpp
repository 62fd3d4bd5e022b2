/*
 * Builds the host machine's description once, at construction. It sets the data folder, C: and Z:,
 * the locale and administrator flag, and the kit's programs, then reads machine.ini over that
 * base. Drive letters are computed on the first drives() call and again whenever the mount table
 * descriptor or the block device watcher reports news. Both checks run under the mutex, because
 * they consume the news they report.
 */
#include "platform/host/host_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/host/block_device_events.h"
#include "platform/host/host_drive_letters.h"
#include "platform/host/host_locale.h"

namespace host {
namespace {

std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

// Without HOME, /tmp stands in for it.
std::string homeFolder() { return envOr("HOME", "/tmp"); }

// The language and code page the user's locale asks for.
void applyLocale(win::MachineSettings& s) {
  WindowsLocale locale = WindowsLocaleOfEnvironment();
  s.systemLangId = s.userLangId = locale.langId;
  s.codePage = locale.codePage;
}

}  // namespace

HostMachine::HostMachine() {
  std::optional<Kit> kit = RunningKit();
  // The kit's Data= when it is given, else $XDG_DATA_HOME/kl570, which defaults to
  // ~/.local/share/kl570.
  dataFolder_ = kit && !kit->dataFolder.empty()
                    ? kit->dataFolder
                    : envOr("XDG_DATA_HOME", homeFolder() + "/.local/share") + "/kl570";
  std::string driveC = dataFolder_ + "/drive_c";
  std::error_code ec;
  // A failure to create it is ignored here.
  std::filesystem::create_directories(driveC, ec);
  sim::MachineDescription base;
  applyLocale(base.settings);
  // Only a process running as root counts as administrator.
  base.settings.administrator = ::geteuid() == 0;
  base.drives.push_back(win::DriveMapping{'C', driveC, win::DRIVE_FIXED, std::nullopt});
  base.drives.push_back(win::DriveMapping{'Z', "/", win::DRIVE_FIXED, std::nullopt});
  if (kit) {
    PrepareProgramFolders(*kit, driveC);
    base.programs = KitProgramEntries(*kit);
  }
  std::string configFolder = envOr("XDG_CONFIG_HOME", homeFolder() + "/.config") + "/kl570";
  description_ = sim::ReadMachineIni(configFolder + "/machine.ini", configFolder, base);
  // If this fails, the descriptor stays at -1 and only block device events count as news.
  mountInfoFd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  blockDevices_ = WatchBlockDevices();
}

HostMachine::~HostMachine() {
  if (mountInfoFd_ >= 0) ::close(mountInfoFd_);
}

bool HostMachine::devicesChanged() const {
  bool changed = false;
  if (mountInfoFd_ >= 0) {
    // The kernel marks the mount table's descriptor when a mount comes or
    // goes; reading it through clears the mark.
    pollfd p{mountInfoFd_, POLLPRI, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR))) {
      changed = true;
      char buffer[4096];
      ::lseek(mountInfoFd_, 0, SEEK_SET);
      while (::read(mountInfoFd_, buffer, sizeof buffer) > 0) {
      }
    }
  }
  // Every event waiting is taken, whatever the mount table said.
  if (blockDevices_->take().changed) changed = true;
  return changed;
}

std::vector<win::DriveMapping> HostMachine::drives() const {
  std::lock_guard lock(mutex_);
  // devicesChanged runs even on the first call, so news from before the first scan is consumed and
  // not reported again.
  if (devicesChanged() || !drives_) {
    RegistryLetterMemory memory;
    // Each scan reads the remembered letters afresh and may remember letters for new volumes.
    drives_ = AssignDriveLetters(ScanHostVolumes(HostScsiSources{}), description_.drives, memory);
  }
  return *drives_;
}

std::string HostMachine::registryFolder() const { return dataFolder_ + "/registry"; }

std::string HostMachine::runtimeFolder() const {
  // Without XDG_RUNTIME_DIR, a per-user folder under /tmp is used; uid 1000 gives
  // /tmp/kl570-1000/kl570.
  return envOr("XDG_RUNTIME_DIR", "/tmp/kl570-" + std::to_string(::getuid())) + "/kl570";
}

}  // namespace host
