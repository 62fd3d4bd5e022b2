// A logical drive of the player: its place in the drive list (index), the
// player's entry for it (current) and the entry it needs (required). The
// player's entries are matched to drives by type and tag; commands to a
// drive use the drive number of its current entry.
#pragma once

#include <cstdint>

#include "updater/device/kv_base.h"
#include "updater/device/kv_media_table.h"

namespace pendrel {

class CKvScsi;
class CKvUpdater;

class CKvDrive : public CKvBase {
 public:
  static constexpr std::uint8_t kNoIndex = 255;

  explicit CKvDrive(const char* name);
  CKvDrive(const CKvDrive&) = delete;
  CKvDrive& operator=(const CKvDrive&) = delete;

  virtual void ReleaseComponent() = 0;
  // Keeps transport and owner; entry (the player's entry for this drive, or
  // null when the player has none) becomes the current entry.
  virtual std::int32_t Init(CKvScsi* transport, CKvUpdater* owner, const KvMediaEntry* entry);
  virtual void GetRequiredEntry(KvMediaEntry& out) const { out = m_required; }
  virtual void SetDriveIndex(std::uint8_t index) { m_index = index; }
  virtual std::uint8_t GetDriveIndex() const { return m_index; }
  // out = 1 when the current size is at least the required size.
  virtual void IsLargeEnough(std::int32_t& out) const;
  // Asks the player for the drive's sector size and keeps it.
  virtual std::int32_t GetSectorSize();
  virtual std::int32_t Erase();
  virtual std::uint8_t GetTag() const { return m_required.tag; }
  virtual void SetTag(std::uint8_t tag) { m_required.tag = tag; }

  const KvMediaEntry& GetCurrentEntry() const { return m_current; }
  std::uint8_t GetDriveNumber() const { return m_current.driveNumber; }
  std::uint64_t GetCurrentSize() const { return m_current.size; }
  std::uint64_t GetRequiredSize() const { return m_required.size; }
  // The player's allocation becomes both the current and the required entry.
  void AssignEntry(const KvMediaEntry& entry) { m_current = m_required = entry; }
  std::uint32_t GetStoredSectorSize() const { return m_sectorSize; }
  CKvScsi* GetTransport() const { return m_transport; }
  // Release leaves the drive without a transport until the next Init.
  void ClearTransport() { m_transport = nullptr; }

 protected:
  std::uint8_t m_index = kNoIndex;
  CKvScsi* m_transport = nullptr;  // not owned
  CKvUpdater* m_owner = nullptr;   // not owned
  std::uint32_t m_sectorSize = 0;
  KvMediaEntry m_current{kNoDriveNumber, kSystemDriveType, 0, 0};
  KvMediaEntry m_required{kNoDriveNumber, kSystemDriveType, 0, 0};
  // What the current entry is before the player has named one.
  KvMediaEntry m_unassigned{kNoDriveNumber, kSystemDriveType, 0, 0};
};

}  // namespace pendrel
