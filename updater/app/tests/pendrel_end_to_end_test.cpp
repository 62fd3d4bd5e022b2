// Pendrel as a user runs it: simulated machines built with kl570, a virtual
// player, test firmware in Pendrel's folder, and the program on the
// terminal. The results are checked on the player itself (its images with
// fsck.fat and mtools, its versions through kl570 fw probe).
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>

#include "tools/kl570/tests/run_kl570.h"

namespace {

namespace fs = std::filesystem;

using kl570_test::CommandRun;
using kl570_test::JsonValues;
using kl570_test::ReadAll;
using kl570_test::ShellQuoted;

const char kSuccess[] = "The firmware download completed successfully.";
const char kFailure[] = "The firmware download failed.";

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

  std::string machine;
  fs::path root;
};

// A machine, the player's size, and the FAT type and cluster size its data
// drive gets (the system drives take 3.3 MiB of the player after the format).
struct FormatCase {
  const char* os;
  const char* size;
  const char* fatType;
  int sectorsPerCluster;
};

class PendrelOnWindows : public PendrelEndToEnd, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PendrelOnWindows, UnattendedFormatUpdatesThePlayer) {
  const FormatCase& c = GetParam();
  machineWithPlayer(c.os, "", c.size);
  CommandRun run = pendrel("/unattended /format /log 'C:\\pendrel.log'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(kSuccess), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("[Error]"), std::string::npos) << run.out;
  expectFormattedDataDrive(c.fatType, c.sectorsPerCluster);
  expectSystemDrivesWritten();
  expectVersions("001.001.000");
  std::string log = ReadAll(logFile());
  EXPECT_NE(log.find(": Firmware download started.\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(std::string(": ") + kSuccess + "\r\n"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Machines, PendrelOnWindows,
                         ::testing::Values(FormatCase{"xp", "64M", "FAT32   ", 1}, FormatCase{"98", "64M", "FAT32   ", 1},
                                           FormatCase{"xp", "16M", "FAT16   ", 1},
                                           FormatCase{"98", "600M", "FAT32   ", 8}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                           return std::string(info.param.os) + "_" + info.param.size;
                         });

// Without the format switch the layout suits the firmware, so only the
// system drives are written: the data drive keeps every byte, and the
// player's settings file goes, read-only or not.
class PendrelDownloadOnly : public PendrelEndToEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(PendrelDownloadOnly, KeepsTheDataDriveAndRemovesTheSettingsFile) {
  machineWithPlayer("xp");
  fs::path data = playerFolder() / "data";
  std::ofstream(data / "SONG.MP3", std::ios::binary) << "ID3 a song";
  std::ofstream(data / "SETTINGS.DAT", std::ios::binary) << "old settings";
  if (GetParam()) {
    const char readOnlyArchive[] = "0x21";
    ASSERT_EQ(::setxattr((data / "SETTINGS.DAT").c_str(), "user.DOSATTRIB", readOnlyArchive, 4, 0), 0);
  }
  std::string image = dataImage();
  std::string before = ReadAll(image);

  CommandRun run = pendrel("/unattended");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(kSuccess), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(data / "SETTINGS.DAT"));
  EXPECT_TRUE(fs::exists(data / "SONG.MP3"));
  EXPECT_TRUE(ReadAll(image) == before) << "the data drive image changed";
  expectSystemDrivesWritten();
  expectVersions("001.001.000");
}

INSTANTIATE_TEST_SUITE_P(ReadOnly, PendrelDownloadOnly, ::testing::Bool());

TEST_F(PendrelEndToEnd, RecoveryModePlayerGetsItsFirmwareComesBackAndIsUpdated) {
  machineWithPlayer("xp", "--mode recovery");
  CommandRun run = pendrel("/unattended");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("The player is in recovery mode. Sending the USB mass storage firmware to it..."),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(kSuccess), std::string::npos) << run.out;
  CommandRun show = kl570("vplayer show --json");
  EXPECT_EQ(JsonValues(show.out, "mode"), std::vector<std::string>{"msc"}) << show.out;
  expectVersions("001.001.000");
}

// The media table cannot be read: the -43 message (an Information box, none
// when no questions may be asked), then the question whether to format.
struct UnreadableCase {
  const char* args;
  const char* input;
  bool informationShown;
};

class PendrelUnreadableTable : public PendrelEndToEnd, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(PendrelUnreadableTable, FormatsWhenAgreed) {
  const UnreadableCase& c = GetParam();
  machineWithPlayer("xp");
  kl570Ok("vplayer set table-unreadable 1");
  CommandRun run = pendrel(c.args, c.input);
  EXPECT_EQ(run.status, 0) << run.out;
  const std::string information = "[Information] The player's media table could not be read.";
  EXPECT_EQ(run.out.find(information) != std::string::npos, c.informationShown) << run.out;
  EXPECT_EQ(run.out.find("[Option] The media layout") != std::string::npos, c.informationShown) << run.out;
  EXPECT_NE(run.out.find(kSuccess), std::string::npos) << run.out;
  expectFormattedDataDrive();
  expectSystemDrivesWritten();
  expectVersions("001.001.000");
}

INSTANTIATE_TEST_SUITE_P(Answers, PendrelUnreadableTable,
                         ::testing::Values(UnreadableCase{"/autostart /autoclose", "y\n", true},
                                           UnreadableCase{"/unattended", "", false}));

// What must end with the message of its code, in the log, and never with
// the success status.
struct FailureCase {
  const char* name;
  const char* setup;  // a kl570 command on the prepared machine, or ""
  const char* breakFile;  // a component file made unusable, or ""
  bool removeFile;        // else: its marker is overwritten
  const char* args;
  const char* input;
  const char* box;      // the kind of its box on the terminal
  const char* message;  // in the box and in the log
  bool finalStatusShown;
};

class PendrelFailure : public PendrelEndToEnd, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PendrelFailure, EndsWithTheMessageOfItsCode) {
  const FailureCase& c = GetParam();
  machineWithPlayer("xp");
  if (*c.setup) kl570Ok(c.setup);
  if (*c.breakFile) {
    fs::path file = firmwareFolder() / c.breakFile;
    if (c.removeFile) {
      fs::remove(file);
    } else {
      std::string bytes = ReadAll(file);
      std::size_t marker = bytes.find(std::string("\x1AKVRX", 5));
      ASSERT_NE(marker, std::string::npos);
      bytes[marker + 1] = 'X';
      std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
  }
  CommandRun run = pendrel(std::string(c.args) + " /log 'C:\\pendrel.log'", c.input);
  EXPECT_NE(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(std::string(c.box) + " " + c.message), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(kSuccess), std::string::npos) << run.out;
  if (c.finalStatusShown) {
    EXPECT_NE(run.out.find(kFailure), std::string::npos) << run.out;
  }
  std::string log = ReadAll(logFile());
  EXPECT_NE(log.find(c.message), std::string::npos) << log;
  EXPECT_EQ(log.find(kSuccess), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PendrelFailure,
    ::testing::Values(
        FailureCase{"MissingComponentFile", "", "kvrxsys.sb", true, "/unattended", "", "[Error]",
                    "The firmware file kvrxsys.sb could not be opened.", false},
        FailureCase{"ComponentFileWithoutMarker", "", "resource.bin", false, "/unattended", "", "[Error]",
                    "A firmware file has no image marker or could not be read.", false},
        FailureCase{"PlayerVanishesDuringTheWrite", "vplayer set vanish-after 60", "", false, "/unattended /format",
                    "", "[Error]", "System message: The device is not connected.", true},
        FailureCase{"VerifyMismatch", "vplayer set corrupt-readback 1", "", false, "/unattended", "", "[Error]",
                    "The firmware read back from the player differs from the file.", true},
        FailureCase{"UnreadableTableNotFormatted", "vplayer set table-unreadable 1", "", false,
                    "/autostart /autoclose", "n\n", "[Information]", "The player's media table could not be read.",
                    true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Start-up failures: each one message, then the program ends.
struct StartUpCase {
  const char* name;
  const char* machineChange;  // "from=>to" in machine.ini, or ""
  const char* args;
  const char* message;
  int status;
};

class PendrelStartUp : public PendrelEndToEnd, public ::testing::WithParamInterface<StartUpCase> {};

TEST_P(PendrelStartUp, ShowsItsMessageAndEnds) {
  const StartUpCase& c = GetParam();
  machineWithPlayer("xp");
  std::string change = c.machineChange;
  if (!change.empty()) {
    std::size_t arrow = change.find("=>");
    setMachineValue(change.substr(0, arrow), change.substr(arrow + 2));
  }
  std::string image = dataImage();
  std::string before = ReadAll(image);
  CommandRun run = pendrel(c.args);
  EXPECT_EQ(run.status, c.status) << run.out;
  EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(kSuccess), std::string::npos) << run.out;
  EXPECT_TRUE(ReadAll(image) == before);
  expectVersions("001.000.000");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PendrelStartUp,
    ::testing::Values(
        StartUpCase{"LogWithoutPath", "", "/unattended /log", "[Error] The log switch needs a file name after it.", 1},
        StartUpCase{"NoAdministrator", "Administrator=1=>Administrator=0", "/unattended",
                    "[Error] Administrator rights are required", 1},
        StartUpCase{"UnknownSwitch", "", "/unattended /formt",
                    "[Error] A parameter is not valid.\n/formt\n    Usage: Pendrel.exe [-autostart]", 2},
        StartUpCase{"Help", "", "/unattended /help",
                    "[Information] Usage: Pendrel.exe [-autostart] [-autoclose] [-noquestions] [-unattended] "
                    "[-format] [-log path | -log english path] [-help]",
                    0}),
    [](const ::testing::TestParamInfo<StartUpCase>& info) { return std::string(info.param.name); });

}  // namespace
