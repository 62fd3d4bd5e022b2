#include "updater/device/kv_drive.h"

#include "updater/device/kv_drive_commands.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_scsi.h"

namespace pendrel {

CKvDrive::CKvDrive(const char* name) : CKvBase(name) {}

std::int32_t CKvDrive::Init(CKvScsi* transport, CKvUpdater* owner, const KvMediaEntry* entry) {
  m_transport = transport;
  m_owner = owner;
  // A drive the player has no entry for keeps no drive number from an
  // earlier Open: commands must not reach a drive that is no longer there.
  m_current = entry ? *entry : m_unassigned;
  return kKvOk;
}

void CKvDrive::IsLargeEnough(std::int32_t& out) const { out = m_current.size >= m_required.size ? 1 : 0; }

std::int32_t CKvDrive::GetSectorSize() {
  if (!m_transport) return kKvPlayerNotFound;
  CKvGetLogicalDriveInfo info(m_current.driveNumber, kDriveInfoSectorSize);
  if (info.GetLastError() != kKvOk) return info.GetLastError();
  std::int32_t r = m_transport->SendCommand(info);
  if (r != kKvOk) return r;
  std::uint32_t size = 0;
  r = info.DecodeSectorSize(size);
  if (r == kKvOk) m_sectorSize = size;
  return r;
}

std::int32_t CKvDrive::Erase() {
  if (!m_transport) return kKvPlayerNotFound;
  CKvEraseLogicalDrive erase(m_current.driveNumber);
  if (erase.GetLastError() != kKvOk) return erase.GetLastError();
  return m_transport->SendCommand(erase);
}

}  // namespace pendrel
