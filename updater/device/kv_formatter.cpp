/*
 * Lays a new FAT file system on the data drive. Format reads the capacity, has CKvDisk compute the
 * layout, then writes the sectors in order through one running sector number s, which each writer
 * moves past what it wrote. Every write goes through WriteVerify, which reads the sectors back,
 * compares them and counts two progress steps; the writers size their BeginTask counts to match.
 * On Windows 2000 and XP the master boot record and the sectors outside the partition are written
 * on the physical drive, then the volume is reopened and s restarts at the partition's first
 * sector; elsewhere s stays absolute throughout.
 */
#include "updater/device/kv_formatter.h"

#include <cstring>
#include <string>

#include "updater/app/kv_cmdline_processor.h"
#include "updater/device/kv_data_drive.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_scsi.h"
#include "updater/device/kv_standard_commands.h"
#include "updater/device/kv_updater.h"
#include "updater/device/os_kind.h"

namespace pendrel {
namespace {

constexpr std::uint32_t kChunkBytes = 65536;
constexpr std::uint8_t kVolumeLabelAttribute = 0x08;
constexpr std::uint32_t kFat32BackupSectors = 9;  // boot, FSInfo, third, three zero sectors, the three backups

// Only these two kinds take the physical-drive path in Format.
bool isNt(OsKind kind) { return kind == kOsWin2000 || kind == kOsWinXp; }

}  // namespace

CKvFormatter::CKvFormatter(CKvUpdater* owner, CKvDataDrive* dataDrive, CKvScsi* transport)
    : CKvBase("CKvFormatter"), m_owner(owner), m_dataDrive(dataDrive), m_transport(transport) {}

void CKvFormatter::BeginTask(std::int32_t task, std::int32_t steps) {
  if (m_owner && m_owner->m_progress) m_owner->m_progress->BeginTask(task, steps);
}

void CKvFormatter::Step() {
  if (m_owner && m_owner->m_progress) m_owner->m_progress->Step(1);
}

// A sector size of 0, or one above 65536 bytes, would give 0 sectors per chunk, so both fall back
// to one sector and WriteArea always moves on; 512-byte sectors give 128 per chunk, 4096-byte
// sectors 16.
std::uint32_t CKvFormatter::SectorsPerChunk() const {
  std::uint32_t chunk = m_sectorSize ? kChunkBytes / m_sectorSize : 1;
  return chunk ? chunk : 1;
}

// Matches WriteArea's two steps per chunk when count leaves a partial chunk: at 128 sectors per
// chunk, 300 sectors go out as 128, 128 and 44, which is six steps, and 2 x 2 + 2 = 6.
std::int32_t CKvFormatter::AreaSteps(std::uint32_t count) const {
  return static_cast<std::int32_t>(2 * (count / SectorsPerChunk()) + 2);
}

std::int32_t CKvFormatter::WriteVerify(const CKvByteArray& array, std::uint32_t s) {
  // The array's length sets how many whole sectors are sent.
  const std::uint32_t count = array.GetCount() / m_sectorSize;
  std::int32_t r = m_transport->WriteSectors(array, count, s, m_sectorSize);
  if (r != kKvOk) return r;
  Step();
  // The read-back goes into a separate buffer, so the comparison is against what the device
  // returns.
  CKvByteArray back(array.GetCount());
  if (back.GetLastError() != kKvOk) return kKvOutOfMemory;
  r = m_transport->ReadSectors(back, count, s, m_sectorSize);
  if (r != kKvOk) return r;
  Step();
  return back.Equals(array) ? kKvOk : kKvVerifyMismatch;
}

// The 512-byte image fills the start of one device sector of m_sectorSize bytes; the two announced
// steps are WriteVerify's.
std::int32_t CKvFormatter::WriteBootSector(std::int32_t task, const std::uint8_t* sector, std::uint32_t& s) {
  BeginTask(task, 2);
  CKvByteArray array(m_sectorSize);
  if (array.GetLastError() != kKvOk) return kKvOutOfMemory;
  std::int32_t r = array.CopyFrom(sector, CKvDisk::kSectorBytes, 0);
  if (r == kKvOk) r = WriteVerify(array, s);
  if (r != kKvOk) return r;
  ++s;
  return kKvOk;
}

std::int32_t CKvFormatter::WriteArea(std::uint32_t count, const std::uint8_t* head, std::uint32_t headLength,
                                     std::uint32_t& s) {
  const std::uint32_t perChunk = SectorsPerChunk();
  CKvByteArray chunk(0);
  bool first = true;
  // A count of 0 writes nothing and succeeds. Only the first chunk gets the head bytes, so they
  // land at the start of the area's first sector.
  while (count) {
    const std::uint32_t n = count < perChunk ? count : perChunk;
    std::int32_t r = chunk.Resize(n * m_sectorSize);
    if (r == kKvOk && first && headLength) r = chunk.CopyFrom(head, headLength, 0);
    if (r == kKvOk) r = WriteVerify(chunk, s);
    if (r != kKvOk) return r;
    // s advances only past a verified chunk, so after a failure it still points at the chunk that
    // failed.
    s += n;
    count -= n;
    first = false;
  }
  return kKvOk;
}

std::int32_t CKvFormatter::WriteZeroSectors(std::uint32_t count, std::uint32_t& s) {
  BeginTask(31, AreaSteps(count));
  return WriteArea(count, nullptr, 0, s);
}

std::int32_t CKvFormatter::WriteFats(const CKvDisk& disk, std::uint32_t& s) {
  const std::uint32_t fatSectors = disk.GetFatSectors();
  // The FAT start bytes, taken through the disk's own writer.
  CKvByteArray start(12);
  std::int32_t r = disk.WriteFatStart(start);
  if (r != kKvOk) return r;
  // Only this many of the 12 bytes go into each FAT: 12 on FAT32, 4 on FAT16, 3 on FAT12.
  const std::uint32_t startLength = disk.GetFatType() == CKvDisk::kFat32 ? 12 : disk.GetFatType() == CKvDisk::kFat16 ? 4 : 3;
  // Byte 16 of the boot sector is the FAT count; each copy gets the same start bytes and directly
  // follows the one before.
  const std::uint8_t fats = disk.GetBootSector()[16];
  for (std::uint8_t k = 1; k <= fats; ++k) {
    // Progress is set once per copy, with k as the copy's number.
    if (m_owner && m_owner->m_progress) m_owner->m_progress->SetTask(CKvProgress::kFatFamily, AreaSteps(fatSectors), k);
    r = WriteArea(fatSectors, start.Data(), startLength, s);
    if (r != kKvOk) return r;
  }
  return kKvOk;
}

std::int32_t CKvFormatter::WriteRootDir(const CKvDisk& disk, std::uint32_t& s) {
  const std::uint32_t sectors = disk.GetRootDirSectors();
  // The volume-label entry: a directory name is blank-padded (a name with
  // zero bytes in it is not valid, and checkers remove it).
  std::uint8_t entry[32] = {};
  std::memcpy(entry, disk.GetLabel(), CKvDisk::kLabelBytes);
  entry[11] = kVolumeLabelAttribute;
  BeginTask(44, AreaSteps(sectors));
  // With an empty label the head length is 0, and the root directory is written without an entry.
  return WriteArea(sectors, entry, disk.GetLabelLength() ? sizeof entry : 0, s);
}

std::int32_t CKvFormatter::WriteBootArea(const CKvDisk& disk, std::uint32_t& s) {
  std::int32_t r = WriteBootSector(kBootAreaTask, disk.GetBootSector(), s);
  // On FAT12 and FAT16 the boot sector is the whole reserved area.
  if (r != kKvOk || disk.GetFatType() != CKvDisk::kFat32) return r;
  r = WriteBootSector(kBootAreaTask, disk.GetFsInfo(), s);
  if (r == kKvOk) r = WriteBootSector(kBootAreaTask, disk.GetThirdSector(), s);
  // On FAT32, sectors 0 to 2 hold the boot sector, FSInfo and third sector, 3 to 5 are zero, and 6
  // to 8 hold their backups. Zeros then fill the rest of the reserved area: with 32 reserved
  // sectors that is 32 - 9 = 23.
  if (r == kKvOk) r = WriteZeroSectors(3, s);
  if (r == kKvOk) r = WriteBootSector(kBootAreaTask, disk.GetBootSector(), s);
  if (r == kKvOk) r = WriteBootSector(kBootAreaTask, disk.GetFsInfo(), s);
  if (r == kKvOk) r = WriteBootSector(kBootAreaTask, disk.GetThirdSector(), s);
  if (r == kKvOk) r = WriteZeroSectors(disk.GetReservedSectors() - kFat32BackupSectors, s);
  return r;
}

std::int32_t CKvFormatter::Format(std::int32_t needsFormat, const wchar_t* label, std::uint32_t labelLength) {
  if (!m_transport || !m_dataDrive || !m_dataDrive->GetTransport()) return kKvPlayerNotFound;
  const OsKind kind = GetOsKind();

  CKvReadCapacity capacity;
  if (capacity.GetLastError() != kKvOk) return capacity.GetLastError();
  std::int32_t r = m_dataDrive->GetTransport()->SendCommand(capacity);
  std::uint32_t lastLba = 0, blockLength = 0;
  if (r == kKvOk) r = capacity.Decode(lastLba, blockLength);
  // The step is counted even when the capacity could not be read.
  Step();
  if (r != kKvOk) return r;
  m_sectorSize = blockLength;
  // A last LBA of 0xFFFFFFFF would wrap to 0 sectors, which has no geometry.
  const std::uint32_t total = lastLba + 1;

  const std::int32_t forceFat16 = m_owner && m_owner->m_cmdline ? m_owner->m_cmdline->IsFat16Requested() : 0;
  std::uint8_t name[CKvDisk::kLabelBytes] = {};
  // The label is cut to eleven characters; a null label gives length 0.
  const std::uint32_t nameLength = label ? (labelLength < CKvDisk::kLabelBytes ? labelLength : CKvDisk::kLabelBytes) : 0;
  // The label is the product name, plain ASCII; anything else becomes '_'.
  for (std::uint32_t i = 0; i < nameLength; ++i)
    name[i] = label[i] > 0x20 && label[i] < 0x7F ? static_cast<std::uint8_t>(label[i]) : '_';
  // A space falls outside the kept range, so "My Player" is passed as "My_Player".
  CKvDisk disk(total, m_sectorSize, name, nameLength, forceFat16);
  Step();
  if (disk.GetLastError() != kKvOk) return disk.GetLastError();
  const std::uint32_t hidden = disk.GetHiddenSectors();
  // partitionEnd is the first sector after the partition, where the remainder sectors begin.
  const std::uint32_t partitionEnd = hidden + disk.GetPartitionSectors();

  if (isNt(kind)) {
    // The volume handle is given up for the physical drive, so the partition layout can be set
    // with the hidden sectors as its offset.
    r = m_transport->Unlock(0);
    if (r == kKvOk) r = m_transport->Close();
    if (r == kKvOk) r = m_transport->FindPhysicalDrive();
    if (r == kKvOk) r = m_transport->Lock(0);
    KvDriveGeometry geometry{};
    if (r == kKvOk) r = m_transport->GetGeometry(geometry);
    if (r == kKvOk) r = m_transport->SetDriveLayout(geometry, hidden);
    if (r != kKvOk) return r;
  } else {
    r = m_transport->LockForFormat(needsFormat);
    // With needsFormat set, a failed lock does not stop the format.
    if (r != kKvOk && needsFormat == 0) return r;
  }

  std::uint32_t s = 0;
  r = WriteBootSector(kMbrTask, disk.GetMbr(), s);
  // This zeroes sectors 1 to hidden - 1, the rest of the first track.
  if (r == kKvOk) r = WriteZeroSectors(hidden - 1, s);
  if (r == kKvOk && isNt(kind)) {
    // The sectors after the partition, still on the physical drive; then
    // back to the volume, whose sector 0 is the partition's first.
    s = partitionEnd;
    r = WriteZeroSectors(disk.GetRemainder(), s);
    if (r == kKvOk) r = m_transport->Unlock(0);
    if (r == kKvOk) r = m_transport->Close();
    if (r == kKvOk) r = m_transport->Open();
    if (r == kKvOk) r = m_transport->Lock(0);
    s = 0;
  }
  if (r != kKvOk) return r;

  BeginTask(29, 2);
  r = WriteBootArea(disk, s);
  if (r == kKvOk) r = WriteFats(disk, s);
  if (r == kKvOk) r = WriteRootDir(disk, s);
  // Here s is still absolute, so the sectors after the partition are reached at partitionEnd.
  if (r == kKvOk && !isNt(kind)) {
    s = partitionEnd;
    r = WriteZeroSectors(disk.GetRemainder(), s);
  }
  if (r != kKvOk) return r;

  r = m_transport->EndFormatAccess(needsFormat);
  // As with the lock, a failure here counts only when needsFormat is 0.
  if (r != kKvOk && needsFormat == 0) return r;
  return kKvOk;
}

}  // namespace pendrel
