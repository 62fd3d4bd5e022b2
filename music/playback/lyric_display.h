// What the song display's second row shows while a song plays or is
// paused, and how a lyric line too long for the row scrolls.
#pragma once

#include <cstdint>
#include <string>

#include "music/playback/lyric_engine.h"

namespace virelo {

enum class SongRowKind {
  LyricLine,    // the lyric line in place of the position display
  ElapsedTime,  // lyrics are loaded, but no line belongs to this position
  TimeDisplay,  // no lyrics: the time in the display mode the user chose
};

struct SongRow {
  SongRowKind kind = SongRowKind::TimeDisplay;
  std::string line;  // for LyricLine
};

SongRow songRowAt(LyricEngine& lyrics, std::int64_t positionMs);

// The left shift in pixels of a line wider than its row: it stands still
// for 960 ms after its time, then moves a pixel every 60 ms until its end
// is in view. 0 for a line that fits (it is centred).
int lyricScrollOffset(std::int64_t positionMs, std::int64_t lineTimeMs, int lineWidth, int rowWidth);

}  // namespace virelo
