// The formatter over a medium kept in memory, on both Windows families: the
// volume it writes passes fsck.fat and carries the label for each FAT type,
// the partition table points at it, nothing beyond the medium is touched;
// a read-back that differs and a medium the cluster table refuses end in
// their codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/wait.h>
#include <string>
#include <vector>

#include "platform/testing/temp_machine.h"
#include "updater/device/kv_data_drive.h"
#include "updater/device/kv_formatter.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_scsi.h"
#include "updater/device/tests/msc_player_kit.h"
#include "updater/device/tests/updater_kit.h"

namespace pendrel {
namespace {

// A disk of whole sectors in memory, answering READ CAPACITY, READ(10) and
// WRITE(10). Like the NT transport it addresses the physical drive after
// FindPhysicalDrive and the volume (from the partition's first sector)
// after Open; the 9x transport never leaves the physical drive.
class MemoryDisk : public CKvScsi {
 public:
  MemoryDisk(CKvUpdater* owner, std::uint32_t sectors, std::uint32_t sectorSize)
      : CKvScsi(owner, "MemoryDisk"), sectorSize(sectorSize), bytes(std::size_t{sectors} * sectorSize, '\xA5') {}

  std::int32_t Open() override {
    physical = false;
    return kKvOk;
  }
  std::int32_t FindPhysicalDrive() override {
    physical = true;
    return kKvOk;
  }
  std::int32_t Lock(std::int32_t) override { return kKvOk; }
  std::int32_t LockForFormat(std::int32_t) override { return kKvOk; }
  std::int32_t EndFormatAccess(std::int32_t) override { return kKvOk; }
  std::int32_t Unlock(std::int32_t) override { return kKvOk; }
  std::int32_t Close() override { return kKvOk; }
  std::int32_t Dismount() override { return kKvOk; }
  std::int32_t GetGeometry(KvDriveGeometry&) override { return kKvOk; }
  std::int32_t FindDevice() override { return kKvOk; }

  std::int32_t SendCdb(CKvByteArray& cdb, std::uint32_t cdbLength, std::int32_t, CKvByteArray& response) override {
    const std::uint8_t* c = cdb.Data();
    if (c[0] == 0x25) {
      const std::uint32_t last = static_cast<std::uint32_t>(bytes.size() / sectorSize) - 1;
      const std::uint8_t answer[8] = {static_cast<std::uint8_t>(last >> 24), static_cast<std::uint8_t>(last >> 16),
                                      static_cast<std::uint8_t>(last >> 8),  static_cast<std::uint8_t>(last),
                                      static_cast<std::uint8_t>(sectorSize >> 24), static_cast<std::uint8_t>(sectorSize >> 16),
                                      static_cast<std::uint8_t>(sectorSize >> 8),  static_cast<std::uint8_t>(sectorSize)};
      return response.CopyFrom(answer, sizeof answer, 0);
    }
    const std::uint64_t lba = std::uint64_t{c[2]} << 24 | std::uint64_t{c[3]} << 16 | std::uint64_t{c[4]} << 8 | c[5];
    const std::uint64_t count = std::uint64_t{c[7]} << 8 | c[8];
    const std::uint64_t at = (lba + (physical ? 0 : volumeStart())) * sectorSize, length = count * sectorSize;
    if (at + length > bytes.size()) {
      ++outOfRange;
      return kKvSectorWrite;
    }
    if (c[0] == 0x2A) {
      if (cdb.GetCount() - cdbLength != length) return kKvValueDoesNotFit;
      std::memcpy(bytes.data() + at, c + cdbLength, length);
      return kKvOk;
    }
    std::string back = bytes.substr(at, length);
    if (corruptReadBack && !back.empty()) back[0] = static_cast<char>(back[0] ^ 1);
    return response.CopyFrom(reinterpret_cast<const std::uint8_t*>(back.data()), static_cast<std::uint32_t>(length), 0);
  }

  // The partition's first sector, from the master boot record.
  std::uint32_t volumeStart() const {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 446 + 8;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  }

  std::uint32_t sectorSize;
  std::string bytes;
  bool physical = true;
  bool corruptReadBack = false;
  int outOfRange = 0;
};

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    out += "status " + std::to_string(WEXITSTATUS(::pclose(p)));
  }
  return out;
}

struct FormatCase {
  const char* os;
  std::uint32_t sectors, sectorSize;
  const char* fatType;  // as the boot sector names it
};

class KvFormatterTest : public testing::TestWithParam<FormatCase> {};

