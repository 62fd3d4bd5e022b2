// Re-creates the data drive's file system: reads its capacity, lets CKvDisk
// compute the layout, and writes the master boot record, the reserved area,
// both FATs and the root directory with the volume label, reading every
// chunk back.
#pragma once

#include <cstdint>

#include "updater/device/kv_base.h"
#include "updater/device/kv_byte_array.h"
#include "updater/device/kv_disk.h"

namespace pendrel {

class CKvDataDrive;
class CKvScsi;
class CKvUpdater;

class CKvFormatter : public CKvBase {
 public:
  // Nothing is owned: the data drive's transport answers READ CAPACITY, the
  // transport takes everything else.
  CKvFormatter(CKvUpdater* owner, CKvDataDrive* dataDrive, CKvScsi* transport);

  // needsFormat selects whole-medium locking (the player's table was unreadable).
  std::int32_t Format(std::int32_t needsFormat, const wchar_t* label, std::uint32_t labelLength);

  std::uint32_t GetSectorSize() const { return m_sectorSize; }

 private:
  // Progress texts of the two boot-sector writers.
  static constexpr std::int32_t kMbrTask = 30;
  static constexpr std::int32_t kBootAreaTask = 32;

  // Writes the array's sectors at s and reads them back; -57 on a difference.
  std::int32_t WriteVerify(const CKvByteArray& array, std::uint32_t s);
  std::int32_t WriteBootSector(std::int32_t task, const std::uint8_t* sector, std::uint32_t& s);
  std::int32_t WriteZeroSectors(std::uint32_t count, std::uint32_t& s);
  std::int32_t WriteFats(const CKvDisk& disk, std::uint32_t& s);
  std::int32_t WriteRootDir(const CKvDisk& disk, std::uint32_t& s);
  // count sectors in chunks, the first chunk starting with the head bytes.
  std::int32_t WriteArea(std::uint32_t count, const std::uint8_t* head, std::uint32_t headLength, std::uint32_t& s);
  // 2 x full chunks + 2: the steps the writers announce for count sectors.
  std::int32_t AreaSteps(std::uint32_t count) const;
  std::uint32_t SectorsPerChunk() const;
  // The boot sector, and on FAT32 the rest of the reserved area with its backup.
  std::int32_t WriteBootArea(const CKvDisk& disk, std::uint32_t& s);
  void BeginTask(std::int32_t task, std::int32_t steps);
  void Step();

  CKvUpdater* m_owner;
  CKvDataDrive* m_dataDrive;
  CKvScsi* m_transport;
  std::uint32_t m_sectorSize = 0;
};

}  // namespace pendrel
