/*
 * Chooses the second row from the lyric engine's answer, which also moves its stored offset and
 * line time, and computes a long line's scroll.
 */
#include "music/playback/lyric_display.h"

#include <algorithm>

namespace virelo {

SongRow songRowAt(LyricEngine& lyrics, std::int64_t positionMs) {
  SongRow row;
  row.line = lyrics.lyricLineAt(positionMs);
  if (!row.line.empty()) {
    row.kind = SongRowKind::LyricLine;
  } else {
    row.kind = lyrics.lyricsLoaded() ? SongRowKind::ElapsedTime : SongRowKind::TimeDisplay;
  }
  return row;
}

int lyricScrollOffset(std::int64_t positionMs, std::int64_t lineTimeMs, int lineWidth, int rowWidth) {
  if (lineWidth <= rowWidth) return 0;
  // For 2000 ms after the tag: 2000/60 is 33, less 16 gives 17 pixels.
  std::int64_t offset = (positionMs - lineTimeMs) / 60 - 16;
  if (offset <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>(offset, lineWidth - rowWidth));
}

}  // namespace virelo
