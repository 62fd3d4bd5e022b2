// The texts of the song display: the idle logo, or the song's line, then
// its lyric line or its time line, and while the song is stopped its
// album and artist.
#pragma once

#include <cstdint>
#include <string>

#include "music/core/language_text.h"
#include "music/core/song_record.h"
#include "music/playback/lyric_display.h"

namespace virelo {

// What the time line shows; a click on it moves to the next.
enum SongTimeMode : int { kTimeElapsed = 0, kTimeRemaining = 1, kTimeTotal = 2 };

struct SongDisplayInput {
  const SongRecord* song = nullptr;  // nullptr: nothing to show
  bool libraryWindow = true;
  bool playing = false;              // playing or paused
  // Playing: the seek position while seeking, else the engine's; stopped:
  // the last known position.
  std::int64_t positionMs = 0;
  SongRow row;                       // playing: what the lyric rule gives at the position
  int timeMode = kTimeElapsed;
};

struct SongDisplayLines {
  bool logo = true;          // nothing to show: "Virelo" alone
  std::string songLine;      // ANSI
  std::string secondLine;    // the lyric line or the time line
  bool lyricLine = false;
  std::string albumLine;     // stopped: album and artist, or empty
  bool seekBar = false;
};

// The file name; in the library window with the bit and sample rates when
// the record has both.
std::string SongLine(const SongRecord& record, bool libraryWindow);
// The label of the mode (texts 61228, 61229, 61230) and the time it names.
std::string TimeLine(const LanguageTexts& texts, int mode, std::int64_t positionMs, std::int32_t durationMs);
SongDisplayLines ComposeSongDisplay(const SongDisplayInput& input, const LanguageTexts& texts);

}  // namespace virelo
