// What an update makes sure of before it erases or writes anything: every
// firmware file is whole as far as it can tell, and a re-partition has
// room on the flash and gives a data drive the formatter accepts. The
// player is only asked, never changed; a check that fails leaves it as it
// was. (A file cut in the middle of its image cannot be told: the format
// carries no length and no checksum.)
#include <algorithm>

#include "updater/app/kv_cmdline_processor.h"
#include "updater/device/kv_disk.h"
#include "updater/device/kv_media_commands.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_updater.h"
#include "updater/device/kv_usb_msc_dev.h"

namespace pendrel {
namespace {

// The data drive's sectors where the player does not say.
constexpr std::uint32_t kDefaultDataSectorBytes = 512;

}  // namespace

std::int32_t CKvUsbMscDev::refuse(std::int32_t code) {
  // Kept as the error record's detail only: the device's own result still
  // answers for its last search.
  const std::int32_t kept = m_lastError;
  const std::uint32_t keptSystem = m_systemError;
  SetError(code, 0);
  if (m_owner && m_owner->m_errorInfo) m_owner->m_errorInfo->Record(*this);
  m_lastError = kept;
  m_systemError = keptSystem;
  return code;
}

std::int32_t CKvUsbMscDev::CheckBeforeWriting(std::int32_t repartition) {
  std::int32_t r = CheckComponents();
  if (r == kKvOk && repartition) r = CheckNewLayout();
  return r;
}

std::int32_t CKvUsbMscDev::CheckComponents() {
  if (!m_systemDrives) return kKvOutOfMemory;
  for (std::uint8_t i = 0; i < m_systemDriveCount; ++i) {
    const CKvSystemDrive* drive = GetSystemDrive(i);
    const CKvFwComponent* component = drive->GetComponent();
    std::int32_t code = !component ? kKvComponentFileOpen : component->GetLastError();
    // A firmware file states its versions before its marker, and an image
    // follows the marker: without them it is cut short or no firmware file.
    if (code == kKvOk && (component->GetVersionState() != CKvFwComponent::kBoth || component->GetImageSize() == 0))
      code = kKvComponentFileNoMarker;
    if (code == kKvOk) continue;
    if (m_owner && m_owner->m_errorInfo) {
      CKvBase file("CKvFwComponent");
      m_owner->m_errorInfo->Record(component ? static_cast<const CKvBase&>(*component) : file, drive->GetDriveIndex());
      m_owner->m_errorInfo->Set(code, component ? component->GetSystemError() : 0);
    }
    return code;
  }
  return kKvOk;
}

std::int32_t CKvUsbMscDev::PlanDataDrive(std::uint64_t& bytes, std::uint32_t& sectorBytes) {
  bytes = 0;
  sectorBytes = kDefaultDataSectorBytes;
  if (!m_transport || !m_dataDrive) return kKvNoTransport;
  CKvGetLogicalMediaInfo capacityInfo(CKvGetLogicalMediaInfo::kCapacityType);
  CKvGetLogicalMediaInfo pageInfo(CKvGetLogicalMediaInfo::kPageSizeType);
  std::uint64_t capacity = 0;
  std::uint16_t page = 0;
  std::int32_t r = m_transport->SendCommand(capacityInfo);
  if (r == kKvOk) r = capacityInfo.DecodeCapacity(capacity);
  if (r == kKvOk) r = m_transport->SendCommand(pageInfo);
  if (r == kKvOk) r = pageInfo.DecodePageSize(page);
  if (r != kKvOk) return r;
  // The player gives each system drive whole pages (at least one), and the
  // data drive the whole sectors that are left.
  const std::uint64_t unit = page ? page : 1;
  KvMediaTable table{};
  BuildRequiredTable(table);
  std::uint64_t system = 0, dataWanted = 0;
  for (std::uint16_t i = 0; i < table.count && i < KvMediaTable::kCapacity; ++i) {
    const KvMediaEntry& e = table.entries[i];
    const std::uint64_t size = e.size;
    if (e.type == kDataDriveType) {
      dataWanted = size;
      continue;
    }
    const std::uint64_t pages = std::max<std::uint64_t>(size / unit + (size % unit ? 1 : 0), 1);
    if (pages > capacity / unit) return refuse(kKvFirmwareTooLarge);
    system += pages * unit;
    if (system > capacity) return refuse(kKvFirmwareTooLarge);
  }
  // The sector size of the data drive the player has now; a player without
  // one (its table unreadable) gets the usual 512 bytes.
  if (m_dataDrive->GetDriveNumber() != kNoDriveNumber && m_dataDrive->GetTransport()) {
    r = m_dataDrive->GetSectorSize();
    if (r != kKvOk) return r;
    if (m_dataDrive->GetStoredSectorSize()) sectorBytes = m_dataDrive->GetStoredSectorSize();
  }
  bytes = (capacity - system) / sectorBytes * sectorBytes;
  if (bytes == 0 || bytes < dataWanted) return refuse(kKvFirmwareTooLarge);
  return kKvOk;
}

std::int32_t CKvUsbMscDev::CheckNewLayout() {
  std::uint64_t bytes = 0;
  std::uint32_t sectorBytes = 0;
  std::int32_t r = PlanDataDrive(bytes, sectorBytes);
  if (r != kKvOk) return r;
  // The formatter reads the sector count from READ CAPACITY's 32-bit last
  // block: a larger drive has no layout (and no geometry) anyway.
  const std::uint64_t sectors = bytes / sectorBytes;
  if (sectors > 0xFFFFFFFFu) return refuse(kKvNoChsGeometry);
  const std::int32_t forceFat16 = m_owner && m_owner->m_cmdline ? m_owner->m_cmdline->IsFat16Requested() : 0;
  CKvDisk disk(static_cast<std::uint32_t>(sectors), sectorBytes, nullptr, 0, forceFat16);
  return disk.GetLastError() != kKvOk ? refuse(disk.GetLastError()) : kKvOk;
}

}  // namespace pendrel
