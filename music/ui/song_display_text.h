// The two lines of the song display while a song plays or is paused: the
// song's name, then its lyric line or the time played of its length.
#pragma once

#include <cstdint>
#include <string>

#include "music/core/song_record.h"
#include "music/playback/playback_frame.h"
#include "music/playback/lyric_engine.h"

namespace virelo {

struct SongDisplayLines {
  std::string name;  // ANSI, as the record keeps it
  std::string row;   // the lyric line, or "01:05 / 03:20"
};

// The title, else the file name (a CD track keeps its title in the path).
std::string SongDisplayName(const SongRecord& record);
// The play button's face for each look, until the skin's strips take its
// place (UTF-8).
const char* PlayLookGlyph(PlayLook look);
SongDisplayLines SongDisplayAt(const SongRecord& record, LyricEngine& lyrics, std::int64_t positionMs);

}  // namespace virelo
