/*
 * Loads one firmware component for a system drive, stamps its versions on the player, writes its
 * image over the drive's required size in chunks of whole sectors, and reads the same chunks back
 * to compare. Init must run first: it makes the component and sets the required size that chunksOf
 * splits up. Download and Verify walk the same partition, so the chunk written at a sector is the
 * one read back there. Each vendor command is built, checked for its own construction error, then
 * sent through the transport. A missing transport gives kKvPlayerNotFound. The pointer array
 * deletes its drives when it is destroyed.
 */
#include "updater/device/kv_system_drive.h"

#include <cstring>
#include <new>

#include "updater/app/kv_config_info.h"
#include "updater/device/kv_drive_commands.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_scsi.h"
#include "updater/device/kv_updater.h"

namespace pendrel {
namespace {

// Larger sectors than this are no flash sectors: the player's answer is
// refused rather than allocating a buffer for it.
constexpr std::uint32_t kLargestSectorSize = 16u << 20;

// A null owner gives a null sink, and callers then skip every progress call.
CKvProgress* progressOf(CKvUpdater* owner) { return owner ? owner->m_progress : nullptr; }

}  // namespace

CKvSystemDrive::CKvSystemDrive() : CKvDrive("CKvSystemDrive") {}

CKvSystemDrive::~CKvSystemDrive() = default;

// GetComponent yields null after this until the next Init.
void CKvSystemDrive::ReleaseComponent() { m_component.reset(); }

// The base drive is set up before the component is made. A component whose construction failed
// returns its own error here, before any size is computed.
std::int32_t CKvSystemDrive::Init(CKvScsi* transport, CKvUpdater* owner, const KvMediaEntry* entry) {
  CKvDrive::Init(transport, owner, entry);
  m_component.reset(new (std::nothrow) CKvFwComponent(owner, m_index));
  if (!m_component) return kKvOutOfMemory;
  if (m_component->GetLastError() != kKvOk) return m_component->GetLastError();
  std::uint32_t hint = 0;
  // With no owner, configuration or hint, hint stays 0 and the required size is the bare image
  // size. For example, an image of 200000 bytes with a hint of 63144 gives 263144 bytes.
  if (owner && owner->m_config) owner->m_config->GetComponentSizeHint(m_index, hint);
  // The image size is widened to 64 bits before the hint is added, so the sum cannot wrap in 32
  // bits.
  m_required.size = std::uint64_t{m_component->GetImageSize()} + hint;
  return kKvOk;
}

std::int32_t CKvSystemDrive::GetComponentVersion(CKvVersionInfo& out) {
  if (!m_transport) return kKvPlayerNotFound;
  CKvGetLogicalDriveInfo info(m_current.driveNumber, kDriveInfoComponentVersion);
  if (info.GetLastError() != kKvOk) return info.GetLastError();
  std::int32_t r = m_transport->SendCommand(info);
  // The answer is decoded only when the command went through; otherwise the transport's code is
  // returned and out is left as it was.
  return r != kKvOk ? r : info.DecodeComponentVersion(out);
}

std::int32_t CKvSystemDrive::GetProductVersion(CKvVersionInfo& out) {
  if (!m_transport) return kKvPlayerNotFound;
  CKvGetLogicalDriveInfo info(m_current.driveNumber, kDriveInfoProductVersion);
  if (info.GetLastError() != kKvOk) return info.GetLastError();
  std::int32_t r = m_transport->SendCommand(info);
  return r != kKvOk ? r : info.DecodeProductVersion(out);
}

std::int32_t CKvSystemDrive::SetComponentVersion(const CKvVersionInfo& version) {
  if (!m_transport) return kKvPlayerNotFound;
  CKvSetLogicalDriveInfo set(m_current.driveNumber, kDriveInfoComponentVersion, version);
  if (set.GetLastError() != kKvOk) return set.GetLastError();
  return m_transport->SendCommand(set);
}

std::int32_t CKvSystemDrive::SetProductVersion(const CKvVersionInfo& version) {
  if (!m_transport) return kKvPlayerNotFound;
  CKvSetLogicalDriveInfo set(m_current.driveNumber, kDriveInfoProductVersion, version);
  if (set.GetLastError() != kKvOk) return set.GetLastError();
  return m_transport->SendCommand(set);
}

std::int32_t CKvSystemDrive::ReadSectors(std::uint64_t first, std::uint32_t count, CKvByteArray& data) {
  if (!m_transport) return kKvPlayerNotFound;
  // m_sectorSize is the stored size; Download and Verify refresh it through GetSectorSize before
  // their first chunk.
  CKvReadLogicalDriveSector read(m_current.driveNumber, first, count, m_sectorSize);
  if (read.GetLastError() != kKvOk) return read.GetLastError();
  std::int32_t r = m_transport->SendCommand(read);
  return r != kKvOk ? r : read.Decode(data);
}

std::int32_t CKvSystemDrive::WriteSectors(std::uint64_t first, std::uint32_t count, const CKvByteArray& data) {
  if (!m_transport) return kKvPlayerNotFound;
  CKvWriteLogicalDriveSector write(m_current.driveNumber, first, count, m_sectorSize);
  if (write.GetLastError() != kKvOk) return write.GetLastError();
  std::int32_t r = write.SetPayload(data);
  // A payload that does not fit the command returns its error, and nothing is sent.
  return r != kKvOk ? r : m_transport->SendCommand(write);
}

std::int32_t CKvSystemDrive::chunksOf(Chunks& out) const {
  // A zero size would divide by zero below, and an oversized one would make a huge chunk buffer;
  // both are refused.
  if (m_sectorSize == 0 || m_sectorSize > kLargestSectorSize) return kKvValueDoesNotFit;
  // This rounds up to whole sectors. For example, 263144 bytes with 512-byte sectors gives 513
  // full sectors and 488 bytes over, so 514 sectors.
  std::uint64_t sectors = m_required.size / m_sectorSize + (m_required.size % m_sectorSize ? 1 : 0);
  out.sectorsPerChunk = kChunkBytes / m_sectorSize;
  // A sector larger than kChunkBytes would give 0, so each chunk then carries one sector.
  if (out.sectorsPerChunk == 0) out.sectorsPerChunk = 1;
  // Continuing the example, 65536 / 512 = 128 sectors per chunk, so 514 sectors make 4 full chunks
  // and a rest of 2: five steps.
  out.full = sectors / out.sectorsPerChunk;
  out.rest = static_cast<std::uint32_t>(sectors % out.sectorsPerChunk);
  return kKvOk;
}

// The image bytes of one chunk; an offset past the image (which may lie
// beyond the 32 bits of the component's reader) is all 0xFF.
static std::int32_t imageChunk(const CKvFwComponent& component, std::uint64_t offset, std::uint32_t length,
                               CKvByteArray& out) {
  // A chunk that starts inside the image comes from the component's reader. Only chunks that start
  // at or past the image end are filled here.
  if (offset < component.GetImageSize()) return component.ReadChunk(static_cast<std::uint32_t>(offset), length, out);
  if (out.Resize(length) != kKvOk) return kKvOutOfMemory;
  if (length) std::memset(out.Data(), 0xFF, length);
  return kKvOk;
}

std::int32_t CKvSystemDrive::Download(std::int32_t& steps) {
  // steps is cleared first, so a caller sees 0 after any early failure.
  steps = 0;
  if (!m_component || m_component->GetLastError() != kKvOk) return kKvComponentFileOpen;
  CKvVersionInfo product, component;
  m_component->GetProductVersion(product);
  m_component->GetComponentVersion(component);
  // Both version stamps go to the player before any sector is written. A failure here stops the
  // download with nothing written.
  std::int32_t r = SetProductVersion(product);
  if (r == kKvOk) r = SetComponentVersion(component);
  if (r == kKvOk) r = GetSectorSize();
  Chunks chunks;
  if (r == kKvOk) r = chunksOf(chunks);
  if (r != kKvOk) return r;
  steps = chunks.steps();
  CKvProgress* progress = progressOf(m_owner);
  if (progress) progress->SetTask(CKvProgress::kWriteFamily, steps, m_index);

  CKvByteArray chunk(0);
  std::uint64_t sector = 0;
  const std::uint64_t chunkBytes = std::uint64_t{chunks.sectorsPerChunk} * m_sectorSize;
  // The loop makes full+1 passes. The last pass writes the rest, or breaks when the rest is 0. In
  // the example, passes 0 to 3 write 128 sectors each and pass 4 writes 2.
  for (std::uint64_t c = 0; c <= chunks.full; ++c) {
    std::uint32_t count = c < chunks.full ? chunks.sectorsPerChunk : chunks.rest;
    if (count == 0) break;
    // The offset is computed in 64 bits, since chunkBytes is 64-bit, so large drives do not wrap
    // here.
    r = imageChunk(*m_component, c * chunkBytes, count * m_sectorSize, chunk);
    if (r == kKvOk) r = WriteSectors(sector, count, chunk);
    if (r != kKvOk) return r;
    sector += count;
    if (progress) progress->Step(1);
  }
  return kKvOk;
}

// Verify sets no progress task of its own; its steps go to whatever task the caller began.
std::int32_t CKvSystemDrive::Verify() {
  if (!m_component || m_component->GetLastError() != kKvOk) return kKvComponentFileOpen;
  std::int32_t r = GetSectorSize();
  Chunks chunks;
  if (r == kKvOk) r = chunksOf(chunks);
  if (r != kKvOk) return r;
  CKvProgress* progress = progressOf(m_owner);
  CKvByteArray expected(0), actual(0);
  std::uint64_t sector = 0;
  const std::uint64_t chunkBytes = std::uint64_t{chunks.sectorsPerChunk} * m_sectorSize;
  for (std::uint64_t c = 0; c <= chunks.full; ++c) {
    std::uint32_t count = c < chunks.full ? chunks.sectorsPerChunk : chunks.rest;
    if (count == 0) break;
    r = imageChunk(*m_component, c * chunkBytes, count * m_sectorSize, expected);
    // actual is sized to match expected before the read, so Equals compares buffers of the same
    // length.
    if (r == kKvOk && actual.GetCount() != expected.GetCount()) r = actual.Resize(expected.GetCount());
    if (r == kKvOk) r = ReadSectors(sector, count, actual);
    if (r != kKvOk) return r;
    // The first differing chunk ends the check, and later chunks are not read.
    if (!actual.Equals(expected)) return kKvVerifyMismatch;
    sector += count;
    if (progress) progress->Step(1);
  }
  return kKvOk;
}

CKvSystemDrivePtrArray::CKvSystemDrivePtrArray(std::uint32_t n) : CKvArray(n, "CKvSystemDrivePtrArray") {
  // A failed base allocation leaves the array with no drives made.
  if (CKvArray::GetLastError() != kKvOk) return;
  for (std::uint32_t i = 0; i < GetCount(); ++i) {
    auto* drive = new (std::nothrow) CKvSystemDrive;
    if (!drive) {
      SetError(kKvOutOfMemory);
      return;
    }
    SetAt(i, drive);
  }
}

CKvSystemDrivePtrArray::~CKvSystemDrivePtrArray() {
  // Each slot is deleted through At, which yields null for a slot GetAt refuses.
  for (std::uint32_t i = 0; i < GetCount(); ++i) delete At(i);
}

CKvSystemDrive* CKvSystemDrivePtrArray::At(std::uint32_t index) const {
  void* element = nullptr;
  if (GetAt(index, element) != kKvOk) return nullptr;
  return static_cast<CKvSystemDrive*>(element);
}

}  // namespace pendrel
