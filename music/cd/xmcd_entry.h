// A freedb entry in xmcd format, as far as the music manager reads it: the
// disc text (DTITLE, "Artist / Title") and the track titles (TTITLEn,
// n = 0..99 for tracks 1..100). Several lines of one key are joined.
#pragma once

#include <array>
#include <string>
#include <optional>
#include <string_view>

#include "music/cd/cd_disc.h"

namespace virelo {

struct XmcdEntry {
  std::string discText;
  std::array<std::string, 100> titles;
  std::string artist, title;  // the disc text split at its first " / "
};

// Never fails: lines it does not know are passed over.
XmcdEntry ParseXmcdEntry(std::string_view text);

// Puts the names into the disc record (titles of the tracks it has).
void ApplyXmcdEntry(const XmcdEntry& entry, CdDisc& disc);

// The ID3v1 genre number of a freedb category; nothing for one not listed.
std::optional<int> GenreOfCategory(const std::string& category);

}  // namespace virelo
