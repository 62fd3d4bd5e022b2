/*
 * Opens the CD module once per session and finds a ready disc in it. The constructor selects the
 * machine and, on a 9x platform, sets up the ASPI devices. loaded() caches the result of the first
 * init, and findDisc() calls it, picks the drive, checks that the drive is ready, reads the table
 * of contents and builds the disc record that cd() and disc() hand out. Each failure prints its
 * message through Fail or Usage and comes back as false. Two helpers shared by the cd commands
 * live here as well: choosing the freedb server and formatting mm:ss.
 */
#include "tools/kl570/cd_session.h"

#include <cstdio>
#include <cstdlib>

#include "music/cd/cd_result_codes.h"
#include "platform/devices/system_aspi_devices.h"
#include "platform/win/machine.h"
#include "tools/kl570/commands.h"

namespace kl570 {

// The machine is selected first, because the platform check below reads the current machine's
// settings.
CdSession::CdSession(const CommandLine& call) : call_(call) {
  SelectMachineOf(call);
  win::SetProgramIdentity("Virelo");
  // A 9x machine brings its own ASPI manager in the system folder.
  if (win::CurrentMachine().settings().platformId == win::VER_PLATFORM_WIN32_WINDOWS) devices::SetUpAspiDevices();
}

bool CdSession::loaded() {
  // -1 means init has not been tried yet. The first result, success or failure, is kept, so a
  // failed init is never retried.
  if (loadResult_ < 0) loadResult_ = cd_.initCd();
  switch (loadResult_) {
    case virelo::kCdOk: return true;
    case virelo::kCdNoDrives: Fail("no CD drive found"); return false;
    case virelo::kCdAspiError: Fail("the ASPI manager reports an error"); return false;
    // Any other code, including one that is not listed, is reported as no ASPI manager being
    // loaded.
    default: Fail("no ASPI manager could be loaded (kl570 machine init installs Scalink)"); return false;
  }
}

std::string CdSession::NameOf(const virelo::CdDrive& drive) {
  std::string name = drive.name;
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

bool CdSession::findDisc() {
  if (!loaded()) return false;
  // --drive must be a whole decimal index that setActiveDrive accepts; an empty value or "1x" is
  // refused.
  if (auto wanted = call_.value("drive")) {
    char* end = nullptr;
    long index = std::strtol(wanted->c_str(), &end, 10);
    if (wanted->empty() || *end || cd_.setActiveDrive(static_cast<int>(index)) != virelo::kCdOk)
      return Fail("there is no CD drive " + *wanted), false;
  } else {
    // Without --drive, the drives are tried in order and the first ready one stays active. If none
    // is ready, the last one tried stays active and the check below reports its state. With zero
    // drives, no drive is selected.
    for (int i = 0; i < cd_.driveCount(); ++i) {
      cd_.setActiveDrive(i);
      if (cd_.unitReady() == virelo::kUnitReady) break;
    }
  }
  switch (cd_.unitReady()) {
    case virelo::kUnitReady: break;
    case virelo::kUnitTrayOpen: return Fail("the tray is open"), false;
    case virelo::kUnitNoDisc: return Fail("there is no disc in the drive"), false;
    default: return Fail("the drive is not ready"), false;
  }
  if (cd_.readToc() != virelo::kCdOk) return Fail("the table of contents cannot be read"), false;
  disc_ = virelo::BuildCdDisc(cd_.toc());
  // A table of contents that reads successfully can still give no tracks.
  if (!virelo::DiscHasTracks(disc_)) return Fail("the disc has no tracks"), false;
  return true;
}

bool ServerOfCall(const CommandLine& call, virelo::CddbServer& server) {
  // The installation's server is the default, and --server replaces it only when it parses.
  server = virelo::CddbServerOfInstallation();
  if (auto address = call.value("server"))
    if (!virelo::ParseServerAddress(*address, server)) return Usage("--server takes HOST or HOST:PORT"), false;
  return true;
}

std::string MinutesSeconds(std::int64_t ms) {
  char text[32];
  // Whole minutes, then the seconds within the minute, with fractions dropped: 125400 ms gives
  // "2:05". Minutes are not capped, so 3600000 ms gives "60:00".
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(ms / 60000), static_cast<long long>(ms / 1000 % 60));
  return text;
}

}  // namespace kl570
