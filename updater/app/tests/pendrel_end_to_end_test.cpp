// Pendrel as a user runs it: updates on each Windows, with and without
// formatting, from recovery mode, and the failures that end with their
// message.
#include <sys/xattr.h>

#include "updater/app/tests/pendrel_end_to_end.h"

namespace {

using namespace pendrel_test;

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

const char kTableNotice[] =
    "The player's media table could not be read. The player is re-partitioned and its data area formatted now: "
    "every file on it is erased.";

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
  // Said before the first erase: why the player is formatted, and that its files go.
  std::size_t notice = run.out.find(kTableNotice);
  EXPECT_NE(notice, std::string::npos) << run.out;
  EXPECT_LT(notice, run.out.find("Erasing")) << run.out;
  expectFormattedDataDrive();
  expectSystemDrivesWritten();
  expectVersions("001.001.000");
}

INSTANTIATE_TEST_SUITE_P(Answers, PendrelUnreadableTable,
                         ::testing::Values(UnreadableCase{"/autostart /autoclose", "y\n", true},
                                           UnreadableCase{"/unattended", "", false}));

// A resource file larger than its drive needs a new layout: unattended,
// the update says so, and why, on the terminal and in the log before it
// formats.
TEST_F(PendrelEndToEnd, NewLayoutIsAnnouncedWithItsReasonBeforeTheFormat) {
  machineWithPlayer("xp");
  fs::path resource = firmwareFolder() / "resource.bin";
  std::string bytes = ReadAll(resource);
  bytes.append(3u << 20, '\x33');
  std::ofstream(resource, std::ios::binary | std::ios::trunc) << bytes;
  const std::size_t image = bytes.size() - bytes.find(std::string("\x1AKVRX", 5)) - 5;
  CommandRun run = pendrel("/unattended /log 'C:\\pendrel.log'");
  EXPECT_EQ(run.status, 0) << run.out;
  const std::string notice = "The player's drive for Resource Manager holds 4194304 bytes; the new firmware needs " +
                             std::to_string(image) + " bytes. The player is re-partitioned and its data area " +
                             "formatted now: every file on it is erased.";
  std::size_t at = run.out.find(notice);
  EXPECT_NE(at, std::string::npos) << run.out;
  EXPECT_LT(at, run.out.find("Erasing")) << run.out;
  EXPECT_NE(run.out.find(kSuccess), std::string::npos) << run.out;
  std::string log = ReadAll(logFile());
  at = log.find(notice);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_LT(at, log.find("Erasing")) << log;
  expectFormattedDataDrive();
  expectSystemDrivesWritten();
}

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
                    "The firmware file resource.bin is damaged or incomplete, or could not be read.", false},
        FailureCase{"PlayerVanishesDuringTheWrite", "vplayer set vanish-after 60", "", false, "/unattended /format",
                    "", "[Error]", "System message: The device is not connected.", true},
        FailureCase{"VerifyMismatch", "vplayer set corrupt-readback 1", "", false, "/unattended", "", "[Error]",
                    "The firmware read back from the player differs from the file.", true},
        FailureCase{"VersionStampsNotKept", "vplayer set stamp-lost 1", "", false, "/unattended /format", "", "[Error]",
                    "The firmware read back from the player differs from the file.", true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Declining the format the layout needs ends with the success status (the
// user chose to change nothing), the log saying the same, and the player
// as it was.
TEST_F(PendrelEndToEnd, DecliningTheFormatChangesNothingAndEndsWell) {
  machineWithPlayer("xp");
  kl570Ok("vplayer set table-unreadable 1");
  const auto before = playerFiles();
  CommandRun run = pendrel("/autostart /autoclose /log 'C:\\pendrel.log'", "n\n");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("[Option] The media layout"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(kSuccess), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(kFailure), std::string::npos) << run.out;
  EXPECT_TRUE(playerFiles() == before) << "the player changed";
  std::string log = ReadAll(logFile());
  EXPECT_NE(log.find(kSuccess), std::string::npos) << log;
  EXPECT_EQ(log.find("failed"), std::string::npos) << log;
}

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
