// The lines of a normalised LRC text, read once when the text is loaded,
// so that the lookup of every redraw is a search instead of a scan of the
// whole text. It gives what the scan gives: the candidates are the time
// tags that stand at a line start and parse, the line shown is the one
// with the largest time not after the position (the later one in the text
// among equal times), and the offset is the last offset tag's.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace virelo {

struct LyricLine {
  std::int64_t timeMs = 0;
  std::uint32_t textStart = 0;   // the line's text in the normalised text
  std::uint32_t textLength = 0;  // at most kLyricLineLimit bytes
  std::uint32_t tagStart = 0;    // where its time tag stands (text order)
};

class LyricIndex {
 public:
  // The text must stay alive and unchanged while the index is used.
  void build(std::string_view text, unsigned codePage);
  void clear();

  // The line for a position (after the offset is applied), or none before
  // the first line's time.
  const LyricLine* lineAt(std::int64_t positionMs) const;
  // What the offset tags of the text say (0 without one).
  std::int64_t offsetMs() const { return offset_; }
  // Every line in the order of their times (text order among equal times).
  const std::vector<LyricLine>& lines() const { return lines_; }

 private:
  std::vector<LyricLine> lines_;
  std::int64_t offset_ = 0;
};

}  // namespace virelo
