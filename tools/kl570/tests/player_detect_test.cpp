// Finding the player as the music manager does, through the usb.dll the
// machine has installed, and the player database as the disk checker edits
// it: kl570 player detect, usb list, playerinfo lookup, add and remove,
// vplayer plug and unplug.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/kl570/tests/run_kl570.h"

namespace {

namespace fs = std::filesystem;

using kl570_test::CommandRun;
using kl570_test::JsonValues;
using kl570_test::ReadAll;
using kl570_test::ShellQuoted;

// The folder name is built from the pid and the test name, and any folder left by an earlier run
// is removed before the XP machine is created.
class PlayerDetection : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kl570-detect-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    ASSERT_EQ(kl570_test::Run(std::string(KL570_TOOL) + " machine init " + ShellQuoted(folder_.string()) + " --os xp")
                  .status,
              0);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // stdin is /dev/null, so any prompt meets end of input at once.
  CommandRun kl570(const std::string& args) {
    return kl570_test::Run(std::string(KL570_TOOL) + " --machine " + ShellQuoted(folder_.string()) + " " + args +
                           " </dev/null");
  }
  fs::path program() const { return folder_ / "drives/C/Program Files/Virelo"; }
  // The player database read and written by detect, lookup, add and remove.
  fs::path playerInfo() const { return program() / "DATA/PLAYERINFO"; }

  fs::path folder_;
};

// The bytes a learnt record must have: VID, PID, DISK and a quoted NAME, each ending in CR CR LF,
// with an empty line of the same ending closing the record.
const char kLearntKl570[] =
    "VID=0x4e58\r\r\nPID=0x0570\r\r\nDISK=HARDDISK\r\r\nNAME=\"KL570 Multimedia Player\"\r\r\n\r\r\n";

// An unknown player with the maker word is learnt with CR CR LF line ends;
// the next detection and the lookup find that record; removing it takes
// the comment lines after it too.
TEST_F(PlayerDetection, AnUnknownPlayerIsLearntFoundAgainAndRemovedWithItsComments) {
  ASSERT_EQ(kl570("vplayer add --kind disk --letter E").status, 0);
  // No database exists until a detection learns the first player.
  EXPECT_FALSE(fs::exists(playerInfo()));
  CommandRun detect = kl570("player detect --json");
  ASSERT_EQ(detect.status, 0) << detect.out;
  EXPECT_EQ(JsonValues(detect.out, "kind"), std::vector<std::string>{"HARDDISK"});
  // The expected text holds two backslashes, the JSON-escaped form of E:\.
  EXPECT_EQ(JsonValues(detect.out, "root"), std::vector<std::string>{"E:\\\\"});
  EXPECT_EQ(JsonValues(detect.out, "name"), std::vector<std::string>{"KL570 Multimedia Player"});
  // 20056 is 0x4e58 in decimal.
  EXPECT_EQ(JsonValues(detect.out, "vendorId"), std::vector<std::string>{"20056"});
  EXPECT_NE(detect.out.find("Vendor: 0x4e58 ORNEX"), std::string::npos) << detect.out;
  EXPECT_EQ(ReadAll(playerInfo()), kLearntKl570);

  std::ofstream(playerInfo(), std::ios::app | std::ios::binary) << "# learnt, not shipped\r\n\r\n";
  const std::string withComment = ReadAll(playerInfo());
  EXPECT_EQ(kl570("player detect").status, 0);
  // The second detection finds the learnt record and leaves the file byte for byte, comment
  // included.
  EXPECT_EQ(ReadAll(playerInfo()), withComment);  // found, not learnt twice
  CommandRun lookup = kl570("playerinfo lookup --vid 4e58 --pid 0570 --json");
  EXPECT_EQ(lookup.status, 0) << lookup.out;
  EXPECT_EQ(JsonValues(lookup.out, "found"), std::vector<std::string>{"true"});
  EXPECT_EQ(JsonValues(lookup.out, "kind"), std::vector<std::string>{"HARDDISK"});
  EXPECT_EQ(JsonValues(lookup.out, "diskChecker"), std::vector<std::string>{"remove"});

  // "570" matches the stored 0x0570, so ids are compared by value and not as text.
  CommandRun removed = kl570("playerinfo remove --vid 4e58 --pid 570");
  EXPECT_EQ(removed.status, 0) << removed.out;
  // The file ends up empty: the comment and blank line after the record went with it.
  EXPECT_EQ(ReadAll(playerInfo()), "");
  EXPECT_EQ(kl570("playerinfo lookup --vid 4e58 --pid 570").status, 1);
  EXPECT_EQ(kl570("playerinfo remove --vid 4e58 --pid 570").status, 1);
}

