// The matching rule for one USB device record: a player known to
// PLAYERINFO, or a new one told by the maker word and learnt (HARDDISK
// above 512 MiB), and the names built from the record's texts.
#include "music/core/player_detection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "music/core/player_database.h"
#include "music/core/tests/music_collection_test_support.h"
#include "platform/win/files.h"

namespace {

using collectiontest::kProgramFolder;
using virelo::PlayerDevice;

const std::string kPlayerInfo = kProgramFolder + "DATA\\PLAYERINFO";

template <std::size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

struct Texts {
  std::string vendor = "ORNEX   ", product = "KL570           ", manufacturer = "Ornex", name = "KL570 Player";
};

UsbDeviceRecord Record(const Texts& t, std::uint16_t vid = 0x4E58, std::uint16_t pid = 0x0570,
                       std::uint16_t driveNumber = 4) {
  UsbDeviceRecord r;
  std::memset(&r, 0, sizeof r);
  put(r.description, "USB Mass Storage Device");
  r.driveNumber = driveNumber;
  r.vendorId = vid;
  r.productId = pid;
  put(r.vendorText, t.vendor);
  put(r.productText, t.product);
  put(r.manufacturerText, t.manufacturer);
  put(r.nameText, t.name);
  return r;
}

sim::MachineSpec SpecWithPlayerOf(std::uint64_t capacity) {
  sim::MachineSpec spec = collectiontest::PlayerMachineSpec();
  spec.drives.back().capacity = capacity;
  return spec;
}

class PlayerMatchTest : public ::testing::Test {
 protected:
  PlayerMatchTest() : machine_(SpecWithPlayerOf(600ull << 20)) {
    win::CreateDirectoryA((kProgramFolder + "DATA").c_str(), nullptr);
  }
  collectiontest::PlayerMachine machine_;
};

TEST_F(PlayerMatchTest, AKnownPlayerTakesItsKindAndTheNameOfItsRecord) {
  const std::string record = "VID=0x4e58\r\nPID=0x0570\r\nDISK=FLASH\r\nNAME=\"My Player  \"\r\n\r\n";
  machine_.writeFile(kPlayerInfo, record);
  PlayerDevice p;
  ASSERT_TRUE(virelo::MatchUsbDevice(Record({}), p));
  EXPECT_EQ(p.diskKind, virelo::kDiskKindFlash);  // the database says so, whatever the size
  EXPECT_STREQ(p.name, "My Player");
  EXPECT_EQ(machine_.readFile(kPlayerInfo), record);  // nothing appended
}

// A broken record of the pair is not found, so the maker word lets the
// player in, but it is never appended again: every detection would add
// another record and the file would grow without end. The disk checker
// sees the same record, so it offers to remove it.
TEST_F(PlayerMatchTest, ABrokenRecordOfThePairIsNeverAppendedAgain) {
  const char* const broken[] = {
      "VID=0x4e58\r\nPID=0x0570\r\nDISK=FLASH\r\nNAME=KL570 without quotes\r\n\r\n",
      "VID=0x4e58\r\nPID=0x0570\r\nKIND=FLASH\r\nNAME=\"x\"\r\n\r\n",
      "VID=0x4e58\r\nPID=0x0570\r\n",
  };
  for (const char* record : broken) {
    SCOPED_TRACE(record);
    machine_.writeFile(kPlayerInfo, record);
    for (int round = 0; round < 3; ++round) {
      PlayerDevice p;
      ASSERT_TRUE(virelo::MatchUsbDevice(Record({}), p));
      EXPECT_EQ(p.diskKind, virelo::kDiskKindHarddisk);
    }
    EXPECT_EQ(machine_.readFile(kPlayerInfo), record);
    EXPECT_TRUE(virelo::PlayerInfoHasPlayer(kPlayerInfo, 0x4E58, 0x0570));
    EXPECT_EQ(virelo::RemovePlayerRecord(kPlayerInfo, 0x4E58, 0x0570), virelo::PlayerRemoval::Removed);
    EXPECT_EQ(machine_.readFile(kPlayerInfo), "");
  }
}

// Both programs read PLAYERINFO by one rule: a comment between a record's
// VID and PID lines breaks the pair for the music manager, the disk
// checker and the removal alike.
TEST_F(PlayerMatchTest, BothProgramsReadACommentBetweenVidAndPidAlike) {
  const std::string text = "VID=0x4e58\r\n# the model\r\nPID=0x0570\r\nDISK=FLASH\r\nNAME=\"x\"\r\n\r\n";
  machine_.writeFile(kPlayerInfo, text);
  PlayerDevice p;
  EXPECT_EQ(virelo::FindPlayerRecord(kPlayerInfo, 0x4E58, 0x0570, p), virelo::PlayerLookup::NotFound);
  EXPECT_FALSE(virelo::PlayerInfoHasPlayer(kPlayerInfo, 0x4E58, 0x0570));
  EXPECT_EQ(virelo::RemovePlayerRecord(kPlayerInfo, 0x4E58, 0x0570), virelo::PlayerRemoval::NotFound);
  EXPECT_EQ(machine_.readFile(kPlayerInfo), text);
}

TEST_F(PlayerMatchTest, AnEmptyNameInTheDatabaseFallsBackToTheDeviceTexts) {
  machine_.writeFile(kPlayerInfo, "VID=0x4e58\r\nPID=0x0570\r\nDISK=HARDDISK\r\nNAME=\"\"\r\n\r\n");
  PlayerDevice p;
  ASSERT_TRUE(virelo::MatchUsbDevice(Record({}), p));
  EXPECT_STREQ(p.name, "ORNEX KL570");
  Texts blank;
  blank.vendor = "   ";
  blank.product = "";
  PlayerDevice q;
  ASSERT_TRUE(virelo::MatchUsbDevice(Record(blank), q));
  EXPECT_STREQ(q.name, "unknow device");
}

// A kind the database cannot name has no player layout: not a player.
TEST_F(PlayerMatchTest, AKnownRecordOfNoKnownKindIsNoPlayer) {
  machine_.writeFile(kPlayerInfo, "VID=0x4e58\r\nPID=0x0570\r\nDISK=CDROM\r\nNAME=\"odd\"\r\n\r\n");
  PlayerDevice p;
  EXPECT_FALSE(virelo::MatchUsbDevice(Record({}), p));
}

// The maker word in any case of any text lets a new player in; the model
// word in any text keeps it out; without a drive letter nothing is learnt.
TEST_F(PlayerMatchTest, TheMakerWordTellsANewPlayerUnlessTheModelWordIsThere) {
  struct Case {
    Texts texts;
    std::uint16_t driveNumber;
    bool match;
  } cases[] = {
      {{"ornex", "Disk", "", ""}, 4, true},
      {{"Generic", "Disk", "", "my Ornex stick"}, 4, true},
      {{"ORNEX", "px230 disk", "", ""}, 4, false},
      {{"Generic", "Disk", "ORNEX", "Px230"}, 4, false},
      {{"Generic", "Flash Disk", "Generic", "USB Flash Disk"}, 4, false},
      {{"ORNEX", "KL570", "ORNEX", "KL570"}, 0, false},
  };
  for (const Case& c : cases) {
    machine_.writeFile(kPlayerInfo, "");
    PlayerDevice p;
    EXPECT_EQ(virelo::MatchUsbDevice(Record(c.texts, 0x1234, 0x5678, c.driveNumber), p), c.match)
        << c.texts.vendor << "/" << c.texts.product << "/" << c.texts.name;
    EXPECT_EQ(machine_.readFile(kPlayerInfo).empty(), !c.match);
  }
}

TEST_F(PlayerMatchTest, ANewPlayerIsLearntAndFoundByTheNextLookUp) {
  PlayerDevice p;
  Texts t;
  t.name = "";
  ASSERT_TRUE(virelo::MatchUsbDevice(Record(t, 0x4E58, 0x0571), p));
  EXPECT_EQ(p.diskKind, virelo::kDiskKindHarddisk);
  EXPECT_STREQ(p.name, "ORNEX KL570");
  EXPECT_EQ(machine_.readFile(kPlayerInfo),
            "VID=0x4e58\r\r\nPID=0x0571\r\r\nDISK=HARDDISK\r\r\nNAME=\"ORNEX KL570\"\r\r\n\r\r\n");
  PlayerDevice again;
  ASSERT_TRUE(virelo::LookUpPlayer(0x4E58, 0x0571, again));
  EXPECT_EQ(again.diskKind, virelo::kDiskKindHarddisk);
  EXPECT_STREQ(again.name, "ORNEX KL570");
}

// An unwritable database still lets the player in for this run.
TEST_F(PlayerMatchTest, ANewPlayerIsAcceptedWhenTheDatabaseCannotBeWritten) {
  win::RemoveDirectoryA((kProgramFolder + "DATA").c_str());
  PlayerDevice p;
  EXPECT_TRUE(virelo::MatchUsbDevice(Record({}), p));
  EXPECT_FALSE(machine_.exists(kPlayerInfo));
}

TEST(PlayerSizeRule, AboveHalfAGibibyteIsAHarddiskPlayer) {
  struct Case {
    std::uint64_t capacity;
    const char* word;
  } cases[] = {
      {600ull << 20, "HARDDISK"},
      {20000000000ull, "HARDDISK"},
      {513ull << 20, "HARDDISK"},
      {512ull << 20, "FLASH"},
      {256ull << 20, "FLASH"},
  };
  for (const Case& c : cases) {
    collectiontest::PlayerMachine machine(SpecWithPlayerOf(c.capacity));
    win::CreateDirectoryA((kProgramFolder + "DATA").c_str(), nullptr);
    PlayerDevice p;
    ASSERT_TRUE(virelo::MatchUsbDevice(Record({}), p)) << c.capacity;
    EXPECT_NE(machine.readFile(kPlayerInfo).find(std::string("DISK=") + c.word + "\r"), std::string::npos)
        << c.capacity << "\n" << machine.readFile(kPlayerInfo);
  }
}

TEST(DeviceTexts, NamesAreCutAtTheFieldEvenWithoutANul) {
  UsbDeviceRecord r;
  std::memset(&r, 'v', sizeof r);
  EXPECT_EQ(virelo::recordText(r.vendorText), std::string(64, 'v'));
  EXPECT_EQ(virelo::recordText(r.description), std::string(50, 'v'));
  EXPECT_EQ(virelo::fallbackName(r), std::string(64, 'v') + " " + std::string(64, 'v'));
}

}  // namespace
