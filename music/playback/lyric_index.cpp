#include "music/playback/lyric_index.h"

#include <algorithm>
#include <map>

#include "music/playback/lyric_text.h"
#include "platform/win/ansi_text.h"

namespace virelo {
namespace {

struct TimeTag {
  std::size_t start = 0, end = 0;  // "[" and "]"
  std::optional<std::int64_t> time;  // set for a candidate
};

}  // namespace

void LyricIndex::build(std::string_view text, unsigned codePage) {
  clear();
  std::vector<TimeTag> tags;
  BracketFinder brackets(text, codePage);
  bool afterBracket = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t bytes = win::CharBytes(text, i, codePage);
    char c = text[i];
    bool wasAfterBracket = afterBracket;
    afterBracket = bytes == 1 && c == ']';
    if (bytes == 1 && c == '[') {
      std::optional<std::int64_t> time;
      if (std::optional<std::size_t> end = brackets.timeTagEnd(i)) {
        if (AtLineStart(text, i, wasAfterBracket)) time = TimeTagValue(text.substr(i + 1, *end - i - 1));
        tags.push_back(TimeTag{i, *end, time});
      }
      if (!time) {
        if (std::optional<std::int64_t> offset = OffsetTagValue(text, i)) offset_ = *offset;
      }
    }
    i += bytes;
  }
  // A line begins after the run of time tags that holds its tag. The tag
  // that goes on a run is the one right after its "]", which need not be
  // the next "[" in the text: "[00:1x\r\n[00:02]" is a tag (that does not
  // parse) with a tag inside it.
  std::vector<std::size_t> runEnd(tags.size());
  for (std::size_t k = tags.size(); k-- > 0;) {
    auto next = std::lower_bound(tags.begin() + static_cast<std::ptrdiff_t>(k) + 1, tags.end(), tags[k].end + 1,
                                 [](const TimeTag& tag, std::size_t at) { return tag.start < at; });
    runEnd[k] = next != tags.end() && next->start == tags[k].end + 1 ? runEnd[static_cast<std::size_t>(next - tags.begin())]
                                                                   : tags[k].end;
  }
  std::map<std::size_t, std::string_view> lineOfStart;
  for (std::size_t k = 0; k < tags.size(); ++k) {
    if (!tags[k].time) continue;
    std::size_t start = runEnd[k] + 1;
    auto found = lineOfStart.find(start);
    if (found == lineOfStart.end()) found = lineOfStart.emplace(start, LineTextAt(text, start, codePage)).first;
    LyricLine line;
    line.timeMs = *tags[k].time;
    line.textStart = static_cast<std::uint32_t>(start);
    line.textLength = static_cast<std::uint32_t>(found->second.size());
    line.tagStart = static_cast<std::uint32_t>(tags[k].start);
    lines_.push_back(line);
  }
  std::stable_sort(lines_.begin(), lines_.end(),
                   [](const LyricLine& a, const LyricLine& b) { return a.timeMs < b.timeMs; });
}

void LyricIndex::clear() {
  lines_.clear();
  offset_ = 0;
}

const LyricLine* LyricIndex::lineAt(std::int64_t positionMs) const {
  auto after = std::upper_bound(lines_.begin(), lines_.end(), positionMs,
                                [](std::int64_t p, const LyricLine& line) { return p < line.timeMs; });
  if (after == lines_.begin()) return nullptr;
  return &*(after - 1);
}

}  // namespace virelo
