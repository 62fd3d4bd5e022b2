// The player in mass-storage mode over the machine's virtual player:
// opening it in its three states, the download of the system drives, and
// the faults of files and player that must end in their result codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_usb_msc_dev.h"
#include "updater/device/tests/msc_player_kit.h"

namespace pendrel {
namespace {

using test::MscPlayerKit;

// Each system drive holds its component's image, then 0xFF to the end of its allocation.
void expectSystemDrivesWritten(const MscPlayerKit& kit) {
  // Records are counted from 1, so record r uses tags[r − 1] to find its image file and its
  // allocation.
  const std::uint8_t tags[] = {0x50, 0x01, 0x00, 0x02};
  for (std::size_t record = 1; record <= 4; ++record) {
    std::string path = kit.imagePath(devices::kSystemDriveType, tags[record - 1]);
    std::string drive = test::HostFileBytes(path), image = kit.imageOf(record);
    std::uint64_t allocated = 0;
    for (const auto& d : kit.description().drives)
      if (d.type == devices::kSystemDriveType && d.tag == tags[record - 1]) allocated = d.size;
    ASSERT_EQ(drive.size(), allocated) << path;
    ASSERT_GE(drive.size(), image.size()) << path;
    EXPECT_TRUE(drive.compare(0, image.size(), image) == 0) << path;
    // Everything past the image must be 0xFF. find_first_not_of returning npos proves it.
    EXPECT_EQ(drive.find_first_not_of('\xFF', image.size()), std::string::npos) << path;
  }
}

// Checks the product version and gives every system drive the same expected component version.
void expectVersions(CKvUsbMscDev& device, const CKvVersionInfo& product, const CKvVersionInfo& component) {
  EXPECT_EQ(device.GetCurrentVersion(), product);
  ASSERT_NE(device.GetCurrentComponentVersions(), nullptr);
  for (std::uint32_t i = 0; i < device.GetSystemDriveCount(); ++i)
    EXPECT_EQ(*device.GetCurrentComponentVersions()->At(i), component) << i;
}

TEST(KvUsbMscDevTest, StepCountsOfTheSequences) {
  MscPlayerKit kit("xp");
  CKvUsbMscDev device(&kit.kit.updater);
  ASSERT_EQ(device.GetLastError(), kKvOk);
  ASSERT_EQ(device.GetSystemDriveCount(), 4);
  // Pairs of sequence kind and expected step count. Kinds 2 and 5 and the invalid kind −1 all
  // report zero steps.
  const std::pair<std::int32_t, std::int32_t> counts[] = {{0, 29}, {1, 14}, {3, 2}, {4, 3}, {2, 0}, {5, 0}, {-1, 0}};
  for (auto [kind, steps] : counts) EXPECT_EQ(device.GetStepCount(kind), steps) << kind;
}

// The vanished knob hides the player. Open then fails, but the upgrade versions are still read
// from the component files, and the current versions stay at their defaults.
TEST(KvUsbMscDevTest, PlayerNotFoundStillKnowsTheUpgradeVersions) {
  MscPlayerKit kit("xp");
  kit.knob("vanished", "1");
  CKvUsbMscDev device(&kit.kit.updater);
  EXPECT_EQ(device.Open(), kKvPlayerNotFound);
  EXPECT_EQ(device.GetUpgradeVersion(), CKvVersionInfo(1, 2, 3));
  ASSERT_NE(device.GetUpgradeComponentVersions(), nullptr);
  EXPECT_EQ(*device.GetUpgradeComponentVersions()->At(3), CKvVersionInfo(4, 5, 6));
  expectVersions(device, CKvVersionInfo(), CKvVersionInfo());
}

TEST(KvUsbMscDevTest, UnreadableTableOpensForFormatOnlyAndFormatRepairsIt) {
  MscPlayerKit kit("xp");
  kit.knob("table-unreadable", "1");
  CKvUsbMscDev device(&kit.kit.updater);
  ASSERT_EQ(device.Open(), kKvMediaTableUnreadable);
  EXPECT_EQ(device.GetNeedsFormat(), 1);
  EXPECT_EQ(device.GetMediaTable().count, 0);
  for (std::uint8_t i = 0; i < 4; ++i) EXPECT_EQ(device.GetSystemDrive(i)->GetDriveNumber(), kNoDriveNumber);
  EXPECT_EQ(device.GetDataDrive()->GetDriveNumber(), kNoDriveNumber);
  expectVersions(device, CKvVersionInfo(), CKvVersionInfo());
  // The value is preset to 1 so that the expectation proves CheckMediaLayout wrote 0.
  std::int32_t matches = 1;
  EXPECT_EQ(device.CheckMediaLayout(matches), kKvOk);
  EXPECT_EQ(matches, 0);

  // The sequence order is PrepareForDownload, then FormatAndDownload, then FinishDownload. Open is
  // called again afterwards to read the new versions back from the player.
  ASSERT_EQ(device.PrepareForDownload(), kKvOk);
  ASSERT_EQ(device.FormatAndDownload(), kKvOk) << kit.kit.errors().errorCode();
  ASSERT_EQ(device.FinishDownload(), kKvOk);
  ASSERT_EQ(device.Open(), kKvOk);
  expectVersions(device, CKvVersionInfo(1, 2, 3), CKvVersionInfo(4, 5, 6));
  expectSystemDrivesWritten(kit);
}

class KvDownloadTest : public testing::TestWithParam<const char*> {};

TEST_P(KvDownloadTest, WritesEverySystemDriveAndLeavesTheDataDrive) {
  MscPlayerKit kit(GetParam(), 16u << 20);
  // A snapshot of the data drive image. After the download it must be byte-identical, which proves
  // DownloadSystemDrives never writes there.
  const std::string dataBefore = test::HostFileBytes(kit.dataImagePath());
  ASSERT_FALSE(dataBefore.empty());
  CKvUsbMscDev device(&kit.kit.updater);
  ASSERT_EQ(device.Open(), kKvOk);
  EXPECT_EQ(device.GetDriveLetter(), static_cast<wchar_t>(kit.description().letter));
  expectVersions(device, CKvVersionInfo(1, 0, 0), CKvVersionInfo(1, 0, 0));
  // The value is preset to 0 so that a match is seen only if CheckMediaLayout writes 1.
  std::int32_t matches = 0;
  ASSERT_EQ(device.CheckMediaLayout(matches), kKvOk);
  EXPECT_EQ(matches, 1);

  ASSERT_EQ(device.PrepareForDownload(), kKvOk);
  ASSERT_EQ(device.DownloadSystemDrives(), kKvOk) << kit.kit.errors().errorCode();
  ASSERT_EQ(device.FinishDownload(), kKvOk);
  expectSystemDrivesWritten(kit);
  EXPECT_TRUE(test::HostFileBytes(kit.dataImagePath()) == dataBefore);
  ASSERT_EQ(device.Open(), kKvOk);
  expectVersions(device, CKvVersionInfo(1, 2, 3), CKvVersionInfo(4, 5, 6));

  // Open and lock, a table, erase and write per drive, verify, unlock and close.
  std::vector<std::int32_t> tasks;
  for (const auto& t : kit.kit.progress.tasks) tasks.push_back(t.task);
  // The four middle pairs, 7/18 through 10/21, fall one pair per system drive, between the table
  // read (3) and the verify (5).
  const std::vector<std::int32_t> expected = {2, 3, 7, 18, 8, 19, 9, 20, 10, 21, 5, 45, 46};
  EXPECT_EQ(tasks, expected);
}

INSTANTIATE_TEST_SUITE_P(Os, KvDownloadTest, testing::Values("xp", "98"));

// A component file that cannot be used stops Open with its code.
TEST(KvUsbMscDevTest, UnusableComponentFileStopsOpen) {
  // A missing file fails at opening, and a header with no marker fails at parsing. Both report
  // extra code 3.
  const std::pair<std::string, std::int32_t> cases[] = {
      {"", kKvComponentFileOpen},  // no file
      {"Product Version: 1.0.0\nno marker follows", kKvComponentFileNoMarker},
  };
  for (const auto& [bytes, code] : cases) {
    MscPlayerKit kit("xp");
    // hostPath maps the simulated C: path to the host file, so the file can be removed from
    // outside the machine.
    std::string path = kit.machine.hostPath("C:\\fw\\kvrxsys.sb");
    if (bytes.empty())
      std::filesystem::remove(path);
    else
      kit.writeFile("C:\\fw\\kvrxsys.sb", bytes);
    CKvUsbMscDev device(&kit.kit.updater);
    EXPECT_EQ(device.Open(), code);
    EXPECT_EQ(kit.kit.errors().extraCode(), 3);
  }
}

struct FaultCase {
  const char* os;
  const char* knob;
  const char* value;
  // Expected results per fault: one for DownloadSystemDrives and one for FormatAndDownload.
  std::int32_t download, formatAndDownload;  // what each sequence answers
};

class KvDeviceFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(KvDeviceFaultTest, SequenceEndsWithTheFaultsCode) {
  const FaultCase& c = GetParam();
  // Each fault runs once per sequence, each time with a fresh kit and device. The knob is set only
  // after Open and PrepareForDownload, so those two calls succeed.
  for (bool format : {false, true}) {
    MscPlayerKit kit(c.os, 16u << 20);
    CKvUsbMscDev device(&kit.kit.updater);
    ASSERT_EQ(device.Open(), kKvOk);
    ASSERT_EQ(device.PrepareForDownload(), kKvOk);
    kit.knob(c.knob, c.value);
    std::int32_t r = format ? device.FormatAndDownload() : device.DownloadSystemDrives();
    EXPECT_EQ(r, format ? c.formatAndDownload : c.download) << c.knob << (format ? " format" : " download");
    // FinishDownload's result is ignored. It is called only to end the sequence after the fault.
    device.FinishDownload();
  }
}

// The vendor sense value fails only the sequence that formats. A plain download still answers
// kKvOk.
INSTANTIATE_TEST_SUITE_P(
    Knobs, KvDeviceFaultTest,
    testing::Values(FaultCase{"xp", "write-fail", "1", kKvCheckCondition, kKvCheckCondition},
                    FaultCase{"98", "write-fail", "1", kKvCheckCondition, kKvCheckCondition},
                    FaultCase{"xp", "corrupt-readback", "1", kKvVerifyMismatch, kKvVerifyMismatch},
                    FaultCase{"98", "corrupt-readback", "1", kKvVerifyMismatch, kKvVerifyMismatch},
                    FaultCase{"xp", "stamp-lost", "1", kKvVerifyMismatch, kKvVerifyMismatch},
                    FaultCase{"xp", "vanish-after", "12", kKvIoctlFailed, kKvIoctlFailed},
                    FaultCase{"98", "vanish-after", "12", kKvIoctlFailed, kKvIoctlFailed},
                    FaultCase{"xp", "vendor-sense", "0x0204:06", kKvOk, kKvCheckCondition}));

}  // namespace
}  // namespace pendrel
