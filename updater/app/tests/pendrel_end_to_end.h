// What Pendrel's end-to-end tests share: a simulated machine built with
// kl570, a virtual player, test firmware in Pendrel's folder, the program
// run on the terminal as a user runs it, and the checks on the player
// itself (its images with fsck.fat and mtools, its versions through kl570
// fw probe).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tools/kl570/tests/run_kl570.h"

namespace pendrel_test {

namespace fs = std::filesystem;

using kl570_test::CommandRun;
using kl570_test::JsonValues;
using kl570_test::ReadAll;
using kl570_test::ShellQuoted;

inline const char kSuccess[] = "The firmware download completed successfully.";
inline const char kFailure[] = "The firmware download failed.";

class PendrelEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pendrel-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  CommandRun kl570(const std::string& args) {
    return kl570_test::Run(std::string(KL570_TOOL) + " --machine " + ShellQuoted(machine) + " " + args);
  }
  void kl570Ok(const std::string& args) {
    CommandRun r = kl570(args);
    ASSERT_EQ(r.status, 0) << args << "\n" << r.out;
  }

  // A machine of that Windows, running twenty times faster than the clock,
  // with a player (64 MiB unless said) at firmware 1.0.0 and firmware 1.1.0
  // in Pendrel's folder.
  void machineWithPlayer(const std::string& os, const std::string& playerArgs = "", const std::string& size = "64M") {
    machine = (root / os).string();
    CommandRun init = kl570_test::Run(std::string(KL570_TOOL) + " machine init " + ShellQuoted(machine) + " --os " + os);
    ASSERT_EQ(init.status, 0) << init.out;
    setMachineValue("TimeScale=1", "TimeScale=0.05");
    kl570Ok("vplayer add --size " + size + " --firmware 1.0.0 " + playerArgs);
    kl570Ok("fw make-components " + ShellQuoted(firmwareFolder().string()) + " --product 1.1.0 --component 1.1.0");
  }
  void setMachineValue(const std::string& from, const std::string& to) {
    fs::path ini = fs::path(machine) / "machine.ini";
    std::string text = ReadAll(ini);
    std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
  }
  fs::path firmwareFolder() const { return fs::path(machine) / "drives/C/Program Files/Pendrel"; }
  fs::path playerFolder() const { return fs::path(machine) / "devices/player0"; }
  fs::path logFile() const { return fs::path(machine) / "drives/C/pendrel.log"; }

  // The program with its arguments, `input` on its standard input.
  CommandRun pendrel(const std::string& args, const std::string& input = "") {
    fs::path in = root / "input.txt";
    std::ofstream(in, std::ios::binary | std::ios::trunc) << input;
    return kl570_test::Run("KL570_MACHINE=" + ShellQuoted(machine) + " " + PENDREL_PROGRAM + " " + args + " < " +
                           ShellQuoted(in.string()));
  }