// A plain USB stick and a PX230 are no players; the disk checker's add
// makes the stick one, found by the next detection under its own name.
TEST_F(PlayerDetection, OtherUsbDisksAreNoPlayersUntilTheDiskCheckerAddsThem) {
  ASSERT_EQ(kl570("usb add-disk --letter F").status, 0);
  // A flash player made to report the SCSI product text 'Px230 Player'.
  ASSERT_EQ(kl570("vplayer add --kind flash --letter E --scsi-product 'Px230 Player'").status, 0);
  CommandRun list = kl570("usb list --json");
  ASSERT_EQ(list.status, 0) << list.out;
  EXPECT_EQ(JsonValues(list.out, "drive"), (std::vector<std::string>{"E:", "F:"}));
  // Product texts come padded with spaces to 16 characters, in drive-letter order.
  EXPECT_EQ(JsonValues(list.out, "productText"), (std::vector<std::string>{"Px230 Player    ", "Flash Disk      "}));
  EXPECT_EQ(kl570("player detect").status, 1);
  EXPECT_FALSE(fs::exists(playerInfo()));

  CommandRun disks = kl570("playerinfo lookup --json");
  ASSERT_EQ(disks.status, 0) << disks.out;
  // A lookup without ids lists every USB disk, each offering the button the disk checker would
  // show.
  EXPECT_EQ(JsonValues(disks.out, "button"), (std::vector<std::string>{"add", "add"}));
  CommandRun add = kl570("playerinfo add --vid 0781 --pid 5567");
  ASSERT_EQ(add.status, 0) << add.out;
  EXPECT_EQ(ReadAll(playerInfo()), "VID=0x0781\r\r\nPID=0x5567\r\r\nDISK=FLASH\r\r\nNAME=\"USB Flash Disk\"\r\r\n\r\r\n");
  // --disk counts from 0 in the usb list order, so 1 is the stick at F, which is already in the
  // database.
  EXPECT_EQ(kl570("playerinfo add --disk 1").status, 1);  // in the database already
  EXPECT_EQ(JsonValues(kl570("playerinfo lookup --json").out, "button"), (std::vector<std::string>{"add", "remove"}));

  CommandRun detect = kl570("player detect --json");
  ASSERT_EQ(detect.status, 0) << detect.out;
  EXPECT_EQ(JsonValues(detect.out, "kind"), std::vector<std::string>{"FLASH"});
  EXPECT_EQ(JsonValues(detect.out, "root"), std::vector<std::string>{"F:\\\\"});
  EXPECT_EQ(JsonValues(detect.out, "name"), std::vector<std::string>{"USB Flash Disk"});

  ASSERT_EQ(kl570("playerinfo remove --disk 1").status, 0);
  EXPECT_EQ(ReadAll(playerInfo()), "");
  EXPECT_EQ(kl570("player detect").status, 1);
}

// Unplugging reports drive mask 0x04, which leaves only bit 2, C counted from A as bit 0. Plugging
// back in reports 0x14, which adds bit 4 for E.
TEST_F(PlayerDetection, UnpluggingTakesTheDriveLetterAndTheRecordAway) {
  ASSERT_EQ(kl570("vplayer add --kind flash --letter E").status, 0);
  CommandRun out = kl570("vplayer unplug");
  ASSERT_EQ(out.status, 0) << out.out;
  EXPECT_NE(out.out.find("drive mask 0x00000004"), std::string::npos) << out.out;
  EXPECT_EQ(kl570("usb list").out, "no USB disks\n");
  EXPECT_EQ(kl570("player detect").status, 1);
  CommandRun in = kl570("vplayer plug");
  EXPECT_NE(in.out.find("drive mask 0x00000014"), std::string::npos) << in.out;
  CommandRun detect = kl570("player detect --json");
  EXPECT_EQ(detect.status, 0) << detect.out;
  EXPECT_EQ(JsonValues(detect.out, "kind"), std::vector<std::string>{"FLASH"});
}

// Only the first matching record counts: of two players the first in the
// usb array; a known disk without a drive letter there means no player.
TEST_F(PlayerDetection, TheFirstMatchingRecordDecides) {
  // Of two players, the one named First wins even though the second has letter E; the order is the
  // usb array's, not the letters'.
  ASSERT_EQ(kl570("vplayer add --kind flash --letter F --usb-name First").status, 0);
  ASSERT_EQ(kl570("vplayer add --kind disk --letter E --pid 0571 --usb-name Second").status, 0);
  CommandRun detect = kl570("player detect --json");
  ASSERT_EQ(detect.status, 0) << detect.out;
  EXPECT_EQ(JsonValues(detect.out, "name"), std::vector<std::string>{"First"});
  EXPECT_EQ(JsonValues(detect.out, "root"), std::vector<std::string>{"F:\\\\"});

  fs::remove_all(folder_ / "devices/player0");
  fs::remove_all(folder_ / "devices/player1");
  ASSERT_EQ(kl570("usb add-disk --no-letter --vid 0781 --pid 5567").status, 0);
  ASSERT_EQ(kl570("usb add-disk --letter G --vid 4e58 --pid 0570 --manufacturer ORNEX").status, 0);
  std::ofstream(playerInfo(), std::ios::binary) << "VID=0x0781\r\nPID=0x5567\r\nDISK=FLASH\r\nNAME=\"Stick\"\r\n";
  // The stick's record matches first but the stick has no drive letter, so there is no player. The
  // KL570 at G is neither tried nor learnt, and the file stays as written.
  EXPECT_EQ(kl570("player detect").status, 1);
  EXPECT_EQ(ReadAll(playerInfo()), "VID=0x0781\r\nPID=0x5567\r\nDISK=FLASH\r\nNAME=\"Stick\"\r\n");
}

