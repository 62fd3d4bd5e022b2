// A simulated machine with one virtual player in mass-storage mode, the
// four firmware component files in C:\fw (the current folder), and the
// updater's objects, for tests of the device and its update sequences.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/devices/player/player_description.h"
#include "platform/devices/player/player_setup.h"
#include "platform/devices/system_aspi_devices.h"
#include "platform/devices/player/virtual_player.h"
#include "platform/testing/temp_machine.h"
#include "platform/win/paths.h"
#include "tools/kl570/fw_components.h"
#include "updater/device/tests/updater_kit.h"

namespace pendrel::test {

inline sim::MachineSpec SimulatedOs(const char* os) {
  sim::MachineSpec spec;
  spec.settings = *sim::SettingsForOs(os);
  spec.settings.timeScale = 0.01;
  return spec;
}

inline std::string HostFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MscPlayerKit {
 public:
  explicit MscPlayerKit(const char* os, std::uint64_t flashBytes = devices::kDefaultPlayerBytes)
      : machine(SimulatedOs(os)) {
    devices::PlayerOptions options;
    options.size = flashBytes;
    std::string error;
    auto added = devices::AddVirtualPlayer(options, &error);
    if (!added) ADD_FAILURE() << error;
    folder = added.value_or("");
    if (std::string(os) == "95" || std::string(os) == "98" || std::string(os) == "me") devices::SetUpAspiDevices();
    writeComponents({1, 2, 3}, {4, 5, 6});
    win::SetCurrentDirectoryA("C:\\fw");
  }

  // The four component files with these versions.
  void writeComponents(kl570::FirmwareVersion product, kl570::FirmwareVersion component) {
    const auto& files = kl570::FirmwareComponents();
    for (std::size_t i = 0; i < files.size(); ++i)
      machine.writeFile("C:\\fw\\" + files[i].fileName, kl570::ComponentFileBytes(files[i], i, product, component));
  }
  // The image part of component record k (1 to 4) as written to C:\fw.
  std::string imageOf(std::size_t record) const {
    std::string file = machine.readFile("C:\\fw\\" + kl570::FirmwareComponents()[record - 1].fileName);
    std::size_t marker = file.find("\x1AKVRX");
    return marker == std::string::npos ? file : file.substr(marker + 5);
  }
  void writeFile(const std::string& windowsPath, const std::string& bytes) { machine.writeFile(windowsPath, bytes); }

  devices::PlayerDescription description() const { return devices::VirtualPlayer::At(folder)->description(); }
  // The host file of the first drive with this type and tag (any tag for the data drive).
  std::string imagePath(std::uint8_t type, std::uint8_t tag = 0) const {
    for (const devices::LogicalDrive& d : description().drives)
      if (d.type == type && (type == devices::kDataDriveType || d.tag == tag)) return folder + "/" + d.file;
    return "";
  }
  std::string dataImagePath() const { return imagePath(devices::kDataDriveType); }

  // Sets a fault knob as `kl570 vplayer set` does.
  void knob(const std::string& name, const std::string& value) {
    std::string error;
    bool ok = devices::VirtualPlayer::At(folder)->update([&](devices::PlayerDescription& d) {
      if (name == "vanished")
        d.vanished = value == "1";
      else
        EXPECT_TRUE(devices::SetKnob(d.knobs, name, value, &error)) << error;
    });
    EXPECT_TRUE(ok);
  }

  kltest::TempMachine machine;
  std::string folder;
  UpdaterKit kit;
};

}  // namespace pendrel::test
