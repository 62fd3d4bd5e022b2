// Drivon's dialog without its window: the disks it lists, the information
// it shows, the add and remove button and what they do to PLAYERINFO.
#include "diskcheck/core/drivon_checker.h"

#include <gtest/gtest.h>

#include <cstring>

#include "diskcheck/core/drivon_device.h"
#include "diskcheck/core/drivon_texts.h"
#include "music/core/player_database.h"
#include "music/core/player_detection.h"
#include "music/core/tests/music_collection_test_support.h"
#include "platform/win/files.h"

namespace {

using collectiontest::kProgramFolder;

// The database path under the simulated machine's program folder.
const std::string kPlayerInfo = kProgramFolder + "DATA\\PLAYERINFO";

// Fills a fixed char field: zeroes it, then copies at most N-1 bytes so it stays terminated.
template <std::size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The default vendor and product texts end in blanks, so the fallback name "Generic Flash Disk"
// checks the trimming.
UsbDeviceRecord Disk(std::uint16_t driveNumber, std::uint16_t vid, std::uint16_t pid, const std::string& name,
                     const std::string& vendor = "Generic ", const std::string& product = "Flash Disk      ") {
  UsbDeviceRecord r;
  std::memset(&r, 0, sizeof r);
  put(r.description, "USB Mass Storage Device");
  r.driveNumber = driveNumber;
  r.vendorId = vid;
  r.productId = pid;
  put(r.manufacturerText, "Maker");
  put(r.nameText, name);
  put(r.vendorText, vendor);
  put(r.productText, product);
  put(r.revisionText, "1.00");
  return r;
}

// C: with the kit, E: a disk of the given size.
sim::MachineSpec SpecWithDiskOf(std::uint64_t capacity) {
  sim::MachineSpec spec = collectiontest::PlayerMachineSpec();
  spec.drives.back().capacity = capacity;
  return spec;
}

class DrivonTest : public ::testing::Test {
 protected:
  // The default 20000000000 bytes is above 512 MiB and beyond 32 bits, so added disks become
  // HARDDISK and the size lines check 64-bit values.
  explicit DrivonTest(std::uint64_t capacity = 20000000000ull) : machine_(SpecWithDiskOf(capacity)) {
    // config.ini names the language file for 0x0409 and as default; the file holds every number
    // the information text formats.
    machine_.writeFile(kProgramFolder + "config.ini",
                       "[DRIVON.EXE]\r\nLANG0409=Language\\D.ini\r\nLANGDEFAULT=Language\\D.ini\r\n");
    machine_.writeFile(kProgramFolder + "Language\\D.ini",
                       "[STR]\r\n1=\"Name: \"\r\n2=\"Drive: \"\r\n3=Total %.1f MB\r\n11=Free %.1f MB\r\n"
                       "4=\"Description: \"\r\n5=Vendor 0x%04x %s\r\n6=Product 0x%04x %s\r\n12=Rev %s\r\n"
                       "7=Made by %s\r\n8=Called %s\r\n9=Add\r\n10=Remove\r\n");
    // The texts are loaded before any checker is built, since the checker keeps a reference to
    // them.
    texts_.load(kProgramFolder, 0x0409);
  }
  collectiontest::PlayerMachine machine_;
  drivon::DrivonTexts texts_;
};

TEST_F(DrivonTest, ListsTheDisksWithADriveLetterAndShowsTheFirst) {
  drivon::DrivonChecker checker(kPlayerInfo, texts_);
  // Drive 0 is not listed; the second record has no name and shows the trimmed vendor and product,
  // and selection starts on it.
  checker.refresh({Disk(0, 1, 1, "no letter"), Disk(4, 0x0781, 0x5567, ""), Disk(5, 2, 2, "Second")});
  EXPECT_EQ(checker.listEntries(), (std::vector<std::string>{"Generic Flash Disk", "Second"}));
  ASSERT_NE(checker.selected(), nullptr);
  EXPECT_EQ(checker.selected()->vendorId, 0x0781);
  EXPECT_EQ(checker.mode(), drivon::ButtonMode::Add);
  EXPECT_TRUE(checker.buttonEnabled());
  std::uint64_t total = *virelo::volumeTotalBytes("E:\\"), free = *virelo::volumeFreeBytes("E:\\");
  EXPECT_GT(total, 4ull << 30);  // sizes beyond 32 bits show whole
  char sizes[128];
  // Expected sizes are computed from the simulated volume the way InformationText does, with %.1f.
  std::snprintf(sizes, sizeof sizes, "Total %.1f MB\r\nFree %.1f MB\r\n\r\n", total / 1048576.0, free / 1048576.0);
  // Text 8 followed by the empty nameText ends the text with no line end.
  EXPECT_EQ(checker.information(), std::string("Name: Generic Flash Disk\r\n\r\nDrive: E:\\\r\n") + sizes +
                                       "Description: USB Mass Storage Device\r\n\r\n"
                                       "Vendor 0x0781 Generic\r\nProduct 0x5567 Flash Disk\r\nRev 1.00\r\n\r\n"
                                       "Made by Maker\r\nCalled ");
  // Only two entries are listed, so index 2 is outside the list.
  EXPECT_FALSE(checker.select(2));
}

TEST_F(DrivonTest, NoDiskWithADriveLetterLeavesTheButtonDisabled) {
  drivon::DrivonChecker checker(kPlayerInfo, texts_);
  checker.refresh({Disk(0, 1, 1, "no letter")});
  EXPECT_TRUE(checker.listEntries().empty());
  EXPECT_EQ(checker.selected(), nullptr);
  EXPECT_FALSE(checker.buttonEnabled());
  EXPECT_EQ(checker.information(), "");
  EXPECT_FALSE(checker.pressButton());
  // With the button disabled nothing is written, not even the DATA folder's file.
  EXPECT_FALSE(machine_.exists(kPlayerInfo));
}

// Add creates DATA and the file; the music manager's lookup finds the
// record at once; remove takes it out with the comments after it and
// leaves the record of another product of the same vendor.
TEST_F(DrivonTest, AddThenRemoveSwitchTheButtonAndEditTheDatabase) {
  drivon::DrivonChecker checker(kPlayerInfo, texts_);
  checker.refresh({Disk(4, 0x4E58, 0x0570, "Big Disk")});
  ASSERT_TRUE(checker.pressButton());
  EXPECT_EQ(checker.mode(), drivon::ButtonMode::Remove);
  // Each written line ends in CR CR LF and the record ends with an empty line; the 20 GB volume
  // makes it HARDDISK.
  EXPECT_EQ(machine_.readFile(kPlayerInfo),
            "VID=0x4e58\r\r\nPID=0x0570\r\r\nDISK=HARDDISK\r\r\nNAME=\"Big Disk\"\r\r\n\r\r\n");
  virelo::PlayerDevice found;
  // The music manager's lookup reads the same file and finds the new record.
  ASSERT_TRUE(virelo::LookUpPlayer(0x4E58, 0x0570, found));
  EXPECT_EQ(found.diskKind, virelo::kDiskKindHarddisk);

  std::string other = "VID=0x4e58\r\nPID=0x0571\r\nDISK=FLASH\r\nNAME=\"Other\"\r\n";
  // A comment line and a record of the same vendor with another product follow; removal must take
  // the comment and keep the other record.
  machine_.writeFile(kPlayerInfo, machine_.readFile(kPlayerInfo) + "# the big one\r\n" + other);
  // A new refresh reads the mode from the file again, so it is Remove.
  checker.refresh({Disk(4, 0x4E58, 0x0570, "Big Disk")});
  EXPECT_EQ(checker.mode(), drivon::ButtonMode::Remove);
  ASSERT_TRUE(checker.pressButton());
  EXPECT_EQ(checker.mode(), drivon::ButtonMode::Add);
  EXPECT_TRUE(checker.buttonEnabled());
  EXPECT_EQ(machine_.readFile(kPlayerInfo), other);
}

class SmallDrivonTest : public DrivonTest {
 protected:
  // 256 MiB, below the 512 MiB threshold, so disks are added as FLASH.
  SmallDrivonTest() : DrivonTest(256ull << 20) {}
};

TEST_F(SmallDrivonTest, ASmallDiskIsAddedAsFlashUnderItsFallbackName) {
  // An empty name, a blanks-only vendor and an empty product leave RecordName empty, so
  // DisplayName falls back.
  UsbDeviceRecord blank = Disk(4, 3, 4, "", "   ", "");
  EXPECT_EQ(drivon::DisplayName(blank), "unknow device");
  EXPECT_EQ(drivon::RecordName(blank), "");
  EXPECT_STREQ(drivon::DiskWordFor(blank), "FLASH");
  EXPECT_STREQ(drivon::DiskWordFor(Disk(7, 3, 4, "")), "FLASH");  // H: has no volume: the query fails
  drivon::DrivonChecker checker(kPlayerInfo, texts_);
  checker.refresh({blank});
  ASSERT_TRUE(checker.pressButton());
  // The record is written with an empty quoted NAME.
  EXPECT_EQ(machine_.readFile(kPlayerInfo), "VID=0x0003\r\r\nPID=0x0004\r\r\nDISK=FLASH\r\r\nNAME=\"\"\r\r\n\r\r\n");
}

}  // namespace
