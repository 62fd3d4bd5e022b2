// A system drive of the player: one firmware component, written over the
// drive's whole allocation (0xFF after the image) and verified by reading
// it back in the same chunks.
#pragma once

#include <cstdint>
#include <memory>

#include "updater/device/kv_array.h"
#include "updater/device/kv_byte_array.h"
#include "updater/device/kv_drive.h"
#include "updater/device/kv_fw_component.h"
#include "updater/device/kv_version_info.h"

namespace pendrel {

class CKvSystemDrive : public CKvDrive {
 public:
  // The most one vendor write or read carries.
  static constexpr std::uint32_t kChunkBytes = 65536;

  CKvSystemDrive();
  ~CKvSystemDrive() override;

  void ReleaseComponent() override;
  // Loads the drive's component file; its error is returned. The required
  // size becomes the image size plus the configured size hint.
  std::int32_t Init(CKvScsi* transport, CKvUpdater* owner, const KvMediaEntry* entry) override;

  std::int32_t GetComponentVersion(CKvVersionInfo& out);
  std::int32_t GetProductVersion(CKvVersionInfo& out);
  std::int32_t SetComponentVersion(const CKvVersionInfo& version);
  std::int32_t SetProductVersion(const CKvVersionInfo& version);
  // count sectors of the stored sector size at first.
  std::int32_t ReadSectors(std::uint64_t first, std::uint32_t count, CKvByteArray& data);
  std::int32_t WriteSectors(std::uint64_t first, std::uint32_t count, const CKvByteArray& data);
  // Stamps the versions and writes the image over the required size in
  // chunks; steps = the number of chunks.
  std::int32_t Download(std::int32_t& steps);
  // Reads the same chunks back; -57 at the first difference.
  std::int32_t Verify();

  // Null until Init has loaded it.
  const CKvFwComponent* GetComponent() const { return m_component.get(); }

 private:
  // The partition of the required size into chunks of whole sectors.
  struct Chunks {
    std::uint32_t sectorsPerChunk = 1;
    std::uint64_t full = 0;
    std::uint32_t rest = 0;
    std::int32_t steps() const { return static_cast<std::int32_t>(full + (rest ? 1 : 0)); }
  };
  std::int32_t chunksOf(Chunks& out) const;

  std::unique_ptr<CKvFwComponent> m_component;
};

// n system drives, owned.
class CKvSystemDrivePtrArray : public CKvArray {
 public:
  explicit CKvSystemDrivePtrArray(std::uint32_t n);
  ~CKvSystemDrivePtrArray() override;

  // The drive at index, null when out of range.
  CKvSystemDrive* At(std::uint32_t index) const;
};

}  // namespace pendrel
