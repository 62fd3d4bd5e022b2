// The detection side of kl570 player. `player detect` finds the player as
// the music manager does; `player show` prints the detected player's
// collection as the music manager loaded it: its songs (with their numbers
// on a disk player), user lists, automatic groups and recordings.
#pragma once

#include <cstdint>
#include <string>

#include "tools/kl570/command_line.h"

namespace kl570 {

int PlayerDetect(const CommandLine& call);
int PlayerShow(const CommandLine& call);

// "HARDDISK", "FLASH" or "none" for a diskKind.
const char* PlayerKindWord(std::uint32_t diskKind);
// A dialog's text with its CR LF line ends as the terminal's.
std::string WithNewlines(const std::string& text);

}  // namespace kl570
