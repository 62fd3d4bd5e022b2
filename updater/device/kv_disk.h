// The data drive's new layout, built in memory: a CHS geometry for the
// medium, a master boot record with one partition, and the boot area of a
// FAT12, FAT16 or FAT32 file system (little-endian throughout).
#pragma once

#include <cstdint>

#include "updater/device/kv_base.h"
#include "updater/device/kv_byte_array.h"

namespace pendrel {

// A cylinder/head/sector geometry of a medium.
struct KvChsSolution {
  std::uint16_t heads = 0;
  std::uint8_t sectorsPerTrack = 0;
  std::uint16_t cylinders = 0;
  std::uint32_t remainder = 0;    // sectors after the last whole cylinder
  std::uint32_t usedSectors = 0;  // cylinders x heads x sectors per track
  std::uint8_t exactFit = 0;
};

// The geometry search over 1024 cylinders, 256 heads and 63 sectors per
// track that leaves the fewest sectors over: 0, or -33 when none fits
// (a medium of 0 sectors). A medium of 0xFC0000 sectors or more gets the
// fixed 1/1/16 with remainder and used sectors 0.
std::int32_t SolveChs(std::uint32_t totalSectors, KvChsSolution& out);

class CKvDisk : public CKvBase {
 public:
  enum FatType : std::uint16_t { kFat12 = 0, kFat16 = 1, kFat32 = 2 };
  static constexpr std::uint32_t kSectorBytes = 512;
  static constexpr std::uint32_t kLabelBytes = 11;
  // Media of this many sectors or more have no geometry in reach of the search.
  static constexpr std::uint32_t kLargestChsSectors = 0xFC0000;

  // Runs the FAT type choice, the CHS solution, the boot sector, the master
  // boot record and the root-directory size; the first failure stays in the
  // last error: -33 (no geometry, or a medium of 0xFC0000 sectors or more),
  // -34 (a partition sector without CHS address), -35 (a medium too small
  // for its FAT type: a cluster size of 0, or no room for the data area),
  // -30 (FAT16 asked for a medium too large for it: more than 65524
  // clusters), -3 (a sector size that is not 512, 1024, 2048 or 4096
  // bytes). A medium whose FAT32 layout would have fewer than 65525
  // clusters is laid out as FAT16; every layout's cluster count lies in its
  // type's range (FAT12 below 4085, FAT16 from 4085 to 65524, FAT32 from
  // 65525).
  CKvDisk(std::uint32_t totalSectors, std::uint32_t bytesPerSector, const std::uint8_t* label,
          std::uint32_t labelLength, std::int32_t forceFat16);

  const std::uint8_t* GetMbr() const { return m_mbr; }
  const std::uint8_t* GetBootSector() const { return m_bootSector; }
  const std::uint8_t* GetFsInfo() const { return m_fsInfo; }
  const std::uint8_t* GetThirdSector() const { return m_thirdSector; }
  // R for FAT12/16; one cluster for FAT32.
  std::uint32_t GetRootDirSectors() const { return m_rootDirSectors; }
  std::uint32_t GetRemainder() const { return m_chs.remainder; }
  // The FAT's first bytes into the start of array: -39 for an unknown type,
  // -3 when the array is too small.
  std::int32_t WriteFatStart(CKvByteArray& array) const;

  FatType GetFatType() const { return m_fatType; }
  const KvChsSolution& GetGeometry() const { return m_chs; }
  // H: the sectors before the partition (one track).
  std::uint32_t GetHiddenSectors() const { return m_chs.sectorsPerTrack; }
  // N: the partition's size in sectors.
  std::uint32_t GetPartitionSectors() const { return m_partitionSectors; }
  std::uint16_t GetReservedSectors() const;
  std::uint8_t GetSectorsPerCluster() const { return m_bootSector[13]; }
  std::uint32_t GetFatSectors() const;
  // The clusters of the data area.
  std::uint32_t GetClusterCount() const;
  // Fewer clusters than these make a FAT12 or a FAT16 volume, whatever the
  // boot sector says.
  static constexpr std::uint32_t kFewestFat16Clusters = 4085;
  static constexpr std::uint32_t kFewestFat32Clusters = 65525;
  // The eleven name bytes of the volume label, blank-padded.
  const std::uint8_t* GetLabel() const { return m_label; }
  std::uint32_t GetLabelLength() const { return m_labelLength; }

 private:
  void ChooseFatType(std::int32_t forceFat16);
  std::int32_t BuildBootSector();
  std::int32_t BuildMbr();
  void ComputeRootDirSectors();
  std::int32_t CheckClusterCount() const;
  // CHS of the 1-based sector a: -34 when the geometry has none.
  std::int32_t SectorToChs(std::uint32_t a, std::uint8_t chs[3]) const;

  std::uint32_t m_totalSectors;
  std::uint32_t m_bytesPerSector;
  std::uint8_t m_label[kLabelBytes] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::uint32_t m_labelLength = 0;
  std::uint8_t m_mbr[kSectorBytes] = {};
  std::uint8_t m_bootSector[kSectorBytes] = {};
  std::uint8_t m_fsInfo[kSectorBytes] = {};
  std::uint8_t m_thirdSector[kSectorBytes] = {};
  std::uint32_t m_rootDirSectors = 0;
  KvChsSolution m_chs;
  FatType m_fatType = kFat12;
  std::uint32_t m_partitionSectors = 0;
};

}  // namespace pendrel
