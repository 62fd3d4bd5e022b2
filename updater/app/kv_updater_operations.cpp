// The facade's operations: the application's way to the player, through
// the mass-storage device and the recovery device it makes and keeps.
#include <new>

#include "updater/device/kv_recovery_dev.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_updater.h"
#include "updater/device/kv_usb_msc_dev.h"

namespace pendrel {

CKvUsbMscDev* CKvUpdater::usbDevice() const { return static_cast<CKvUsbMscDev*>(m_device); }

std::int32_t CKvUpdater::FindDevice() {
  if (!m_device) m_device = new (std::nothrow) CKvUsbMscDev(this);
  if (!m_device) return kKvOutOfMemory;
  return usbDevice()->Open();
}

std::int32_t CKvUpdater::OpenRecoveryDevice() {
  if (!m_recoveryDevice) m_recoveryDevice = new (std::nothrow) CKvRecoveryDev(this);
  if (!m_recoveryDevice) return kKvOutOfMemory;
  return m_recoveryDevice->Open();
}

std::int32_t CKvUpdater::RecoverDevice(CKvProgress* progress) {
  if (!m_recoveryDevice) return kKvNoDevice;
  std::int32_t r = m_recoveryDevice->Download(progress);
  delete m_recoveryDevice;
  m_recoveryDevice = nullptr;
  return r;
}

void CKvUpdater::ReleaseDevice() {
  if (m_device) usbDevice()->Release();
}

std::int32_t CKvUpdater::GetVersions(const CKvVersionInfo*& current, const CKvVersionInfo*& upgrade) {
  if (!m_device) return kKvNoDevice;
  current = &usbDevice()->GetCurrentVersion();
  upgrade = &usbDevice()->GetUpgradeVersion();
  return usbDevice()->GetLastError();
}

std::int32_t CKvUpdater::GetComponentVersions(const CKvVersionInfoPtrArray*& current,
                                              const CKvVersionInfoPtrArray*& upgrade) {
  if (!m_device) return kKvNoDevice;
  current = usbDevice()->GetCurrentComponentVersions();
  upgrade = usbDevice()->GetUpgradeComponentVersions();
  return kKvOk;
}

wchar_t CKvUpdater::GetDriveLetter() const { return m_device ? usbDevice()->GetDriveLetter() : 0; }

std::int32_t CKvUpdater::GetChipRevision(std::uint16_t& id) const {
  id = m_device ? usbDevice()->GetChipRevision() : 0;
  return kKvOk;
}

std::int32_t CKvUpdater::CheckMediaLayout(std::int32_t& matches) {
  matches = 0;
  if (m_device) usbDevice()->CheckMediaLayout(matches);
  return kKvOk;
}

KvLayoutMismatch CKvUpdater::GetLayoutMismatch() const {
  return m_device ? usbDevice()->GetLayoutMismatch() : KvLayoutMismatch{};
}

// Both sequences announce their steps, lock, check everything they can
// before the first erase, do their work and unlock; a failed preparation
// leaves nothing locked and nothing to undo, a failed check nothing changed.
std::int32_t CKvUpdater::Download() {
  if (!m_device) return kKvNoDevice;
  if (m_progress) m_progress->SetTotal(usbDevice()->GetStepCount(CKvUsbMscDev::kStepsDownload));
  std::int32_t r = usbDevice()->PrepareForDownload();
  if (r != kKvOk) return r;
  std::int32_t c = usbDevice()->CheckBeforeWriting(0);
  if (c == kKvOk) c = usbDevice()->DownloadSystemDrives();
  return finish(c);
}

std::int32_t CKvUpdater::FormatAndDownload() {
  if (!m_device) return kKvNoDevice;
  if (m_progress) m_progress->SetTotal(usbDevice()->GetStepCount(CKvUsbMscDev::kStepsFormatAndDownload));
  std::int32_t r = usbDevice()->PrepareForDownload();
  if (r != kKvOk) return r;
  std::int32_t c = usbDevice()->CheckBeforeWriting(1);
  if (c == kKvOk) c = usbDevice()->FormatAndDownload();
  return finish(c);
}

// Unlocking after a failure fails too, more often than not (the player is
// gone); the message must still tell the failure that ended the sequence.
// After work that went well, an unlock that fails is the sequence's end:
// on Linux the unlock mounts the data drive again, and a player whose new
// file system would not come back is no success.
std::int32_t CKvUpdater::finish(std::int32_t result) {
  const CKvErrorInfo failure = *m_errorInfo;
  std::int32_t unlocked = usbDevice()->FinishDownload();
  if (result == kKvOk) return unlocked;
  *m_errorInfo = failure;
  return result;
}

}  // namespace pendrel
