// Feeds arbitrary bytes to the lyric engine as an LRC file (the first byte
// picks a Western or a double-byte code page) and checks the index built at
// load against a plain scan of the text, the lookup the index stands for:
// the same line and time at every position where the answer can change.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "music/playback/lyric_display.h"
#include "music/playback/lyric_engine.h"
#include "music/playback/lyric_text.h"
#include "platform/win/ansi_text.h"

namespace {

// Larger inputs only cost the scan below more time per run.
constexpr std::size_t kLargestInput = 1 << 16;
constexpr std::size_t kPositionsChecked = 32;

struct Scanned {
  std::vector<std::int64_t> times;  // every candidate's time
  std::int64_t offset = 0;
};

// Every "[" of the text: a time tag at a line start that parses is a
// candidate; any other may be an offset tag.
Scanned scan(std::string_view text, unsigned codePage) {
  Scanned s;
  bool afterBracket = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t bytes = win::CharBytes(text, i, codePage);
    bool wasAfterBracket = afterBracket;
    afterBracket = bytes == 1 && text[i] == ']';
    if (bytes == 1 && text[i] == '[') {
      std::optional<std::int64_t> time;
      if (auto end = virelo::TimeTagEnd(text, i, codePage); end && virelo::AtLineStart(text, i, wasAfterBracket))
        time = virelo::TimeTagValue(text.substr(i + 1, *end - i - 1));
      if (time) s.times.push_back(*time);
      else if (auto offset = virelo::OffsetTagValue(text, i)) s.offset = *offset;
    }
    i += bytes;
  }
  return s;
}

// The line a scan chooses at a position: the last tag in text order with
// the largest time not after it.
std::optional<std::pair<std::int64_t, std::string_view>> lineAt(std::string_view text, unsigned codePage,
                                                                 std::int64_t position) {
  std::optional<std::int64_t> best;
  std::size_t bestTag = 0;
  bool afterBracket = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t bytes = win::CharBytes(text, i, codePage);
    bool wasAfterBracket = afterBracket;
    afterBracket = bytes == 1 && text[i] == ']';
    if (bytes == 1 && text[i] == '[') {
      if (auto end = virelo::TimeTagEnd(text, i, codePage); end && virelo::AtLineStart(text, i, wasAfterBracket)) {
        auto time = virelo::TimeTagValue(text.substr(i + 1, *end - i - 1));
        if (time && *time <= position && (!best || *time >= *best)) {
          best = time;
          bestTag = i;
        }
      }
    }
    i += bytes;
  }
  if (!best) return std::nullopt;
  return std::make_pair(*best, virelo::LineTextAt(text, virelo::LineTextStart(text, bestTag, codePage), codePage));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > kLargestInput) return 0;
  unsigned codePage = data[0] & 1 ? 936 : 1252;
  std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);

  virelo::LyricEngine lyrics(codePage);
  lyrics.loadLyricBytes(file);
  if (!lyrics.lyricsLoaded()) std::abort();
  std::string_view text = lyrics.text();
  const virelo::LyricIndex& index = lyrics.index();

  Scanned scanned = scan(text, codePage);
  if (index.offsetMs() != scanned.offset || index.lines().size() != scanned.times.size()) std::abort();

  // Where the answer changes: at each time and just before it.
  std::vector<std::int64_t> positions{0, INT64_MAX};
  for (std::int64_t t : scanned.times) {
    positions.push_back(t);
    if (t > 0) positions.push_back(t - 1);
  }
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  std::size_t step = std::max<std::size_t>(1, positions.size() / kPositionsChecked);
  for (std::size_t k = 0; k < positions.size(); k += step) {
    std::int64_t p = positions[k];
    auto expected = lineAt(text, codePage, p);
    const virelo::LyricLine* line = index.lineAt(p);
    if (expected.has_value() != (line != nullptr)) std::abort();
    if (line) {
      if (line->timeMs != expected->first || line->textLength > virelo::kLyricLineLimit ||
          text.substr(line->textStart, line->textLength) != expected->second)
        std::abort();
    }
    // The engine's own lookup and the display row stay within their limits.
    std::string shown = lyrics.lyricLineAt(p);
    if (shown.size() > virelo::kLyricLineLimit) std::abort();
    virelo::SongRow row = virelo::songRowAt(lyrics, p);
    if ((row.kind == virelo::SongRowKind::LyricLine) == row.line.empty()) std::abort();
    if (virelo::lyricScrollOffset(p, lyrics.currentLineTime(), 4000, 120) < 0) std::abort();
  }
  return 0;
}
