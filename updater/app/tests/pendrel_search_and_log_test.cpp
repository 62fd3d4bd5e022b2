// Searches that end and logs that count: unattended, a player that answers
// but cannot be used ends the search after its time with the not-found
// message, and the log says each failure once; on NT 4, where the player is
// never found, the search ends likewise. A player that vanishes reads the
// same on 98 as on XP. A log that cannot be written is a failed run.
#include "updater/app/tests/pendrel_end_to_end.h"

namespace {

using namespace pendrel_test;

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct UnusableCase {
  const char* knob;
  const char* value;
};

class PendrelSearchEnds : public PendrelEndToEnd, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(PendrelSearchEnds, UnattendedWithAPlayerThatCannotBeUsed) {
  machineWithPlayer("xp");
  kl570Ok(std::string("vplayer set ") + GetParam().knob + " " + GetParam().value);
  // The description says whether the player has vanished; its drives must not change.
  auto drives = [this] {
    auto files = playerFiles();
    files.erase("device.ini");
    return files;
  };
  const auto before = drives();
  CommandRun run = pendrel("/unattended /log 'C:\\pendrel.log'");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("[Error] No player was found."), std::string::npos) << run.out;
  std::string log = ReadAll(logFile());
  EXPECT_EQ(occurrences(log, "No player in recovery mode was found."), 1u) << log;
  EXPECT_LE(occurrences(log, "No player was found."), 2u) << log;  // the rounds' and the last word
  EXPECT_TRUE(drives() == before);
}

INSTANTIATE_TEST_SUITE_P(Knobs, PendrelSearchEnds,
                         ::testing::Values(UnusableCase{"media-unusable", "1"}, UnusableCase{"vendor-sense", "0x0201"},
                                           UnusableCase{"vanish-after", "3"}),
                         [](const ::testing::TestParamInfo<UnusableCase>& info) {
                           std::string name = info.param.knob;
                           std::erase(name, '-');
                           return name;
                         });

TEST_F(PendrelEndToEnd, OnNt4TheSearchEndsWithTheNotFoundMessage) {
  machineWithPlayer("nt4");
  CommandRun run = pendrel("");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("[Error] No player was found."), std::string::npos) << run.out;
}

TEST_F(PendrelEndToEnd, PlayerVanishingOn98ReadsAsOnXp) {
  machineWithPlayer("98");
  kl570Ok("vplayer set vanish-after 60");
  CommandRun run = pendrel("/unattended /format");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("[Error] System message: The device is not connected."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(kFailure), std::string::npos) << run.out;
}

// A log on a full drive, and one whose folder does not exist: the first is
// said when it fails and the update goes on to its end, the second ends the
// program before anything happens; both runs end with exit status 1.
TEST_F(PendrelEndToEnd, LogThatCannotBeWrittenFailsTheRun) {
  machineWithPlayer("xp");
  fs::create_directories(fs::path(machine) / "drives/L");
  std::ofstream(fs::path(machine) / "machine.ini", std::ios::binary | std::ios::app)
      << "\r\n[Drive L]\r\nFolder=drives/L\r\nType=fixed\r\nCapacity=1\r\n";

  CommandRun full = pendrel("/unattended /log 'L:\\pendrel.log'");
  EXPECT_EQ(full.status, 1) << full.out;
  EXPECT_NE(full.out.find("[Error] The log file could not be written.\n    System message: There is not enough space "
                          "on the disk."),
            std::string::npos)
      << full.out;
  EXPECT_NE(full.out.find(kSuccess), std::string::npos) << full.out;
  expectVersions("001.001.000");

  const auto before = playerFiles();
  CommandRun missing = pendrel("/unattended /log 'C:\\No Such Folder\\pendrel.log'");
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_NE(missing.out.find("[Error] The log file could not be written."), std::string::npos) << missing.out;
  EXPECT_EQ(missing.out.find("Opening the player"), std::string::npos) << missing.out;
  EXPECT_TRUE(playerFiles() == before);
}

}  // namespace
