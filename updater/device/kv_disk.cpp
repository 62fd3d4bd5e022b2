#include "updater/device/kv_disk.h"

#include <cstdio>
#include <cstring>

#include "updater/device/kv_result_codes.h"

namespace pendrel {
namespace {

constexpr std::uint32_t kMaxCylinders = 1024;
constexpr std::uint32_t kMaxHeads = 256;
constexpr std::uint32_t kMaxSectors = 63;
constexpr std::uint32_t kFat12Bytes = 0x400000;
constexpr std::uint32_t kFat16Bytes = 0x2000000;
constexpr std::uint16_t kRootEntries = 512;
constexpr std::uint16_t kFat32Reserved = 32;
constexpr std::uint8_t kFatCount = 2;

struct ClusterRow {
  std::uint32_t limit;
  std::uint8_t sectorsPerCluster;
};
constexpr ClusterRow kFat16Clusters[] = {{8400, 0},     {65536, 1},    {131072, 2},   {262144, 4},    {524288, 8},
                                         {1048576, 16}, {2097152, 32}, {4194304, 64}, {0xFFFFFFFF, 0}};
constexpr ClusterRow kFat32Clusters[] = {{66600, 0},     {131072, 1},    {262144, 2},    {532480, 4},
                                         {16777216, 8},  {33554432, 16}, {67108864, 32}, {0xFFFFFFFF, 64}};

template <std::size_t N>
std::uint8_t clusterSize(const ClusterRow (&table)[N], std::uint32_t totalSectors) {
  for (const ClusterRow& row : table)
    if (row.limit >= totalSectors) return row.sectorsPerCluster;
  return 0;
}

void put16(std::uint8_t* p, std::uint32_t offset, std::uint16_t v) {
  p[offset] = static_cast<std::uint8_t>(v);
  p[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t get16(const std::uint8_t* p, std::uint32_t offset) {
  return static_cast<std::uint16_t>(p[offset] | p[offset + 1] << 8);
}

std::uint32_t get32(const std::uint8_t* p, std::uint32_t offset) {
  return std::uint32_t{p[offset]} | std::uint32_t{p[offset + 1]} << 8 | std::uint32_t{p[offset + 2]} << 16 |
         std::uint32_t{p[offset + 3]} << 24;
}

bool isFatSectorSize(std::uint32_t bytes) { return bytes == 512 || bytes == 1024 || bytes == 2048 || bytes == 4096; }

}  // namespace

// The search runs cylinders outermost, heads, then sectors innermost. Each
// position whose product first exceeds T offers the position one sector
// lower as a candidate; within one (cylinders, heads) row the products rise
// with the sectors, so only the first exceeding position of a row can offer
// a candidate of at most T, and the row is settled with one division.
std::int32_t SolveChs(std::uint32_t totalSectors, KvChsSolution& out) {
  out = KvChsSolution{};
  const std::uint64_t t = totalSectors;
  if (totalSectors >= CKvDisk::kLargestChsSectors) {
    out.cylinders = 1;
    out.heads = 1;
    out.sectorsPerTrack = 16;
    return kKvOk;
  }
  std::uint64_t best = 0x7FFFFFFF;
  std::uint32_t bc = 0, bh = 0, bs = 0;
  auto offer = [&](std::uint32_t c, std::uint32_t h, std::uint32_t s) {
    std::uint64_t product = std::uint64_t{c} * h * s;
    if (product <= t && t - product < best) {
      best = t - product;
      bc = c;
      bh = h;
      bs = s;
    }
  };
  for (std::uint32_t c = 1; c <= kMaxCylinders; ++c) {
    for (std::uint32_t h = 1; h <= kMaxHeads; ++h) {
      const std::uint64_t track = std::uint64_t{c} * h;
      if (track > t) {
        // (c, h, 1) exceeds: the candidate is the last position before it.
        if (h > 1)
          offer(c, h - 1, kMaxSectors);
        else if (c > 1)
          offer(c - 1, kMaxHeads, kMaxSectors);
        else {
          std::printf("ERROR - bad CHS solution\r\n");
          return kKvNoChsGeometry;
        }
        // Every further row of these cylinders exceeds T from its first
        // sector, and what it offers lies above T as well.
        break;
      }
      // Sectors of this row that stay within T; both fit in 32 bits, whose
      // division is the cheaper one.
      const std::uint64_t fit = static_cast<std::uint32_t>(t) / static_cast<std::uint32_t>(track);
      if (fit <= kMaxSectors && fit * track == t) {
        out.cylinders = static_cast<std::uint16_t>(c);
        out.heads = static_cast<std::uint16_t>(h);
        out.sectorsPerTrack = static_cast<std::uint8_t>(fit);
        out.usedSectors = totalSectors;
        out.remainder = 0;
        out.exactFit = 1;
        return kKvOk;
      }
      if (fit < kMaxSectors) offer(c, h, static_cast<std::uint32_t>(fit));
    }
  }
  out.cylinders = static_cast<std::uint16_t>(bc);
  out.heads = static_cast<std::uint16_t>(bh);
  out.sectorsPerTrack = static_cast<std::uint8_t>(bs);
  out.usedSectors = static_cast<std::uint32_t>(std::uint64_t{bc} * bh * bs);
  out.remainder = totalSectors - out.usedSectors;
  return kKvOk;
}

CKvDisk::CKvDisk(std::uint32_t totalSectors, std::uint32_t bytesPerSector, const std::uint8_t* label,
                 std::uint32_t labelLength, std::int32_t forceFat16)
    : CKvBase("CKvDisk"), m_totalSectors(totalSectors), m_bytesPerSector(bytesPerSector) {
  // The directory entry holds eleven name bytes; a longer label is cut there.
  m_labelLength = label ? (labelLength < kLabelBytes ? labelLength : kLabelBytes) : 0;
  if (m_labelLength) std::memcpy(m_label, label, m_labelLength);
  // Every structure here is a 512-byte sector at the start of a medium sector.
  if (!isFatSectorSize(bytesPerSector)) {
    SetError(kKvValueDoesNotFit, 0);
    return;
  }
  ChooseFatType(forceFat16);
  std::int32_t r = SolveChs(totalSectors, m_chs);
  if (r == kKvOk && totalSectors >= kLargestChsSectors) r = kKvNoChsGeometry;
  if (r == kKvOk) r = BuildBootSector();
  // Readers tell FAT32 from FAT16 by the cluster count alone: just above
  // each of the first rows of the FAT32 table the volume would have fewer
  // than 65525 clusters and be read as FAT16, that is, as damaged. Such a
  // medium gets the FAT16 layout of its size instead.
  if (r == kKvOk && m_fatType == kFat32 && GetClusterCount() < kFewestFat32Clusters) {
    m_fatType = kFat16;
    r = BuildBootSector();
  }
  if (r == kKvOk) r = CheckClusterCount();
  if (r == kKvOk) r = BuildMbr();
  if (r == kKvOk) ComputeRootDirSectors();
  if (r != kKvOk) SetError(r, 0);
}

void CKvDisk::ChooseFatType(std::int32_t forceFat16) {
  const std::uint64_t bytes = std::uint64_t{m_totalSectors} * m_bytesPerSector;
  if (forceFat16)
    m_fatType = kFat16;
  else if (bytes <= kFat12Bytes)
    m_fatType = kFat12;
  else if (bytes <= kFat16Bytes)
    m_fatType = kFat16;
  else
    m_fatType = kFat32;
}

// Readers know the FAT type by the cluster count alone: a volume whose count
// lies outside its type's range is read as another type, that is, as
// damaged. FAT16 at its largest cluster size holds up to 65524 clusters,
// which a medium of 2 GiB already exceeds.
std::int32_t CKvDisk::CheckClusterCount() const {
  const std::uint32_t clusters = GetClusterCount();
  switch (m_fatType) {
    case kFat12: return clusters < kFewestFat16Clusters ? kKvOk : kKvMediumTooSmall;
    case kFat16:
      if (clusters < kFewestFat16Clusters) return kKvMediumTooSmall;
      return clusters < kFewestFat32Clusters ? kKvOk : kKvFat16TooLarge;
    case kFat32: return clusters >= kFewestFat32Clusters ? kKvOk : kKvMediumTooSmall;
  }
  return kKvUnknownFatType;
}

std::uint16_t CKvDisk::GetReservedSectors() const { return get16(m_bootSector, 14); }

std::uint32_t CKvDisk::GetClusterCount() const {
  const std::uint32_t spc = GetSectorsPerCluster();
  const std::uint32_t rootSectors = (std::uint32_t{get16(m_bootSector, 17)} * 32 + m_bytesPerSector - 1) / m_bytesPerSector;
  const std::uint64_t overhead = std::uint64_t{GetReservedSectors()} + rootSectors + std::uint64_t{kFatCount} * GetFatSectors();
  if (spc == 0 || m_partitionSectors <= overhead) return 0;
  return static_cast<std::uint32_t>((m_partitionSectors - overhead) / spc);
}

std::uint32_t CKvDisk::GetFatSectors() const {
  return m_fatType == kFat32 ? get32(m_bootSector, 36) : get16(m_bootSector, 22);
}

std::int32_t CKvDisk::BuildBootSector() {
  std::uint8_t* b = m_bootSector;
  std::memset(b, 0, kSectorBytes);
  const bool fat32 = m_fatType == kFat32;
  std::uint8_t spc = 8;
  if (m_fatType == kFat16) spc = clusterSize(kFat16Clusters, m_totalSectors);
  if (fat32) spc = clusterSize(kFat32Clusters, m_totalSectors);
  // A cluster size of 0 marks the tables' end rows: a medium too small for
  // its FAT type, or one too large for FAT16 when FAT16 was asked for.
  if (spc == 0) return m_fatType == kFat16 && m_totalSectors > kFat16Clusters[0].limit ? kKvFat16TooLarge
                                                                                       : kKvMediumTooSmall;

  const std::uint32_t hidden = m_chs.sectorsPerTrack;
  m_partitionSectors = m_chs.usedSectors - hidden;
  const std::uint32_t n = m_partitionSectors;
  const std::uint16_t reserved = fat32 ? kFat32Reserved : 1;
  const std::uint16_t rootEntries = fat32 ? 0 : kRootEntries;

  b[0] = 0xEB;
  b[1] = 0x3E;
  b[2] = 0x90;
  std::memcpy(b + 3, "MSWIN4.1", 8);
  put16(b, 11, static_cast<std::uint16_t>(m_bytesPerSector));
  b[13] = spc;
  put16(b, 14, reserved);
  b[16] = kFatCount;
  put16(b, 17, rootEntries);
  const bool small = n <= kFat16Bytes / m_bytesPerSector && n < 65536;
  put16(b, 19, small ? static_cast<std::uint16_t>(n) : 0);
  b[21] = 0xF8;
  put16(b, 24, m_chs.sectorsPerTrack);
  put16(b, 26, m_chs.heads);
  put32(b, 28, hidden);
  put32(b, 32, small ? 0 : n);

  const std::uint32_t r = (std::uint32_t{rootEntries} * 32 + m_bytesPerSector - 1) / m_bytesPerSector;
  if (n <= r + reserved) return kKvMediumTooSmall;
  const std::uint32_t d = n - r - reserved;
  std::uint32_t t2 = 256 * std::uint32_t{spc} + 2;
  if (fat32) t2 /= 2;
  const std::uint32_t fatSize = static_cast<std::uint32_t>((std::uint64_t{t2} + d - 1) / t2);
  // The data area must keep at least one cluster after both FATs (and, on
  // FAT32, the root directory's cluster).
  if (std::uint64_t{kFatCount} * fatSize + spc > d) return kKvMediumTooSmall;
  // With the extended signature the boot sector's label field is read as
  // the volume's label: it carries the root directory's label (checkers
  // and systems take a difference for damage), or "NO NAME" without one.
  const std::uint8_t* bootLabel =
      m_labelLength ? m_label : reinterpret_cast<const std::uint8_t*>("NO NAME    ");
  if (fat32) {
    put32(b, 36, fatSize);
    put32(b, 44, 2);
    put16(b, 48, 1);
    put16(b, 50, 6);
    b[64] = 0x80;
    b[66] = 0x29;
    std::memcpy(b + 71, bootLabel, kLabelBytes);
    std::memcpy(b + 82, "FAT32   ", 8);
  } else {
    put16(b, 22, static_cast<std::uint16_t>(fatSize));
    b[36] = 0x80;
    b[38] = 0x29;
    std::memcpy(b + 43, bootLabel, kLabelBytes);
    std::memcpy(b + 54, m_fatType == kFat12 ? "FAT12   " : "FAT16   ", 8);
  }
  put16(b, 510, 0xAA55);

  std::memset(m_fsInfo, 0, kSectorBytes);
  std::memset(m_thirdSector, 0, kSectorBytes);
  if (fat32) {
    put32(m_fsInfo, 0, 0x41615252);
    put32(m_fsInfo, 484, 0x61417272);
    put32(m_fsInfo, 488, 0xFFFFFFFF);
    put32(m_fsInfo, 492, 0xFFFFFFFF);
    put32(m_fsInfo, 508, 0xAA550000);
    put16(m_thirdSector, 510, 0xAA55);
  }
  return kKvOk;
}

std::int32_t CKvDisk::SectorToChs(std::uint32_t a, std::uint8_t chs[3]) const {
  const std::uint32_t perCylinder = std::uint32_t{m_chs.heads} * m_chs.sectorsPerTrack;
  if (a == 0 || perCylinder == 0) return kKvNoChsAddress;
  const std::uint32_t cylinder = (a - 1) / perCylinder;
  if (cylinder >= m_chs.cylinders) return kKvNoChsAddress;
  const std::uint32_t head = (a - 1) % perCylinder / m_chs.sectorsPerTrack;
  const std::uint32_t sector = (a - 1) % m_chs.sectorsPerTrack + 1;
  chs[0] = static_cast<std::uint8_t>(head);
  chs[1] = static_cast<std::uint8_t>((sector & 0x3F) | ((cylinder >> 2) & 0xC0));
  chs[2] = static_cast<std::uint8_t>(cylinder);
  return kKvOk;
}

std::int32_t CKvDisk::BuildMbr() {
  std::memset(m_mbr, 0, kSectorBytes);
  const std::uint32_t hidden = m_chs.sectorsPerTrack;
  std::uint8_t* e = m_mbr + 446;
  e[0] = 0x80;
  std::int32_t r = SectorToChs(hidden + 1, e + 1);
  if (r != kKvOk) return r;
  e[4] = m_fatType == kFat12 ? 0x01 : m_fatType == kFat16 ? 0x06 : 0x0B;
  r = SectorToChs(hidden + m_partitionSectors, e + 5);
  if (r != kKvOk) return r;
  put32(e, 8, hidden);
  put32(e, 12, m_partitionSectors);
  put16(m_mbr, 510, 0xAA55);
  return kKvOk;
}

void CKvDisk::ComputeRootDirSectors() {
  if (m_fatType == kFat32)
    m_rootDirSectors = GetSectorsPerCluster();
  else
    m_rootDirSectors = (std::uint32_t{kRootEntries} * 32 + m_bytesPerSector - 1) / m_bytesPerSector;
}

std::int32_t CKvDisk::WriteFatStart(CKvByteArray& array) const {
  static const std::uint8_t fat12[] = {0xF8, 0xFF, 0xFF};
  static const std::uint8_t fat16[] = {0xF8, 0xFF, 0xFF, 0xFF};
  static const std::uint8_t fat32[] = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F};
  switch (m_fatType) {
    case kFat12: return array.CopyFrom(fat12, sizeof fat12, 0);
    case kFat16: return array.CopyFrom(fat16, sizeof fat16, 0);
    case kFat32: return array.CopyFrom(fat32, sizeof fat32, 0);
  }
  return kKvUnknownFatType;
}

}  // namespace pendrel
