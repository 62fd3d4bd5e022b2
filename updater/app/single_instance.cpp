/*
 * Builds the instance mutex name by joining the updater file name with the SCSI vendor and product
 * ids, unchanged, and creates that named mutex without owning it.
 */
#include "updater/app/single_instance.h"

#include "platform/win/last_error.h"
#include "platform/win/sync.h"
#include "updater/app/kv_app_result_codes.h"
#include "updater/app/kv_config_info.h"
#include "updater/device/kv_text.h"

namespace pendrel {

std::wstring SingleInstanceMutexName(const CKvConfigInfo& config) {
  std::wstring file, vendor, product;
  config.GetUpdaterFileName(file);
  config.GetScsiVendorId(vendor);
  config.GetScsiProductId(product);
  return file + vendor + product;
}

std::int32_t ClaimSingleInstance(const CKvConfigInfo& config, win::HANDLE& mutex) {
  mutex = win::CreateMutexA(nullptr, win::FALSE, WideToAnsi(SingleInstanceMutexName(config)).c_str());
  if (!mutex) return kKvMutexCreate;
  // The handle is kept even when the mutex already existed; only GetLastError tells the two cases
  // apart.
  return win::GetLastError() == win::ERROR_ALREADY_EXISTS ? kKvOtherInstanceExists : 0;
}

}  // namespace pendrel
