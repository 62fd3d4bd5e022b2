#include "music/ui/song_display_text.h"

#include <cstring>

#include "music/playback/lyric_display.h"
#include "music/ui/song_list_model.h"

namespace virelo {

std::string SongDisplayName(const SongRecord& record) {
  std::string title(record.title, strnlen(record.title, sizeof record.title));
  if (!title.empty()) return title;
  std::string path(record.path, strnlen(record.path, sizeof record.path));
  return record.nameOffset < path.size() ? path.substr(record.nameOffset) : path;
}

const char* PlayLookGlyph(PlayLook look) {
  switch (look) {
    case PlayLook::Pause: return "\u275a\u275a";
    case PlayLook::Stop: return "\u25a0";
    case PlayLook::Play: break;
  }
  return "\u25b6";
}

SongDisplayLines SongDisplayAt(const SongRecord& record, LyricEngine& lyrics, std::int64_t positionMs) {
  SongDisplayLines lines;
  lines.name = SongDisplayName(record);
  SongRow row = songRowAt(lyrics, positionMs);
  if (row.kind == SongRowKind::LyricLine) {
    lines.row = row.line;
  } else {
    std::int64_t played = std::max<std::int64_t>(positionMs, 0) / 1000;
    std::int32_t durationMs = record.durationMs;  // the record is packed: read, never bound
    lines.row = SongTimeText(played) + " / " + SongTimeText((std::max(durationMs, 0) + 500) / 1000);
  }
  return lines;
}

}  // namespace virelo
