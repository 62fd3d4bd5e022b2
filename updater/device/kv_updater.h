// The update facade's members: the one door from the application into the
// device layer. Every device, drive, transport and component object keeps
// a pointer to it and reaches through it the configuration, the texts, the
// command line, the current progress sink and the error record.
#pragma once

#include "updater/device/kv_base.h"
#include "updater/device/kv_device.h"
#include "updater/device/kv_error_info.h"
#include "updater/device/kv_media_table.h"
#include "updater/device/kv_progress.h"
#include "updater/device/kv_version_info.h"

namespace pendrel {

class CKvBaseToCmdLineProcessor;
class CKvConfigInfo;
class CKvResource;
class CKvRecoveryDev;
class CKvUsbMscDev;

class CKvUpdater : public CKvBase {
 public:
  explicit CKvUpdater(CKvConfigInfo* config);
  ~CKvUpdater() override;
  CKvUpdater(const CKvUpdater&) = delete;
  CKvUpdater& operator=(const CKvUpdater&) = delete;

  // The application's door into the device layer.
  // 0: the player in mass-storage mode; -43: found, its media table unreadable;
  // -11: a component file cannot be used; any other code: no usable player.
  std::int32_t FindDevice();
  // 0: a recovery-mode device is open with its image loaded.
  std::int32_t OpenRecoveryDevice();
  // Only after OpenRecoveryDevice gave 0; the recovery device is gone afterwards.
  std::int32_t RecoverDevice(CKvProgress* progress);
  void ReleaseDevice();
  // -26 before the first search; else the device's result code.
  std::int32_t GetVersions(const CKvVersionInfo*& current, const CKvVersionInfo*& upgrade);
  std::int32_t GetComponentVersions(const CKvVersionInfoPtrArray*& current, const CKvVersionInfoPtrArray*& upgrade);
  wchar_t GetDriveLetter() const;
  std::int32_t GetChipRevision(std::uint16_t& id) const;
  // matches = 1 when the player's layout suits the firmware; always 0.
  std::int32_t CheckMediaLayout(std::int32_t& matches);
  // Why the last CheckMediaLayout found no match (kNone before any).
  KvLayoutMismatch GetLayoutMismatch() const;
  std::int32_t Download();
  std::int32_t FormatAndDownload();
  void SetCmdLine(CKvBaseToCmdLineProcessor* processor) { m_cmdline = processor; }
  void SetResource(CKvResource* resource) { m_resource = resource; }
  CKvConfigInfo* GetConfig() const { return m_config; }

  CKvBaseToCmdLineProcessor* m_cmdline = nullptr;  // set once by the application
  CKvResource* m_resource = nullptr;               // set once by the application
  CKvConfigInfo* m_config;
  CKvDevice* m_device = nullptr;                   // the mass-storage device (a CKvUsbMscDev), kept once made
  CKvRecoveryDev* m_recoveryDevice = nullptr;      // only for one recovery download
  CKvProgress* m_progress = nullptr;               // the sink of the window showing progress
  CKvErrorInfo* m_errorInfo = nullptr;             // owned

 private:
  // The mass-storage device FindDevice made.
  CKvUsbMscDev* usbDevice() const;
  // FinishDownload, keeping the error record of a failed sequence; after a
  // sequence that went well, its own result.
  std::int32_t finish(std::int32_t result);
};

}  // namespace pendrel
