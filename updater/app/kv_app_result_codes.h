// The result codes the application raises itself (the device layer's are
// in updater/device/kv_result_codes.h).
#pragma once

#include <cstdint>

namespace pendrel {

enum KvAppResult : std::int32_t {
  kKvLogWrite = -49,  // the log file could not be opened or written
  kKvUnexpected50 = -50,
  kKvMutexCreate = -51,
  kKvOtherInstanceRuns = -52,
  kKvPlayerGoneAtStart = -53,    // -22 when Start looks for the player
  kKvPlayerGoneAtDetails = -54,  // -22 when the details are asked for
  kKvAdministratorRequired = -58,
  kKvSettingsFileDelete = -59,
  kKvOtherInstanceExists = -62,  // internal: the single-instance mutex existed
  kKvUnexpected = -64,
};

}  // namespace pendrel
