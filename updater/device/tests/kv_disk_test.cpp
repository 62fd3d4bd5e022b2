// The data drive's layout: the CHS search against the search done the
// long way, the FAT type and cluster size for media around the FAT12,
// FAT16 and FAT32 boundaries, the refusals, and the boot structures.
#include <gtest/gtest.h>

#include <cstring>

#include "updater/device/kv_disk.h"
#include "updater/device/kv_result_codes.h"

namespace pendrel {
namespace {

// Boot-sector and MBR fields are little-endian, so the low byte comes first. For example, bytes
// 0x55 and 0xAA at offset 510 give 0xAA55.
std::uint16_t le16(const std::uint8_t* p, int o) { return static_cast<std::uint16_t>(p[o] | p[o + 1] << 8); }
// Each byte is widened to 32 bits before it is shifted, so the shift by 24 cannot reach the sign
// bit of a promoted int.
std::uint32_t le32(const std::uint8_t* p, int o) {
  return std::uint32_t{p[o]} | std::uint32_t{p[o + 1]} << 8 | std::uint32_t{p[o + 2]} << 16 |
         std::uint32_t{p[o + 3]} << 24;
}

// Every position in order, each exceeding one offering the position one
// sector lower; earlier candidates win ties.
std::int32_t SearchEveryPosition(std::uint32_t t, KvChsSolution& out) {
  std::uint64_t best = 0x7FFFFFFF;
  std::uint32_t bc = 0, bh = 0, bs = 0;
  // The nesting order (cylinders outermost, then heads, then sectors) sets the preference. The
  // first exact hit has the fewest cylinders, then the fewest heads, then the fewest sectors.
  for (std::uint32_t c = 1; c <= 1024; ++c)
    for (std::uint32_t h = 1; h <= 256; ++h)
      for (std::uint32_t s = 1; s <= 63; ++s) {
        std::uint64_t p = std::uint64_t{c} * h * s;
        // An exact fit returns at once with no remainder. For 1032192, no cylinder count below
        // 1032192 / (256 * 63) = 64 can reach it, so 64×256×63 is the first hit.
        if (p == t) {
          out = KvChsSolution{static_cast<std::uint16_t>(h), static_cast<std::uint8_t>(s),
                              static_cast<std::uint16_t>(c), 0, t, 1};
          return kKvOk;
        }
        // Only positions that overshoot t produce a candidate, namely the position one step back
        // in loop order.
        if (p < t) continue;
        // Stepping back one sector: sector 0 wraps to 63 on the previous head, and head 0 wraps to
        // 256 on the previous cylinder. For t = 0, the very first position (1,1,1) overshoots, and
        // stepping back reaches cylinder 0, so the search fails.
        std::uint32_t cc = c, ch = h, cs = s - 1;
        if (cs == 0) {
          cs = 63;
          if (--ch == 0) {
            ch = 256;
            if (--cc == 0) return kKvNoChsGeometry;
          }
        }
        // After a wrap, the stepped-back position can exceed t. For example, (1,2,1) steps back to
        // (1,1,63) = 63, which is more than t = 2. The q <= t check throws such positions away.
        std::uint64_t q = std::uint64_t{cc} * ch * cs;
        if (q <= t && t - q < best) {
          best = t - q;
          bc = cc;
          bh = ch;
          bs = cs;
        }
      }
  // The best inexact position. Its remainder t − used is the part of the medium that lies beyond
  // the last whole cylinder.
  std::uint32_t used = bc * bh * bs;
  out = KvChsSolution{static_cast<std::uint16_t>(bh), static_cast<std::uint8_t>(bs), static_cast<std::uint16_t>(bc),
                      t - used, used, 0};
  return kKvOk;
}

TEST(KvDiskTest, ChsSearchFindsWhatTheSearchOfEveryPositionFinds) {
  // The values sit at edges. 16127 is one below 256×63. 1032192 is 64×256×63, and 1032193 is one
  // past it. 0xFBFFFF is one below 1024×256×63 = 16515072.
  for (std::uint32_t t : {1u, 2u, 62u, 64u, 1000u, 16127u, 99991u, 131072u, 1032192u, 1032193u, 12345677u,
                          0xFBFFFFu}) {
    KvChsSolution fast, slow;
    ASSERT_EQ(SolveChs(t, fast), kKvOk) << t;
    ASSERT_EQ(SearchEveryPosition(t, slow), kKvOk) << t;
    EXPECT_EQ(fast.cylinders, slow.cylinders) << t;
    EXPECT_EQ(fast.heads, slow.heads) << t;
    EXPECT_EQ(fast.sectorsPerTrack, slow.sectorsPerTrack) << t;
    EXPECT_EQ(fast.remainder, slow.remainder) << t;
    EXPECT_EQ(fast.usedSectors, slow.usedSectors) << t;
    EXPECT_EQ(fast.exactFit, slow.exactFit) << t;
    // The geometry plus the remainder must account for every sector of the medium.
    EXPECT_EQ(std::uint64_t{fast.cylinders} * fast.heads * fast.sectorsPerTrack + fast.remainder, t);
  }
}

TEST(KvDiskTest, ChsSearchTakesTheFewestCylindersOfAnExactFit) {
  KvChsSolution chs;
  ASSERT_EQ(SolveChs(1032192, chs), kKvOk);
  EXPECT_EQ(chs.cylinders, 64);
  EXPECT_EQ(chs.heads, 256);
  EXPECT_EQ(chs.sectorsPerTrack, 63);
  EXPECT_EQ(chs.exactFit, 1);
  // SolveChs reports a failure on standard output as well as through its code. The test pins that
  // exact line, including the CRLF.
  testing::internal::CaptureStdout();
  EXPECT_EQ(SolveChs(0, chs), kKvNoChsGeometry);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR - bad CHS solution\r\n");
}

// One row per medium: size, sector size, the force-FAT16 flag, the expected result code, and the
// expected FAT type and sectors per cluster. The last two are only checked when the result is
// kKvOk.
struct LayoutCase {
  std::uint32_t sectors, bytesPerSector;
  std::int32_t forceFat16;
  std::int32_t result;
  CKvDisk::FatType type;
  std::uint8_t sectorsPerCluster;
};

class KvDiskLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(KvDiskLayoutTest, FollowsTheMediumSize) {
  const LayoutCase& c = GetParam();
  const std::uint8_t label[] = {'K', 'L', '5', '7', '0'};
  // The label is passed as five bytes with an explicit length. It has no terminator.
  CKvDisk disk(c.sectors, c.bytesPerSector, label, 5, c.forceFat16);
  ASSERT_EQ(disk.GetLastError(), c.result);
  if (c.result != kKvOk) return;
  const std::uint8_t* b = disk.GetBootSector();
  const std::uint8_t* mbr = disk.GetMbr();
  const bool fat32 = c.type == CKvDisk::kFat32;
  EXPECT_EQ(disk.GetFatType(), c.type);
  // These are standard BPB offsets: 11 bytes per sector, 13 sectors per cluster, 14 reserved
  // sectors, 17 root entries, and 510 the boot signature.
  EXPECT_EQ(b[13], c.sectorsPerCluster);
  EXPECT_EQ(le16(b, 11), c.bytesPerSector);
  // FAT32 keeps 32 reserved sectors and no fixed root directory. FAT12 and FAT16 keep 1 reserved
  // sector and 512 root entries.
  EXPECT_EQ(le16(b, 14), fat32 ? 32 : 1);
  EXPECT_EQ(le16(b, 17), fat32 ? 0 : 512);
  EXPECT_EQ(le16(b, 510), 0xAA55);
  EXPECT_EQ(std::memcmp(b + (fat32 ? 82 : 54), c.type == CKvDisk::kFat12 ? "FAT12   " : fat32 ? "FAT32   " : "FAT16   ", 8), 0);
  // The first partition entry starts at MBR byte 446. Its type byte at +4 must match the FAT type,
  // and byte 446 marks the entry active (0x80).
  EXPECT_EQ(mbr[446 + 4], c.type == CKvDisk::kFat12 ? 0x01 : fat32 ? 0x0B : 0x06);
  EXPECT_EQ(mbr[446], 0x80);