TEST_P(KvFormatterTest, WritesAVolumeTheCheckerAccepts) {
  const FormatCase& c = GetParam();
  kltest::TempMachine machine(test::SimulatedOs(c.os));
  test::UpdaterKit kit;
  MemoryDisk disk(&kit.updater, c.sectors, c.sectorSize);
  CKvDataDrive drive;
  ASSERT_EQ(drive.Init(&disk, &kit.updater, nullptr), kKvOk);
  CKvFormatter formatter(&kit.updater, &drive, &disk);
  ASSERT_EQ(formatter.Format(0, L"KL570", 5), kKvOk) << kit.errors().errorCode();
  EXPECT_EQ(formatter.GetSectorSize(), c.sectorSize);
  EXPECT_EQ(disk.outOfRange, 0);

  const std::string& image = disk.bytes;
  EXPECT_EQ(image.substr(510, 2), "\x55\xAA");
  EXPECT_EQ(static_cast<std::uint8_t>(image[446]), 0x80);
  const std::size_t volume = std::size_t{disk.volumeStart()} * c.sectorSize;
  ASSERT_GT(volume, 0u);
  ASSERT_LT(volume, image.size());
  // The track before the partition is zero but for the boot record.
  EXPECT_EQ(image.find_first_not_of('\0', 512), volume) << "the hidden sectors are not zero";
  // So are the sectors after the last whole cylinder.
  const auto* entry = reinterpret_cast<const std::uint8_t*>(image.data()) + 446 + 12;
  const std::uint32_t partition = entry[0] | entry[1] << 8 | entry[2] << 16 | entry[3] << 24;
  EXPECT_EQ(image.find_first_not_of('\0', volume + std::size_t{partition} * c.sectorSize), std::string::npos);
  const bool fat32 = std::string(c.fatType) == "FAT32   ";
  EXPECT_EQ(image.substr(volume + (fat32 ? 82 : 54), 8), c.fatType);

  std::string path = machine.hostPath("C:\\") + "/volume.img";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << image.substr(volume);
  std::string fsck = run("fsck.fat -n '" + path + "'");
  EXPECT_NE(fsck.find("status 0"), std::string::npos) << fsck;
  std::string dir = run("mdir -i '" + path + "' ::");
  EXPECT_NE(dir.find("Volume in drive : is KL570"), std::string::npos) << dir;

  // The master boot record, the boot area, the FATs and the root directory,
  // each written and read back.
  std::vector<std::int32_t> tasks;
  for (const auto& t : kit.progress.tasks) tasks.push_back(t.task);
  EXPECT_EQ(tasks.front(), 30);
  EXPECT_EQ(tasks.back(), std::string(c.os) == "xp" ? 44 : 31);
}

INSTANTIATE_TEST_SUITE_P(Media, KvFormatterTest,
                         testing::Values(FormatCase{"98", 6144, 512, "FAT12   "},    // 3 MiB
                                         FormatCase{"xp", 6144, 512, "FAT12   "},
                                         FormatCase{"98", 2048, 2048, "FAT12   "},    // 4 MiB of 2048-byte sectors
                                         FormatCase{"98", 32768, 512, "FAT16   "},   // 16 MiB
                                         FormatCase{"98", 65536, 512, "FAT16   "},   // 32 MiB, the last FAT16
                                         FormatCase{"98", 66601, 512, "FAT16   "},   // too few clusters for FAT32
                                         FormatCase{"xp", 68000, 512, "FAT32   "},
                                         FormatCase{"98", 131072, 512, "FAT32   "},  // 64 MiB
                                         FormatCase{"xp", 200000, 512, "FAT32   "}), // 98 MiB, 2 sectors per cluster
                         [](const testing::TestParamInfo<FormatCase>& info) {
                           return std::string(info.param.os == std::string("xp") ? "xp_" : "w98_") +
                                  std::to_string(info.param.sectors) + "x" + std::to_string(info.param.sectorSize);
                         });

TEST(KvFormatterFailures, ReadBackThatDiffersAndRefusedMedium) {
  kltest::TempMachine machine(test::SimulatedOs("98"));
  struct Case {
    std::uint32_t sectors;
    bool corrupt;
    std::int32_t result;
  } cases[] = {{32768, true, kKvVerifyMismatch}, {8300, false, kKvMediumTooSmall}, {66000, false, kKvMediumTooSmall}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sectors);
    test::UpdaterKit kit;
    MemoryDisk disk(&kit.updater, c.sectors, 512);
    disk.corruptReadBack = c.corrupt;
    CKvDataDrive drive;
    ASSERT_EQ(drive.Init(&disk, &kit.updater, nullptr), kKvOk);
    const std::string before = disk.bytes;
    CKvFormatter formatter(&kit.updater, &drive, &disk);
    EXPECT_EQ(formatter.Format(0, L"KL570", 5), c.result);
    // A refused medium is not touched at all.
    if (!c.corrupt) {
      EXPECT_TRUE(disk.bytes == before);
    }
  }
}

}  // namespace
}  // namespace pendrel
