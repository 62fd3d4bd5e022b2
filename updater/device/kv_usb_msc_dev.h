// The player in mass-storage mode: the transport, the data drive and the
// system drives, the player's media table and version stamps, and the two
// update sequences (download of all system drives; re-partition, download
// and format of the data drive).
#pragma once

#include <cstdint>
#include <memory>

#include "updater/device/kv_data_drive.h"
#include "updater/device/kv_device.h"
#include "updater/device/kv_media_table.h"
#include "updater/device/kv_scsi.h"
#include "updater/device/kv_system_drive.h"
#include "updater/device/kv_version_info.h"

namespace pendrel {

class CKvUsbMscDev : public CKvDevice {
 public:
  // The sequences GetStepCount knows.
  enum StepKind : std::int32_t {
    kStepsFormatAndDownload = 0,
    kStepsDownload = 1,
    kStepsKind3 = 3,
    kStepsKind4 = 4,
  };
  // The configuration record of the boot manager, whose drive comes first.
  static constexpr std::uint8_t kBootManagerRecord = 1;

  // Builds the drives and the transport for this Windows; the transport's
  // creation result (or -1, -27) becomes the last error.
  explicit CKvUsbMscDev(CKvUpdater* owner, const char* name = "CKvUsbMscDev");
  ~CKvUsbMscDev() override;
  CKvUsbMscDev(const CKvUsbMscDev&) = delete;
  CKvUsbMscDev& operator=(const CKvUsbMscDev&) = delete;

  // Finds the player and reads its state: FindDevice's code when it is not
  // found (the drives have loaded their files even so), -43 when its media
  // table cannot be read, else the result of ReadVersions.
  std::int32_t Open();
  // Closes the transport; the drives keep no transport until the next Open.
  void Release();
  void Reset();
  std::int32_t GetLogicalTable(KvMediaTable& table);
  std::int32_t GetChipMajorRevId(std::uint16_t& out);
  std::int32_t EraseMedia();
  std::int32_t AllocateMedia(const KvMediaTable& table);
  // The layout the update needs: boot manager, data drive, the other system drives.
  void BuildRequiredTable(KvMediaTable& table) const;
  // 1 when the player's media table fits required, else 0.
  std::int32_t TableMatches(const KvMediaTable& required) const;
  // The first way in which the player's media table does not fit required.
  KvLayoutMismatch FindMismatch(const KvMediaTable& required) const;
  // out = 1 when the player's layout suits the firmware; always returns 0.
  // What does not suit it stays for GetLayoutMismatch.
  std::int32_t CheckMediaLayout(std::int32_t& out);
  const KvLayoutMismatch& GetLayoutMismatch() const { return m_layoutMismatch; }
  std::int32_t ReadVersions(std::int32_t notFound, std::int32_t needsFormat);
  std::int32_t PrepareForDownload();
  std::int32_t FinishDownload();
  // Before anything is erased or written: the firmware files (-12 for one
  // without its versions, its marker or an image) and, for a re-partition,
  // the new layout (-6 when it does not fit the flash, the formatter's code
  // for a data drive it would refuse). Asks the player, changes nothing.
  std::int32_t CheckBeforeWriting(std::int32_t repartition);
  std::int32_t DownloadSystemDrives();
  std::int32_t FormatAndDownload();
  // The progress total of a sequence; 0 for a kind it does not know.
  std::int32_t GetStepCount(std::int32_t kind) const;

  const CKvVersionInfo& GetCurrentVersion() const { return m_currentVersion; }
  const CKvVersionInfo& GetUpgradeVersion() const { return m_upgradeVersion; }
  // Null before the first Open (and after Reset).
  const CKvVersionInfoPtrArray* GetCurrentComponentVersions() const { return m_currentComponents.get(); }
  const CKvVersionInfoPtrArray* GetUpgradeComponentVersions() const { return m_upgradeComponents.get(); }
  std::uint16_t GetChipRevision() const { return m_chipRevision; }
  wchar_t GetDriveLetter() const { return m_driveLetter; }
  std::int32_t GetNeedsFormat() const { return m_needsFormat; }
  std::int32_t IsFormatting() const { return m_formatting; }
  const KvMediaTable& GetMediaTable() const { return m_mediaTable; }
  std::uint8_t GetSystemDriveCount() const { return m_systemDriveCount; }
  CKvDataDrive* GetDataDrive() const { return m_dataDrive.get(); }
  // Null when out of range.
  CKvSystemDrive* GetSystemDrive(std::uint8_t i) const;
  CKvScsi* GetTransport() const { return m_transport.get(); }

 private:
  std::int32_t createTransport();
  // The player's table becomes every drive's current and required entry.
  std::int32_t AssignTable();
  std::int32_t CheckComponents();
  // The data drive a re-partition would leave: its bytes and sector size.
  std::int32_t PlanDataDrive(std::uint64_t& bytes, std::uint32_t& sectorBytes);
  std::int32_t CheckNewLayout();
  // Records a refusal in the error record without keeping it as the
  // device's own result; returns code.
  std::int32_t refuse(std::int32_t code);

  std::unique_ptr<CKvScsi> m_transport;
  std::unique_ptr<CKvDataDrive> m_dataDrive;
  std::unique_ptr<CKvSystemDrivePtrArray> m_systemDrives;
  std::unique_ptr<CKvVersionInfoPtrArray> m_currentComponents;
  std::unique_ptr<CKvVersionInfoPtrArray> m_upgradeComponents;
  CKvVersionInfo m_currentVersion;
  CKvVersionInfo m_upgradeVersion;
  std::int32_t m_formatting = 0;
  std::int32_t m_needsFormat = 0;
  KvMediaTable m_mediaTable{};
  KvLayoutMismatch m_layoutMismatch;
  std::uint8_t m_systemDriveCount = 0;
  std::uint16_t m_chipRevision = 0;
  wchar_t m_driveLetter = 0;
};

}  // namespace pendrel