  // One track before the partition, the partition, the sectors after the last cylinder.
  const std::uint32_t h = le32(b, 28), n = le16(b, 19) ? le16(b, 19) : le32(b, 32);
  // Hidden sectors (offset 28) must equal sectors per track (offset 24). The total n comes from
  // the 16-bit count at 19, or from the 32-bit count at 32 when that field is zero.
  EXPECT_EQ(h, le16(b, 24));
  EXPECT_EQ(le32(mbr, 446 + 8), h);
  EXPECT_EQ(le32(mbr, 446 + 12), n);
  // The sum is taken in 64 bits so that it cannot wrap before it is compared with the medium size.
  EXPECT_EQ(std::uint64_t{h} + n + disk.GetRemainder(), c.sectors);
  // The partition starts one track in: on head 1 of cylinder 0, or on
  // cylinder 1 of a one-head geometry; it ends in the last whole cylinder.
  const std::uint32_t heads = le16(b, 26);
  // With one head, sector h is the first sector of cylinder 1. With more heads, it is head 1 of
  // cylinder 0.
  EXPECT_EQ(mbr[447], heads > 1 ? 1 : 0);
  EXPECT_EQ(mbr[448], 1);
  EXPECT_EQ(mbr[449], heads > 1 ? 0 : 1);
  const std::uint32_t last = h + n - 1, perCylinder = heads * h;
  const std::uint32_t endCylinder = last / perCylinder;
  EXPECT_EQ(mbr[451], last % perCylinder / h);
  // Byte 452 keeps the 1-based sector in its low 6 bits and cylinder bits 8–9 in its top 2 bits.
  // For end cylinder 1023 (0x3FF), 0x3FF >> 2 = 0xFF, masked to 0xC0, and byte 453 holds 0xFF.
  EXPECT_EQ(mbr[452], (last % h + 1) | (endCylinder >> 2 & 0xC0));
  EXPECT_EQ(mbr[453], endCylinder & 0xFF);
  // The partition must end in the geometry's last cylinder, so the remainder lies wholly after it.
  EXPECT_EQ(endCylinder + 1u, disk.GetGeometry().cylinders);

