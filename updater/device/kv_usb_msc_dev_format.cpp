// The format-and-download sequence: re-partitions the medium, writes the
// system drives and re-creates the data drive's file system.
#include <string>

#include "updater/app/kv_config_info.h"
#include "updater/device/kv_formatter.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_updater.h"
#include "updater/device/kv_usb_msc_dev.h"

namespace pendrel {

// Re-partitions the player and rebuilds its data drive under two progress tasks. The first builds
// the required table, erases the media, allocates the new table and downloads the system drives.
// The second erases the data drive and formats it, labelled with the configured product name. Each
// failing step returns its code at once; m_formatting is 1 only while the data drive is erased and
// formatted, and is cleared on both outcomes.
std::int32_t CKvUsbMscDev::FormatAndDownload() {
  if (!m_dataDrive || !m_systemDrives) return kKvOutOfMemory;
  if (!m_transport) return kKvNoTransport;
  CKvProgress* progress = m_owner ? m_owner->m_progress : nullptr;
  auto step = [progress] {
    if (progress) progress->Step(1);
  };
  CKvFormatter formatter(m_owner, m_dataDrive.get(), m_transport.get());

  if (progress) progress->BeginTask(4, 4);
  KvMediaTable table{};
  BuildRequiredTable(table);
  step();
  std::int32_t r = EraseMedia();
  if (r != kKvOk) return r;
  step();
  r = AllocateMedia(table);
  if (r != kKvOk) return r;
  step();
  r = DownloadSystemDrives();
  if (r != kKvOk) return r;

  m_formatting = 1;
  if (progress) progress->BeginTask(28, 2);
  step();
  r = m_dataDrive->Erase();
  if (r == kKvOk) {
    step();
    std::wstring label;
    // Without an owner or its config there is no label to give, so the format is not attempted and
    // kKvEmptyProductName is the result.
    r = m_owner && m_owner->m_config ? m_owner->m_config->GetProductName(label) : kKvEmptyProductName;
    if (r == kKvOk) r = formatter.Format(m_needsFormat, label.c_str(), static_cast<std::uint32_t>(label.size()));
  }
  m_formatting = 0;
  return r;
}

}  // namespace pendrel
