/*
 * Turns a song record into the texts of the song display. ComposeSongDisplay is the entry point:
 * it picks the song line from SongLine and a second line that is either the lyric row's text or a
 * TimeLine. While the song plays or is paused it adds the seek bar; while stopped it adds an album
 * line instead. With no song, only the logo flag stays set.
 */
#include "music/ui/song_display_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace virelo {
namespace {

inline constexpr int kElapsedText = 61228;

// Reads a fixed-size character field that may lack a terminator: strnlen stops at N, so a full
// field yields all N bytes and never reads past the array.
template <std::size_t N>
std::string field(const char (&bytes)[N]) {
  return std::string(bytes, strnlen(bytes, N));
}

}  // namespace

std::string SongLine(const SongRecord& record, bool libraryWindow) {
  std::string path = field(record.path);
  // An offset at or past the end of the path falls back to the whole path instead of an empty
  // name.
  std::string name = record.nameOffset < path.size() ? path.substr(record.nameOffset) : path;
  // Packed fields: read by value.
  std::int32_t bitRate = record.bitRate, sampleRate = record.sampleRate;
  // The rates are shown only in the library window and only when both are positive. For example,
  // 128000 and 44100 give " ( 128 KBps 44 KHz )", with the division truncating.
  if (!libraryWindow || bitRate <= 0 || sampleRate <= 0) return name;
  char rates[64];
  std::snprintf(rates, sizeof rates, " ( %i KBps %i KHz )", bitRate / 1000, sampleRate / 1000);
  return name + rates;
}

std::string TimeLine(const LanguageTexts& texts, int mode, std::int64_t positionMs, std::int32_t durationMs) {
  // An out-of-range mode is clamped, so it still selects one of the three labels that follow
  // kElapsedText.
  mode = std::clamp(mode, 0, 2);
  std::int64_t ms = mode == kTimeElapsed ? positionMs : mode == kTimeRemaining ? durationMs - positionMs : durationMs;
  // Rounds to the nearest second and floors at zero, so a position past the duration shows a
  // remaining time of 0:00. For example, 61499 ms becomes 61 s, printed " 1:01".
  std::int64_t seconds = (std::max<std::int64_t>(ms, 0) + 500) / 1000;
  const char* label = texts.LanguageText(kElapsedText + mode);
  char line[160];
  // Hours are capped so the int conversion and the 160-byte buffer stay bounded, and the label is
  // cut to 100 characters.
  int hours = static_cast<int>(std::min<std::int64_t>(seconds / 3600, 999999));
  int minutes = static_cast<int>(seconds / 60 % 60), secs = static_cast<int>(seconds % 60);
  if (hours > 0) std::snprintf(line, sizeof line, "%.100s %2d:%02d:%02d", label ? label : "", hours, minutes, secs);
  else std::snprintf(line, sizeof line, "%.100s %2d:%02d", label ? label : "", minutes, secs);
  return line;
}

SongDisplayLines ComposeSongDisplay(const SongDisplayInput& input, const LanguageTexts& texts) {
  SongDisplayLines lines;
  if (!input.song) return lines;
  const SongRecord& song = *input.song;
  lines.logo = false;
  lines.songLine = SongLine(song, input.libraryWindow);
  std::int32_t durationMs = song.durationMs;
  // Playing or paused shows only the row's line plus the seek bar. The album line is left empty
  // here.
  if (input.playing) {
    switch (input.row.kind) {
      case SongRowKind::LyricLine:
        lines.secondLine = input.row.line;
        lines.lyricLine = true;
        break;
      case SongRowKind::ElapsedTime:
        lines.secondLine = TimeLine(texts, kTimeElapsed, input.positionMs, durationMs);
        break;
      case SongRowKind::TimeDisplay:
        lines.secondLine = TimeLine(texts, input.timeMode, input.positionMs, durationMs);
        break;
    }
    lines.seekBar = true;
    return lines;
  }
  lines.secondLine = TimeLine(texts, input.timeMode, input.positionMs, durationMs);
  std::string album = field(song.album), artist = field(song.artist);
  // The album line appears when either field has text, so a missing album still yields "Album:;
  // Artist:" followed by the artist.
  if (!album.empty() || !artist.empty()) lines.albumLine = "Album:" + album + "; Artist:" + artist;
  return lines;
}

}  // namespace virelo