  // The FATs hold every cluster, and the cluster count is one of this FAT type.
  const std::uint32_t fat = fat32 ? le32(b, 36) : le16(b, 22);
  // Root sectors are rounded up from 32-byte entries: 512 × 32 / 512 = 32 sectors. FAT32 has 0
  // root entries, which gives 0.
  const std::uint32_t root = (le16(b, 17) * 32 + c.bytesPerSector - 1) / c.bytesPerSector;
  // Two FAT copies are assumed. A partial cluster at the end is dropped by the integer division.
  const std::uint64_t clusters = (n - le16(b, 14) - root - 2ull * fat) / b[13];
  const std::uint32_t bits = c.type == CKvDisk::kFat12 ? 12 : fat32 ? 32 : 16;
  // Each FAT must have an entry for every cluster plus the two reserved entries. For FAT12, a FAT
  // of one 512-byte sector holds 512 × 8 / 12 = 341 entries.
  EXPECT_GE(std::uint64_t{fat} * c.bytesPerSector * 8 / bits, clusters + 2);
  // 4085 and 65525 are the cluster-count boundaries that decide the FAT type.
  if (c.type == CKvDisk::kFat12) {
    EXPECT_LT(clusters, 4085u);
  }
  if (c.type == CKvDisk::kFat16) {
    EXPECT_TRUE(clusters >= 4085 && clusters < 65525) << clusters;
  }
  if (fat32) {
    EXPECT_GE(clusters, 65525u);
  }
  EXPECT_EQ(disk.GetClusterCount(), clusters);
  // For FAT32 the disk reports one cluster as its root directory size.
  EXPECT_EQ(disk.GetRootDirSectors(), fat32 ? c.sectorsPerCluster : root);
}

// Refused rows carry 0 sectors per cluster, and their type is not checked. 0xFC0000 equals
// 1024×256×63 and is still refused. Sector sizes 256 and 0 are refused with kKvValueDoesNotFit.
INSTANTIATE_TEST_SUITE_P(
    Sizes, KvDiskLayoutTest,
    testing::Values(LayoutCase{6144, 512, 0, kKvOk, CKvDisk::kFat12, 8},           // 3 MiB
                    LayoutCase{8192, 512, 0, kKvOk, CKvDisk::kFat12, 8},           // 4 MiB, the last FAT12
                    LayoutCase{2048, 2048, 0, kKvOk, CKvDisk::kFat12, 8},          // 4 MiB of 2048-byte sectors
                    LayoutCase{8401, 512, 0, kKvOk, CKvDisk::kFat16, 1},           // the first FAT16 row
                    LayoutCase{32768, 512, 0, kKvOk, CKvDisk::kFat16, 1},          // 16 MiB
                    LayoutCase{65536, 512, 0, kKvOk, CKvDisk::kFat16, 1},          // 32 MiB, the last FAT16
                    // Just above the first rows of the FAT32 table a FAT32 volume would
                    // have fewer than 65525 clusters: these get FAT16 with its table's size.
                    LayoutCase{66601, 512, 0, kKvOk, CKvDisk::kFat16, 2},
                    LayoutCase{132000, 512, 0, kKvOk, CKvDisk::kFat16, 4},
                    LayoutCase{262200, 512, 0, kKvOk, CKvDisk::kFat16, 8},
                    LayoutCase{68000, 512, 0, kKvOk, CKvDisk::kFat32, 1},
                    LayoutCase{140000, 512, 0, kKvOk, CKvDisk::kFat32, 2},
                    LayoutCase{131072, 512, 0, kKvOk, CKvDisk::kFat32, 1},         // 64 MiB
                    LayoutCase{4000000, 512, 0, kKvOk, CKvDisk::kFat32, 8},        // 1.9 GiB
                    LayoutCase{2097152, 512, 1, kKvOk, CKvDisk::kFat16, 32},       // 1 GiB asked as FAT16
                    LayoutCase{6144, 512, 1, kKvMediumTooSmall, CKvDisk::kFat16, 0},
                    LayoutCase{8300, 512, 0, kKvMediumTooSmall, CKvDisk::kFat16, 0},   // cluster size 0
                    LayoutCase{66000, 512, 0, kKvMediumTooSmall, CKvDisk::kFat32, 0},  // cluster size 0
                    LayoutCase{4194305, 512, 1, kKvFat16TooLarge, CKvDisk::kFat16, 0},  // too large for FAT16
                    LayoutCase{4194304, 512, 1, kKvFat16TooLarge, CKvDisk::kFat16, 0},  // 2 GiB: 65526 clusters
                    LayoutCase{4190000, 512, 1, kKvOk, CKvDisk::kFat16, 64},            // 65459 clusters
                    LayoutCase{40, 512, 0, kKvMediumTooSmall, CKvDisk::kFat12, 0},     // no room for the FATs
                    LayoutCase{0xFC0000, 512, 0, kKvNoChsGeometry, CKvDisk::kFat32, 0},
                    LayoutCase{0, 512, 0, kKvNoChsGeometry, CKvDisk::kFat12, 0},
                    LayoutCase{8192, 256, 0, kKvValueDoesNotFit, CKvDisk::kFat12, 0},
                    LayoutCase{8192, 0, 0, kKvValueDoesNotFit, CKvDisk::kFat12, 0}));

// This test pins the FAT32 fields at these offsets: root cluster 2 at 44, FSInfo sector 1 at 48,
// backup boot sector 6 at 50, drive number 0x80 at 64 and extended signature 0x29 at 66. The
// FSInfo free count and next-free hint are both 0xFFFFFFFF, meaning unknown.
TEST(KvDiskTest, Fat32HasItsInformationSectorsAndFatStart) {
  CKvDisk disk(131072, 512, reinterpret_cast<const std::uint8_t*>("KL570"), 5, 0);
  ASSERT_EQ(disk.GetLastError(), kKvOk);
  const std::uint8_t* b = disk.GetBootSector();
  EXPECT_EQ(le32(b, 44), 2u);
  EXPECT_EQ(le16(b, 48), 1);
  EXPECT_EQ(le16(b, 50), 6);
  EXPECT_EQ(b[64], 0x80);
  EXPECT_EQ(b[66], 0x29);
  const std::uint8_t* info = disk.GetFsInfo();
  EXPECT_EQ(le32(info, 0), 0x41615252u);
  EXPECT_EQ(le32(info, 484), 0x61417272u);
  EXPECT_EQ(le32(info, 488), 0xFFFFFFFFu);
  EXPECT_EQ(le32(info, 492), 0xFFFFFFFFu);
  EXPECT_EQ(le32(info, 508), 0xAA550000u);
  EXPECT_EQ(le16(disk.GetThirdSector(), 510), 0xAA55);
  // Entry 0 carries media byte 0xF8. Entries 1 and 2, the second being the root directory's
  // cluster, are end-of-chain values in 28 bits. Byte 12 stays zero. A two-byte buffer cannot hold
  // the twelve bytes, so it is refused.
  CKvByteArray fat(512);
  ASSERT_EQ(disk.WriteFatStart(fat), kKvOk);
  const std::uint8_t start[] = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F, 0x00};
  EXPECT_EQ(std::memcmp(fat.Data(), start, sizeof start), 0);
  CKvByteArray tooSmall(2);
  EXPECT_EQ(disk.WriteFatStart(tooSmall), kKvValueDoesNotFit);
}

// The label is blank-padded in the root directory's entry and in the boot
// sector's label field, which must agree.
TEST(KvDiskTest, LabelIsBlankPaddedInBothPlaces) {
  // The label field sits at 43 in FAT12 and FAT16 boot sectors and at 71 in FAT32. The 4-byte
  // serial number comes just before it.
  const struct {
    std::uint32_t sectors;
    int labelField;
  } cases[] = {{6144, 43}, {32768, 43}, {131072, 71}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sectors);
    CKvDisk disk(c.sectors, 512, reinterpret_cast<const std::uint8_t*>("KL570"), 5, 0);
    ASSERT_EQ(disk.GetLastError(), kKvOk);
    EXPECT_EQ(std::memcmp(disk.GetLabel(), "KL570      ", 11), 0);
    EXPECT_EQ(std::memcmp(disk.GetBootSector() + c.labelField, "KL570      ", 11), 0);
    EXPECT_EQ(le32(disk.GetBootSector(), c.labelField - 4), 0u);  // the serial number
  }
  // With no label, the boot sector falls back to a blank-padded "NO NAME".
  CKvDisk unnamed(32768, 512, nullptr, 0, 0);
  ASSERT_EQ(unnamed.GetLastError(), kKvOk);
  EXPECT_EQ(std::memcmp(unnamed.GetBootSector() + 43, "NO NAME    ", 11), 0);
}

TEST(KvDiskTest, LabelIsCutAtElevenBytes) {
  // A 17-byte label keeps only its first 11 bytes.
  CKvDisk disk(32768, 512, reinterpret_cast<const std::uint8_t*>("A-VERY-LONG-LABEL"), 17, 0);
  ASSERT_EQ(disk.GetLastError(), kKvOk);
  EXPECT_EQ(disk.GetLabelLength(), 11u);
  EXPECT_EQ(std::memcmp(disk.GetLabel(), "A-VERY-LONG", 11), 0);
}

}  // namespace
}  // namespace pendrel
