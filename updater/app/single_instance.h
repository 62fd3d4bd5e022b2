// One updater per machine: a named mutex made of the program's file name
// and the player's SCSI identity.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"

namespace pendrel {

class CKvConfigInfo;

// "Pendrel.exe" + "ORNEX   " + "KL570           ", padding kept.
std::wstring SingleInstanceMutexName(const CKvConfigInfo& config);

// Creates the mutex without owning it and keeps it in `mutex` for the
// program's life: 0; -62 when it existed already; -51 when it could not be made.
std::int32_t ClaimSingleInstance(const CKvConfigInfo& config, win::HANDLE& mutex);

}  // namespace pendrel
