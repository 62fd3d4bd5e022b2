// The player's data drive: the user's storage, a removable disk to Windows.
// It needs no firmware; the formatter re-creates its file system.
#pragma once

#include "updater/device/kv_drive.h"

namespace pendrel {

class CKvDataDrive : public CKvDrive {
 public:
  // The tag of the data drive's media-table entry.
  static constexpr std::uint8_t kTag = 0x0A;

  CKvDataDrive();
  void ReleaseComponent() override {}
};

}  // namespace pendrel
