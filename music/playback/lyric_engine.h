// The lyric engine: the LRC text of the song that plays, and the line that
// belongs to a playing position. One per program; every call comes from
// the user-interface thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "music/playback/lyric_index.h"

namespace virelo {

// A lyric file beyond this size is no lyric file; nothing is loaded.
constexpr std::uint32_t kLyricFileLimit = 1 << 20;

class LyricEngine {
 public:
  explicit LyricEngine(unsigned codePage);

  // Loads the lyric file of a song (lyricPathOf its Windows path; for a
  // disk player's numbered song, the numbered file's path). 1 when lyrics
  // were loaded, 0 when the file is missing, empty or too large. Replaces
  // whatever was loaded.
  int loadLyrics(const std::string& songPath);
  // The same for the lyric file at its own Windows path.
  int loadLyricFile(const std::string& lyricPath);
  // The same from the bytes of a lyric file already read.
  void loadLyricBytes(std::string_view file);
  void dropLyrics();
  bool lyricsLoaded() const { return text_.has_value(); }

  // The line to show at a position (at most 254 bytes), or "". Applies the
  // offset the previous lookup read from the text (the first lookup after
  // loading reads it), and sets the current line time.
  std::string lyricLineAt(std::int64_t positionMs);
  // The time tag of the line last returned; 0 when nothing is loaded.
  std::int64_t currentLineTime() const { return text_ ? currentLineTime_ : 0; }

  const std::string& text() const { return *text_; }
  const LyricIndex& index() const { return index_; }

 private:
  unsigned codePage_;
  std::optional<std::string> text_;
  LyricIndex index_;
  std::int64_t offset_ = 0;
  std::int64_t currentLineTime_ = 0;
};

}  // namespace virelo
