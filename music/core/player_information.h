// The player-information text of command 32818 (dialog 237, edit 1148).
#pragma once

#include <optional>
#include <string>

#include "music/core/player_device.h"

namespace virelo {

class LibraryServices;

// nullopt when nothing is shown: no player present, or usb.dll cannot be
// loaded. Lines end in CR LF.
std::optional<std::string> PlayerInformationText(const PlayerDevice& player, const LibraryServices& texts);

}  // namespace virelo