// What `vplayer add --kind` promises is what the music manager learns.
TEST_F(PlayerDetection, TheKindOfAVirtualPlayerIsTheKindTheMusicManagerLearns) {
  // A disk player needs at least 519M and a flash player at most 518M; an unknown kind is refused
  // as usage.
  struct Case {
    const char* options;
    const char* kind;  // nullptr: refused
  } cases[] = {
      {"--kind disk", "HARDDISK"},          {"--kind disk --size 519M", "HARDDISK"},
      {"--kind disk --size 518M", nullptr}, {"--kind flash", "FLASH"},
      {"--kind flash --size 518M", "FLASH"}, {"--kind flash --size 519M", nullptr},
      {"--kind tape", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // Each case starts without a player device and without a database, so detection learns the
    // kind afresh.
    fs::remove_all(folder_ / "devices/player0");
    fs::remove(playerInfo());
    CommandRun add = kl570(std::string("vplayer add --letter E ") + c.options);
    if (!c.kind) {
      EXPECT_EQ(add.status, 2) << add.out;
      continue;
    }
    ASSERT_EQ(add.status, 0) << add.out;
    EXPECT_EQ(JsonValues(kl570("player detect --json").out, "kind"), std::vector<std::string>{c.kind});
  }
}

// Without usb.dll no player is found and nothing is written.
TEST_F(PlayerDetection, WithoutTheUsbLibraryThereIsNoPlayer) {
  ASSERT_EQ(kl570("vplayer add --kind disk --letter E").status, 0);
  // Removing the library makes detection and usb list fail, and nothing is written.
  fs::remove(program() / "usb.dll");
  CommandRun detect = kl570("player detect --json");
  EXPECT_EQ(detect.status, 1);
  EXPECT_EQ(JsonValues(detect.out, "present"), std::vector<std::string>{"false"});
  EXPECT_NE(kl570("usb list").status, 0);
  EXPECT_FALSE(fs::exists(playerInfo()));
}

// Broken records, comments, both line ends and an overlong line: the good
// record after them is found and nothing in the file changes.
TEST_F(PlayerDetection, ADatabaseWithBrokenRecordsStillGivesTheGoodOne) {
  ASSERT_EQ(kl570("vplayer add --kind disk --letter E").status, 0);
  fs::create_directories(playerInfo().parent_path());
  // The file holds a comment, a 600-character line, and a VID followed by a bare PID, then the
  // good record with CR CR LF endings.
  const std::string text = "# players\r\n" + std::string(600, '#') +
                           "\r\nVID=0x4e58\r\nPID\r\nVID=0x4e58\r\r\nPID=0x0570\r\r\nDISK=FLASH\r\r\nNAME=\"Shelf\"\r\r\n";
  std::ofstream(playerInfo(), std::ios::binary) << text;
  CommandRun detect = kl570("player detect --json");
  ASSERT_EQ(detect.status, 0) << detect.out;
  EXPECT_EQ(JsonValues(detect.out, "name"), std::vector<std::string>{"Shelf"});
  // The kind comes from the record, FLASH, although the virtual player was added as a disk.
  EXPECT_EQ(JsonValues(detect.out, "kind"), std::vector<std::string>{"FLASH"});
  EXPECT_EQ(ReadAll(playerInfo()), text);
}

TEST_F(PlayerDetection, ShowListsTheSongsListsAndGroupsOfTheDetectedPlayer) {
  ASSERT_EQ(kl570("vplayer add --kind disk --letter E").status, 0);
  ASSERT_EQ(kl570("make-mp3 'C:\\Music\\a.mp3' --seconds 1 --title Alpha --artist Anna").status, 0);
  ASSERT_EQ(kl570("player add-files --list Walk 'C:\\Music\\a.mp3'").status, 0);
  CommandRun show = kl570("player show --json");
  ASSERT_EQ(show.status, 0) << show.out;
  // The song downloaded onto a disk player lands under E:\SYSTEM\MP3, and its file number starts
  // at 1.
  EXPECT_EQ(JsonValues(show.out, "path"), std::vector<std::string>{"E:\\\\SYSTEM\\\\MP3\\\\a.mp3"});
  EXPECT_EQ(JsonValues(show.out, "fileNumber"), std::vector<std::string>{"1"});
  EXPECT_EQ(JsonValues(show.out, "name"),
            (std::vector<std::string>{"KL570 Multimedia Player", "Walk", "Alpha", "Anna", "NULL", "NULL"}));
  CommandRun text = kl570("player show");
  // The text form gives the list name, its size in brackets and its member indexes.
  EXPECT_NE(text.out.find("lists:\n  Walk (1): 0\n"), std::string::npos) << text.out;
  ASSERT_EQ(kl570("vplayer unplug").status, 0);
  EXPECT_EQ(kl570("player show").status, 1);
}

}  // namespace
