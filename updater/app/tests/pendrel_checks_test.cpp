// Pendrel checks what it can before it erases or writes anything: a
// firmware file without its versions, its marker or an image, a layout
// that does not fit the flash, a data drive the formatter would refuse.
// Each ends with its message and exit status 1, and the player keeps every
// byte it had. A log whose name holds a switch word is only a log.
#include "tools/kl570/fw_components.h"
#include "updater/app/tests/pendrel_end_to_end.h"

namespace {

using namespace pendrel_test;

// The flash the test firmware's system drives take after a re-partition
// (each image rounded up to whole 2048-byte pages).
std::uint64_t systemDriveBytes() {
  std::uint64_t bytes = 0;
  for (const kl570::ComponentFile& c : kl570::FirmwareComponents()) bytes += (c.imageBytes + 2047) / 2048 * 2048;
  return bytes;
}

enum class Damage { None, Empty, CutAfterMarker, CutInHeader, Grown };

struct RefusalCase {
  const char* name;
  const char* file;        // the firmware file that is damaged, or ""
  Damage damage;
  std::uint64_t dataSectors;  // the data drive a re-partition would leave, or 0: as it is
  const char* args;
  const char* message;
};

class PendrelRefusesBeforeWriting : public PendrelEndToEnd, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  void damage(const fs::path& file, Damage how) {
    std::string bytes = ReadAll(file);
    std::size_t marker = bytes.find(std::string("\x1AKVRX", 5));
    ASSERT_NE(marker, std::string::npos);
    switch (how) {
      case Damage::None: return;
      case Damage::Empty: bytes.clear(); break;
      case Damage::CutAfterMarker: bytes.resize(marker + 5); break;
      case Damage::CutInHeader: bytes.resize(10); break;
      case Damage::Grown: bytes.append(17u << 20, '\x5A'); break;  // more than a 16 MiB player holds
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }
};

TEST_P(PendrelRefusesBeforeWriting, EndsWithItsMessageAndTheSamePlayer) {
  const RefusalCase& c = GetParam();
  machineWithPlayer("xp", "", c.damage == Damage::Grown ? "16M" : "64M");
  std::ofstream(playerFolder() / "data" / "SONG.MP3", std::ios::binary) << "ID3 a song of the user's";
  if (*c.file) damage(firmwareFolder() / c.file, c.damage);
  if (c.dataSectors) setPlayerCapacity(systemDriveBytes() + c.dataSectors * 512);
  const auto before = playerFiles();

  CommandRun run = pendrel(std::string(c.args) + " /log 'C:\\pendrel.log'");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find(std::string("[Error] ") + c.message), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(kFailure), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(kSuccess), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Erasing"), std::string::npos) << run.out;
  EXPECT_TRUE(playerFiles() == before) << "the player changed";
  EXPECT_NE(ReadAll(logFile()).find(c.message), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PendrelRefusesBeforeWriting,
    ::testing::Values(
        RefusalCase{"EmptyComponent", "kvrxsys.sb", Damage::Empty, 0, "/unattended",
                    "The firmware file kvrxsys.sb is damaged or incomplete, or could not be read."},
        RefusalCase{"ComponentCutAfterItsMarker", "usbmsc.sb", Damage::CutAfterMarker, 0, "/unattended",
                    "The firmware file usbmsc.sb is damaged or incomplete, or could not be read."},
        RefusalCase{"ComponentCutInItsHeader", "bootmanager.sb", Damage::CutInHeader, 0, "/unattended /format",
                    "The firmware file bootmanager.sb is damaged or incomplete, or could not be read."},
        RefusalCase{"ComponentLargerThanTheFlash", "resource.bin", Damage::Grown, 0, "/unattended",
                    "The new firmware needs more room than the player's flash memory has."},
        RefusalCase{"DataDriveWithoutFat16ClusterSize", "", Damage::None, 8300, "/unattended /format",
                    "The medium is too small for the file system."},
        RefusalCase{"DataDriveWithoutFat32ClusterSize", "", Damage::None, 66000, "/unattended /format",
                    "The medium is too small for the file system."},
        RefusalCase{"Fat16OfTwoGiB", "", Damage::None, 4194304, "/unattended /format /fat16",
                    "The data area is too large for FAT16."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The log's name is a path, not a command: the update downloads only and
// the data drive keeps every byte.
TEST_F(PendrelEndToEnd, LogNamedLikeASwitchIsOnlyALog) {
  machineWithPlayer("xp");
  std::ofstream(playerFolder() / "data" / "SONG.MP3", std::ios::binary) << "ID3 a song of the user's";
  const std::string image = dataImage();
  const std::string before = ReadAll(image);
  CommandRun run = pendrel("/unattended /log 'C:\\before-format-check.log'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(kSuccess), std::string::npos) << run.out;
  EXPECT_TRUE(ReadAll(image) == before) << "the data drive changed";
  EXPECT_TRUE(fs::exists(playerFolder() / "data" / "SONG.MP3"));
  EXPECT_NE(ReadAll(fs::path(machine) / "drives/C/before-format-check.log").find(kSuccess), std::string::npos);
  expectVersions("001.001.000");
}

}  // namespace
