/*
 * Builds a simulated test machine for the CD module. It starts a temporary machine with XP or 98
 * settings, registers the Virelo program and installs module files that name built shared
 * libraries. It then makes a disc folder, mounts it as virtual drive F:, and sets up the ASPI
 * manager that the chosen Manager asks for. knob edits the drive description through the drive's
 * update call, and trackAudio reads a made track's samples back. The destructor clears the program
 * identity that the constructor set.
 */
#include "music/cd/tests/support/cd_machine.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/devices/cdrom/cd_drive_setup.h"
#include "platform/devices/cdrom/disc_description.h"
#include "platform/devices/system_aspi_devices.h"
#include "platform/sim/machine_builder.h"
#include "platform/win/machine.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"

namespace cdtest {

// The module file is one CRLF-ended line, "KL570-MODULE" and then the shared object. ASSERT_NE
// returns only from this function, so a failed open marks the test failed but does not stop the
// caller.
void InstallModuleAt(const std::string& windowsPath, const std::string& sharedObject) {
  std::string host = win::HostPathOf(windowsPath);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::FILE* f = std::fopen(host.c_str(), "wb");
  ASSERT_NE(f, nullptr) << host;
  std::fprintf(f, "KL570-MODULE %s\r\n", sharedObject.c_str());
  std::fclose(f);
}

CdMachine::CdMachine(Manager manager, std::vector<double> seconds, bool dataTrack) {
  sim::MachineSpec spec;
  // Xp and None get the XP settings. NinetyEight and SystemAspi98 get the 98 settings.
  spec.settings = *sim::SettingsForOs(manager == Manager::Xp || manager == Manager::None ? "xp" : "98");
  // Machine time runs at a scale of 1/50, which the fixture server's waits also assume.
  spec.settings.timeScale = 0.02;
  spec.programs.push_back({"Virelo", kVireloFolder + "Virelo.exe", ""});
  machine_ = std::make_unique<kltest::TempMachine>(spec);
  // The destructor resets this identity to empty, so only one CdMachine should be alive at a time.
  win::SetProgramIdentity("Virelo");
  InstallModuleAt(kVireloFolder + "mp3enc.dll", MP3ENC_SO);
  discFolder_ = machine_->folder() + "/disc";
  std::string error;
  // A failed disc or drive is reported as a std::runtime_error that carries the message the call
  // gave back.
  auto disc = devices::MakeDisc(discFolder_, seconds, dataTrack, &error);
  if (!disc) throw std::runtime_error(error);
  auto folder = devices::AddVirtualCdDrive(*disc, 'F', &error);
  if (!folder) throw std::runtime_error(error);
  drive_ = devices::VirtualCdDrive::At(*folder);
  char system[260];
  unsigned n = win::GetSystemDirectoryA(system, sizeof system);
  switch (manager) {
    case Manager::Xp: {
      InstallModuleAt("C:\\Program Files\\Common Files\\Lumea\\Scalink.dll", SCALINK_SO);
      win::HKEY key = nullptr;
      win::RegCreateKeyExA(win::HKEY_LOCAL_MACHINE, "Software\\Lumea\\Shared", 0, nullptr, 0, win::KEY_ALL_ACCESS,
                           nullptr, &key, nullptr);
      const char folderText[] = "C:\\Program Files\\Common Files\\Lumea";
      // sizeof counts the terminating NUL, so the REG_SZ value is stored with its terminator.
      win::RegSetValueExA(key, "PyxaAPI", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(folderText),
                          sizeof folderText);
      win::RegCloseKey(key);
      break;
    }
    case Manager::NinetyEight:
      devices::SetUpAspiDevices();
      // The same Scalink library is installed under the name cd98.dll in the system folder. n is
      // the folder's length as GetSystemDirectoryA returned it.
      InstallModuleAt(std::string(system, n) + "\\cd98.dll", SCALINK_SO);
      break;
    case Manager::SystemAspi98: devices::SetUpAspiDevices(); break;
    case Manager::None: break;
  }
}

CdMachine::~CdMachine() { win::SetProgramIdentity(""); }

void CdMachine::knob(const std::string& name, const std::string& value) {
  std::string error;
  // An ASSERT inside the lambda returns only from the lambda. The outer ASSERT_TRUE checks whether
  // update itself succeeded.
  ASSERT_TRUE(drive_->update([&](devices::CdDriveDescription& d) {
    ASSERT_TRUE(devices::SetCdKnob(d.knobs, name, value, &error)) << error;
  }));
}

std::vector<std::uint8_t> CdMachine::trackAudio(int track) const {
  char name[32];
  // Track 3 gives "/track03.wav".
  std::snprintf(name, sizeof name, "/track%02d.wav", track);
  SF_INFO info{};
  SNDFILE* f = sf_open((discFolder_ + name).c_str(), SFM_READ, &info);
  // A track file that is missing or unreadable gives an empty vector.
  if (!f) return {};
  // Two channels are assumed. For example, 100 frames give 200 shorts, which become 400 bytes in
  // host byte order after the memcpy.
  std::vector<short> s(static_cast<std::size_t>(info.frames) * 2);
  sf_readf_short(f, s.data(), info.frames);
  sf_close(f);
  std::vector<std::uint8_t> out(s.size() * 2);
  std::memcpy(out.data(), s.data(), out.size());
  return out;
}

}  // namespace cdtest
