/*
 * Runs the player in mass-storage mode: one data drive at index 0 and a configured number of
 * system drives at indices 1 and up, all sharing one transport. Open finds the player, reads its
 * chip revision and media table, gives each drive its table entry, loads the component files and
 * reads the current and upgrade versions. A download runs in this order: PrepareForDownload opens
 * and locks; DownloadSystemDrives assigns, erases, writes, verifies and compares stamps;
 * FinishDownload unlocks, closes and releases. CheckMediaLayout compares the player's table with
 * one built from the drives' required sizes.
 */
#include "updater/device/kv_usb_msc_dev.h"

#include <new>

#include "updater/app/kv_config_info.h"
#include "updater/device/kv_media_commands.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_scsi_create.h"
#include "updater/device/kv_updater.h"
#include "updater/device/os_kind.h"

namespace pendrel {
namespace {

// The first entry of the table with the type (and, for system drives, the tag).
const KvMediaEntry* findEntry(const KvMediaTable& table, std::uint8_t type, const std::uint8_t* tag) {
  // The table's own count is capped at the capacity, so a bad count cannot read past the entries.
  std::uint16_t count = table.count;
  for (std::uint16_t i = 0; i < count && i < KvMediaTable::kCapacity; ++i) {
    const KvMediaEntry& e = table.entries[i];
    // A null tag matches any tag. The first match wins, so any later duplicate of type and tag is
    // ignored.
    if (e.type == type && (!tag || e.tag == *tag)) return &e;
  }
  return nullptr;
}

}  // namespace

CKvUsbMscDev::CKvUsbMscDev(CKvUpdater* owner, const char* name) : CKvDevice(owner, name) {
  m_dataDrive.reset(new (std::nothrow) CKvDataDrive);
  if (!m_dataDrive) {
    SetError(kKvOutOfMemory);
    return;
  }
  // The data drive is fixed at index 0. System drives take 1 to n, so the configuration's record
  // i+1 belongs to array position i.
  m_dataDrive->SetDriveIndex(0);
  m_dataDrive->SetTag(CKvDataDrive::kTag);
  if (owner && owner->m_config) owner->m_config->GetComponentCount(m_systemDriveCount);
  m_systemDrives.reset(new (std::nothrow) CKvSystemDrivePtrArray(m_systemDriveCount));
  // An array that failed to build is dropped and reported as out of memory, and Open then returns
  // kKvOutOfMemory.
  if (!m_systemDrives || m_systemDrives->GetLastError() != kKvOk) {
    m_systemDrives.reset();
    SetError(kKvOutOfMemory);
    return;
  }
  for (std::uint8_t i = 0; i < m_systemDriveCount; ++i) {
    CKvSystemDrive* drive = m_systemDrives->At(i);
    std::uint8_t tag = 0;
    if (owner && owner->m_config) owner->m_config->GetComponentDriveTag(static_cast<std::uint8_t>(i + 1), tag);
    drive->SetDriveIndex(static_cast<std::uint8_t>(i + 1));
    drive->SetTag(tag);
  }
  // A transport that cannot be made is only recorded here; Open tries again when none exists.
  m_lastError = createTransport();
}

CKvUsbMscDev::~CKvUsbMscDev() = default;

std::int32_t CKvUsbMscDev::createTransport() { return CreateTransport(m_owner, GetOsKind(), m_transport); }

CKvSystemDrive* CKvUsbMscDev::GetSystemDrive(std::uint8_t i) const {
  // Indices at or past the count give null, as does a missing array.
  return m_systemDrives && i < m_systemDriveCount ? m_systemDrives->At(i) : nullptr;
}

std::int32_t CKvUsbMscDev::Open() {
  if (!m_dataDrive || !m_systemDrives) return kKvOutOfMemory;
  // Components and version arrays from an earlier Open are dropped, so they are loaded afresh
  // below.
  Reset();
  m_needsFormat = 0;
  m_mediaTable = KvMediaTable{};
  if (!m_transport) {
    std::int32_t r = createTransport();
    if (r != kKvOk) return r;
  }
  std::int32_t found = m_transport->FindDevice();
  m_lastError = found;
  std::int32_t tableError = kKvOk;
  if (found == kKvOk) {
    m_driveLetter = m_transport->GetDriveLetter();
    // A chip-revision failure returns at once, before any drive is initialized.
    std::int32_t r = GetChipMajorRevId(m_chipRevision);
    if (r != kKvOk) return r;
    // An unreadable table is not fatal. The table is emptied, the player is marked as needing a
    // format, and drives and versions are still set up so the caller can offer to format.
    if (GetLogicalTable(m_mediaTable) != kKvOk) {
      m_mediaTable = KvMediaTable{};
      m_needsFormat = 1;
      tableError = kKvMediaTableUnreadable;
    }
  }
  // With no player, the drives get no transport, but their component files still load, so the
  // upgrade versions are known.
  CKvScsi* transport = found == kKvOk ? m_transport.get() : nullptr;
  m_dataDrive->Init(transport, m_owner, findEntry(m_mediaTable, kDataDriveType, nullptr));
  std::int32_t first = kKvOk;
  for (std::uint8_t i = 0; i < m_systemDriveCount; ++i) {
    CKvSystemDrive* drive = GetSystemDrive(i);
    std::uint8_t tag = drive->GetTag();
    std::int32_t r = drive->Init(transport, m_owner, findEntry(m_mediaTable, kSystemDriveType, &tag));
    // Stop at the first file that fails: loading the next one would leave
    // its own index in the error record, and the message would name it.
    if (r != kKvOk) {
      first = r;
      break;
    }
  }
  if (first != kKvOk) return first;
  // Versions are read even without a player; notFound = 1 limits this to the files' versions. The
  // player's own error is returned first, then the table error, then this result.
  std::int32_t versions = ReadVersions(found != kKvOk ? 1 : 0, m_needsFormat);
  if (found != kKvOk) return found;
  if (tableError != kKvOk) return tableError;
  return versions;
}

void CKvUsbMscDev::Release() {
  // After the close, each drive's pointer to the transport is cleared.
  if (m_transport) m_transport->Close();
  if (m_dataDrive) m_dataDrive->ClearTransport();
  for (std::uint8_t i = 0; i < m_systemDriveCount; ++i)
    if (CKvSystemDrive* drive = GetSystemDrive(i)) drive->ClearTransport();
}

void CKvUsbMscDev::Reset() {
  if (m_dataDrive) m_dataDrive->ReleaseComponent();
  for (std::uint8_t i = 0; i < m_systemDriveCount; ++i)
    if (CKvSystemDrive* drive = GetSystemDrive(i)) drive->ReleaseComponent();
  m_currentComponents.reset();
  m_upgradeComponents.reset();
  m_chipRevision = 0;
}

std::int32_t CKvUsbMscDev::GetLogicalTable(KvMediaTable& table) {
  if (!m_transport) return kKvNoTransport;
  CKvGetLogicalTable get(KvMediaTable::kCapacity);
  if (get.GetLastError() != kKvOk) return get.GetLastError();
  std::int32_t r = m_transport->SendCommand(get);
  // On failure the caller's table is left untouched.
  if (r == kKvOk) get.Decode(table);
  return r;
}

std::int32_t CKvUsbMscDev::GetChipMajorRevId(std::uint16_t& out) {
  if (!m_transport) return kKvNoTransport;
  CKvGetChipMajorRevId get;
  if (get.GetLastError() != kKvOk) return get.GetLastError();
  std::int32_t r = m_transport->SendCommand(get);
  return r != kKvOk ? r : get.Decode(out);
}

std::int32_t CKvUsbMscDev::EraseMedia() {
  if (!m_transport) return kKvNoTransport;
  CKvEraseLogicalMedia erase;
  if (erase.GetLastError() != kKvOk) return erase.GetLastError();
  return m_transport->SendCommand(erase);
}

std::int32_t CKvUsbMscDev::AllocateMedia(const KvMediaTable& table) {
  if (!m_transport) return kKvNoTransport;
  CKvAllocateLogicalMedia allocate(table);
  if (allocate.GetLastError() != kKvOk) return allocate.GetLastError();
  return m_transport->SendCommand(allocate);
}

// The layout puts the boot manager in slot 0, the data drive in slot 1, and the other system
// drives from slot 2 on. For example, with three system drives where the second is the boot
// manager, count is 4: slot 0 holds the boot drive, slot 1 the data drive, and slots 2 and 3 hold
// drives 0 and 2. Without a boot drive, drive 0 takes slot 0, and drives 1 and 2 take slots 2 and
// 3.
void CKvUsbMscDev::BuildRequiredTable(KvMediaTable& table) const {
  table = KvMediaTable{};
  if (!m_dataDrive || !m_systemDrives) return;
  std::uint8_t bootTag = 0;
  bool haveBootTag = m_owner && m_owner->m_config &&
                     m_owner->m_config->GetComponentDriveTag(kBootManagerRecord, bootTag) == kKvOk;
  const CKvSystemDrive* boot = nullptr;
  for (std::uint8_t i = 0; haveBootTag && i < m_systemDriveCount && !boot; ++i)
    if (GetSystemDrive(i)->GetTag() == bootTag) boot = GetSystemDrive(i);
  std::uint16_t count = static_cast<std::uint16_t>(m_systemDriveCount + 1);
  // Drives beyond the capacity are dropped by the next >= count check below.
  if (count > KvMediaTable::kCapacity) count = KvMediaTable::kCapacity;
  table.count = count;
  KvMediaEntry entry{};
  m_dataDrive->GetRequiredEntry(entry);
  table.entries[1] = entry;
  // The boot manager comes first; without one the others start there.
  std::uint16_t next = 2;
  if (boot) boot->GetRequiredEntry(table.entries[0]);
  else next = 0;
  for (std::uint8_t i = 0; i < m_systemDriveCount; ++i) {
    const CKvSystemDrive* drive = GetSystemDrive(i);
    if (drive == boot) continue;
    if (next >= count) break;
    drive->GetRequiredEntry(table.entries[next]);
    next = next == 0 ? 2 : static_cast<std::uint16_t>(next + 1);
  }
}

std::int32_t CKvUsbMscDev::TableMatches(const KvMediaTable& required) const {
  return FindMismatch(required).kind == KvLayoutMismatch::kNone ? 1 : 0;
}

// Only data and system entries on the player are counted. A count that differs from the required
// count, or a required count of 0, is reported as a drive-count mismatch. Otherwise the data drive
// and then each system drive are checked by tag, and the first one too small is reported. When
// every drive fits, the default kNone is returned.
KvLayoutMismatch CKvUsbMscDev::FindMismatch(const KvMediaTable& required) const {
  KvLayoutMismatch m;
  std::uint16_t present = 0, playerCount = m_mediaTable.count;
  for (std::uint16_t i = 0; i < playerCount && i < KvMediaTable::kCapacity; ++i) {
    std::uint8_t type = m_mediaTable.entries[i].type;
    if (type == kDataDriveType || type == kSystemDriveType) ++present;
  }
  std::uint16_t requiredCount = required.count;
  auto countDiffers = [&] {
    m.kind = KvLayoutMismatch::kDriveCount;
    m.has = present;
    m.needs = requiredCount;
    return m;
  };
  auto tooSmall = [&](const CKvDrive& drive, std::uint64_t size) {
    m.kind = KvLayoutMismatch::kDriveTooSmall;
    m.driveIndex = drive.GetDriveIndex();
    m.has = drive.GetCurrentSize();
    m.needs = size;
    return m;
  };
  // Missing drive objects are also reported as a count mismatch.
  if (!m_dataDrive || !m_systemDrives || present != requiredCount || requiredCount == 0) return countDiffers();
  std::uint8_t dataTag = m_dataDrive->GetTag();
  const KvMediaEntry* data = findEntry(required, kDataDriveType, &dataTag);
  if (!data) return countDiffers();
  std::uint64_t size = data->size;
  // The drive's current size is checked against the size the required table asks for.
  if (m_dataDrive->GetCurrentSize() < size) return tooSmall(*m_dataDrive, size);
  for (std::uint8_t i = 0; i < m_systemDriveCount; ++i) {
    const CKvSystemDrive* drive = GetSystemDrive(i);
    std::uint8_t tag = drive->GetTag();
    const KvMediaEntry* e = findEntry(required, kSystemDriveType, &tag);
    if (!e) return countDiffers();
    size = e->size;
    if (drive->GetCurrentSize() < size) return tooSmall(*drive, size);
  }
  return m;
}

std::int32_t CKvUsbMscDev::CheckMediaLayout(std::int32_t& out) {
  out = 0;
  // out and the recorded mismatch are cleared first, and the player's table is re-read. An
  // unreadable table still returns kKvOk, with out 0 and the kind kTableUnreadable.
  m_layoutMismatch = KvLayoutMismatch{};
  if (GetLogicalTable(m_mediaTable) != kKvOk) {
    m_layoutMismatch.kind = KvLayoutMismatch::kTableUnreadable;
    return kKvOk;
  }
  KvMediaTable required{};
  BuildRequiredTable(required);
  m_layoutMismatch = FindMismatch(required);
  out = m_layoutMismatch.kind == KvLayoutMismatch::kNone ? 1 : 0;
  return kKvOk;
}

std::int32_t CKvUsbMscDev::ReadVersions(std::int32_t notFound, std::int32_t needsFormat) {
  // Both arrays are rebuilt on every call, so older versions never survive.
  m_currentComponents.reset(new (std::nothrow) CKvVersionInfoPtrArray(m_systemDriveCount));
  m_upgradeComponents.reset(new (std::nothrow) CKvVersionInfoPtrArray(m_systemDriveCount));
  if (!m_currentComponents || m_currentComponents->GetLastError() != kKvOk || !m_upgradeComponents ||
      m_upgradeComponents->GetLastError() != kKvOk) {
    m_currentComponents.reset();
    m_upgradeComponents.reset();
    return kKvOutOfMemory;
  }
  // The player is asked only when it was found and needs no format, and only for drives that have
  // a drive number. The upgrade versions always come from the files.
  const bool askPlayer = notFound == 0 && needsFormat == 0;
  for (std::uint8_t i = 0; i < m_systemDriveCount; ++i) {
    CKvSystemDrive* drive = GetSystemDrive(i);
    if (askPlayer && drive->GetDriveNumber() != kNoDriveNumber) {
      std::int32_t r = drive->GetComponentVersion(*m_currentComponents->At(i));
      if (r != kKvOk) return r;
    }
    if (drive->GetComponent()) drive->GetComponent()->GetComponentVersion(*m_upgradeComponents->At(i));
  }
  // With no system drives, both product versions stay as they were.
  if (m_systemDriveCount == 0) return kKvOk;
  std::uint8_t playerIndex = 0;
  if (m_owner && m_owner->m_config) m_owner->m_config->GetPlayerComponentIndex(playerIndex);
  // The player component defaults to the last drive. The configured index overrides this when some
  // drive has that index: with indices 1 to 3 and a configured 2, it is the drive at position 1.
  CKvSystemDrive* player = GetSystemDrive(static_cast<std::uint8_t>(m_systemDriveCount - 1));
  for (std::uint8_t i = 0; i < m_systemDriveCount; ++i)
    if (GetSystemDrive(i)->GetDriveIndex() == playerIndex) {
      player = GetSystemDrive(i);
      break;
    }
  if (askPlayer && player->GetDriveNumber() != kNoDriveNumber) {
    std::int32_t r = player->GetProductVersion(m_currentVersion);
    if (r != kKvOk) return r;
  }
  if (player->GetComponent()) player->GetComponent()->GetProductVersion(m_upgradeVersion);
  return kKvOk;
}

std::int32_t CKvUsbMscDev::PrepareForDownload() {
  if (!m_transport) return kKvNoTransport;
  CKvProgress* progress = m_owner ? m_owner->m_progress : nullptr;
  // Each progress step follows its call even when the call fails, so the bar moves before the
  // error returns.
  if (progress) progress->BeginTask(2, 1);
  std::int32_t r = m_transport->Open();
  if (progress) progress->Step(1);
  if (r != kKvOk) return r;
  if (progress) progress->BeginTask(3, 1);
  // m_needsFormat is passed as the physical flag of the lock.
  r = m_transport->Lock(m_needsFormat);
  if (progress) progress->Step(1);
  return r;
}

std::int32_t CKvUsbMscDev::FinishDownload() {
  if (!m_transport) return kKvNoTransport;
  CKvProgress* progress = m_owner ? m_owner->m_progress : nullptr;
  if (progress) progress->BeginTask(45, 1);
  std::int32_t r = m_transport->Unlock(m_needsFormat);
  if (progress) progress->Step(1);
  // A failed unlock returns without closing or releasing.
  if (r != kKvOk) return r;
  if (progress) progress->BeginTask(46, 1);
  r = m_transport->Close();
  if (progress) progress->Step(1);
  // Release runs even when Close failed, and Close's result is returned.
  Release();
  return r;
}

// The table is read from the player again here. A drive with no matching entry keeps the entry it
// had.
std::int32_t CKvUsbMscDev::AssignTable() {
  std::int32_t r = GetLogicalTable(m_mediaTable);
  if (r != kKvOk) return r;
  if (const KvMediaEntry* e = findEntry(m_mediaTable, kDataDriveType, nullptr)) m_dataDrive->AssignEntry(*e);
  for (std::uint8_t i = 0; i < m_systemDriveCount; ++i) {
    CKvSystemDrive* drive = GetSystemDrive(i);
    std::uint8_t tag = drive->GetTag();
    if (const KvMediaEntry* e = findEntry(m_mediaTable, kSystemDriveType, &tag)) drive->AssignEntry(*e);
  }
  return kKvOk;
}

std::int32_t CKvUsbMscDev::DownloadSystemDrives() {
  if (!m_dataDrive || !m_systemDrives) return kKvOutOfMemory;
  CKvProgress* progress = m_owner ? m_owner->m_progress : nullptr;
  // Entries are assigned before anything is erased. Then each drive is erased and written in turn,
  // the versions are re-read from the player, and all drives are verified.
  std::int32_t r = AssignTable();
  if (progress) progress->Step(1);
  if (r != kKvOk) return r;
  std::int32_t total = 0;
  for (std::uint8_t i = 0; i < m_systemDriveCount; ++i) {
    CKvSystemDrive* drive = GetSystemDrive(i);
    if (progress) progress->SetTask(CKvProgress::kEraseFamily, 1, drive->GetDriveIndex());
    r = drive->Erase();
    if (progress) progress->Step(1);
    if (r != kKvOk) return r;
    std::int32_t steps = 0;
    r = drive->Download(steps);
    if (r != kKvOk) return r;
    total += steps;
  }
  // The player is asked again regardless of the earlier format flag, so the current versions are
  // the stamps just written.
  r = ReadVersions(0, 0);
  if (r != kKvOk) return r;
  // The verify task counts one step per chunk, which is the sum of every drive's download steps.
  if (progress) progress->BeginTask(5, total);
  for (std::uint8_t i = 0; i < m_systemDriveCount; ++i) {
    r = GetSystemDrive(i)->Verify();
    if (r != kKvOk) return r;
  }
  // The stamps read back must be the files' own too: a player that kept
  // others would run new firmware that calls itself old, or the reverse.
  for (std::uint8_t i = 0; i < m_systemDriveCount; ++i)
    if (!(*m_currentComponents->At(i) == *m_upgradeComponents->At(i))) return refuse(kKvVerifyMismatch);
  // The product versions are compared last, after every component stamp has matched.
  return m_currentVersion == m_upgradeVersion ? kKvOk : refuse(kKvVerifyMismatch);
}

// Step totals for each progress sequence. With two system drives, a download counts 3 + 2 + 4 + 1
// = 10 steps and a format-and-download counts 3 + 2 + 10 + 8 + 2 = 25. Any other kind gives 0.
std::int32_t CKvUsbMscDev::GetStepCount(std::int32_t kind) const {
  const std::int32_t n = m_systemDriveCount;
  switch (kind) {
    case kStepsKind3: return 2;
    case kStepsKind4: return 3;
    case kStepsDownload: return 3 + 2 + 2 * n + 1;
    case kStepsFormatAndDownload: return 3 + 2 + (2 * n + 6) + 8 + 2;
    default: return 0;
  }
}

}  // namespace pendrel