  // The host file of the player's data drive (type 0), from vplayer show.
  std::string dataImage() {
    CommandRun show = kl570("vplayer show --json");
    std::vector<std::string> types = JsonValues(show.out, "type"), files = JsonValues(show.out, "file");
    for (std::size_t i = 0; i < types.size() && i < files.size(); ++i)
      if (types[i] == "0") return files[i];
    ADD_FAILURE() << "no data drive in\n" << show.out;
    return {};
  }
  std::string probe() {
    CommandRun p = kl570("fw probe --json --firmware " + ShellQuoted(firmwareFolder().string()));
    EXPECT_EQ(p.status, 0) << p.out;
    return p.out;
  }
  void expectVersions(const std::string& expected) {
    std::string p = probe();
    std::vector<std::string> current = JsonValues(p, "currentVersion");
    ASSERT_EQ(current.size(), 1u) << p;
    EXPECT_EQ(current[0], expected);
    std::vector<std::string> components = JsonValues(p, "current");
    ASSERT_EQ(components.size(), 4u) << p;
    for (const std::string& v : components) EXPECT_EQ(v, expected) << p;
  }
  // Each system drive holds the image of its component file, then 0xFF to
  // the end of its allocation.
  void expectSystemDrivesWritten() {
    CommandRun show = kl570("vplayer show --json");
    std::vector<std::string> types = JsonValues(show.out, "type"), tags = JsonValues(show.out, "tag"),
                             files = JsonValues(show.out, "file");
    ASSERT_EQ(types.size(), 5u) << show.out;
    ASSERT_EQ(tags.size(), 5u) << show.out;
    ASSERT_EQ(files.size(), 5u) << show.out;
    const std::pair<const char*, const char*> componentOfTag[] = {
        {"80", "bootmanager.sb"}, {"1", "usbmsc.sb"}, {"0", "kvrxsys.sb"}, {"2", "resource.bin"}};
    int written = 0;
    for (std::size_t i = 0; i < types.size(); ++i) {
      if (types[i] != "1") continue;
      for (const auto& [tag, component] : componentOfTag) {
        if (tags[i] != tag) continue;
        std::string file = ReadAll(firmwareFolder() / component);
        std::size_t marker = file.find(std::string("\x1AKVRX", 5));
        ASSERT_NE(marker, std::string::npos) << component;
        std::string image = file.substr(marker + 5), drive = ReadAll(files[i]);
        ASSERT_GE(drive.size(), image.size()) << component;
        EXPECT_TRUE(drive.compare(0, image.size(), image) == 0) << component;
        EXPECT_EQ(drive.find_first_not_of('\xFF', image.size()), std::string::npos) << component;
        ++written;
      }
    }
    EXPECT_EQ(written, 4) << show.out;
  }

  // The data drive holds a partition table and one FAT volume: the volume
  // is checked on its own (fsck.fat takes no offset), its label with mtools,
  // its FAT type and cluster size in its boot sector.
  void expectFormattedDataDrive(const std::string& fatType = "FAT32   ", int sectorsPerCluster = 1) {
    std::string image = ReadAll(dataImage());
    ASSERT_GE(image.size(), 512u);
    ASSERT_EQ(image.substr(510, 2), "\x55\xAA");
    auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(image[i])); };
    std::uint32_t first = byte(0x1C6) | byte(0x1C7) << 8 | byte(0x1C8) << 16 | byte(0x1C9) << 24;
    ASSERT_LT(std::uint64_t{first} * 512, image.size());
    fs::path volume = root / "volume.img";
    std::ofstream(volume, std::ios::binary | std::ios::trunc) << image.substr(std::size_t{first} * 512);
    const std::size_t boot = std::size_t{first} * 512;
    EXPECT_EQ(image.substr(boot + (fatType == "FAT32   " ? 82 : 54), 8), fatType);
    EXPECT_EQ(byte(boot + 13), static_cast<std::uint32_t>(sectorsPerCluster));
    CommandRun fsck = kl570_test::Run("fsck.fat -n " + ShellQuoted(volume.string()));
    EXPECT_EQ(fsck.status, 0) << fsck.out;
    CommandRun label = kl570_test::Run("mdir -i " + ShellQuoted(volume.string()) + " ::");
    EXPECT_NE(label.out.find("Volume in drive : is KL570"), std::string::npos) << label.out;
  }

  // Every file of the player (its drive images, its description, the files
  // of its data drive) with a hash of its bytes.
  std::map<std::string, std::size_t> playerFiles() {
    std::map<std::string, std::size_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(playerFolder()))
      if (entry.is_regular_file())
        files[fs::relative(entry.path(), playerFolder()).string()] = std::hash<std::string>{}(ReadAll(entry.path()));
    return files;
  }
  // The flash the player reports and shares out when it is re-partitioned.
  void setPlayerCapacity(std::uint64_t bytes) {
    fs::path ini = playerFolder() / "device.ini";
    std::string text = ReadAll(ini);
    std::size_t at = text.find("\nCapacity=");
    ASSERT_NE(at, std::string::npos);
    std::size_t end = text.find('\n', at + 1);
    text.replace(at, end - at, "\nCapacity=" + std::to_string(bytes));
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
  }

  std::string machine;
  fs::path root;
};

}  // namespace pendrel_test
