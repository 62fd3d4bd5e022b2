#include "music/playback/lyric_text.h"

#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"

namespace virelo {
namespace {

// A run of digits beyond this stops growing: far past any playing time,
// and the sums below stay inside 64 bits.
constexpr std::int64_t kDigitRunCap = 1'000'000'000'000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads a run of digits from text[i]; the number of digits read.
std::size_t readDigits(std::string_view text, std::size_t& i, std::int64_t& value) {
  std::size_t first = i;
  value = 0;
  for (; i < text.size() && isDigit(text[i]); ++i)
    if (value < kDigitRunCap) value = value * 10 + (text[i] - '0');
  if (value > kDigitRunCap) value = kDigitRunCap;
  return i - first;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<std::size_t> BracketFinder::timeTagEnd(std::size_t at) {
  if (at >= text_.size() || text_[at] != '[') return std::nullopt;
  std::size_t i = at + 1;
  while (i < text_.size() && isDigit(text_[i])) ++i;
  // The first byte that is no digit must be the colon; content of digits
  // alone (or none) is no time tag.
  if (i >= text_.size() || text_[i] != ':') return std::nullopt;
  std::size_t close = nextClose(i);
  if (close == std::string_view::npos) return std::nullopt;
  return close;
}

std::size_t BracketFinder::nextClose(std::size_t from) {
  if (found_ != std::string_view::npos && found_ >= from) return found_;
  if (exhausted_) return std::string_view::npos;
  std::size_t i = from > scanned_ ? from : scanned_;
  while (i < text_.size()) {
    if (text_[i] == ']') {
      found_ = scanned_ = i;
      return i;
    }
    i += win::CharBytes(text_, i, codePage_);
  }
  exhausted_ = true;
  return std::string_view::npos;
}

std::string NormaliseLyrics(std::string_view file, unsigned codePage) {
  std::string converted;
  if (file.substr(0, 3) == "\xEF\xBB\xBF") {
    converted = win::Utf8ToAnsi(file.substr(3), codePage);
    file = converted;
  }
  std::string out;
  out.reserve(file.size() + file.size() / 16);
  BracketFinder brackets(file, codePage);
  bool afterBracket = false;
  for (std::size_t i = 0; i < file.size();) {
    std::size_t bytes = win::CharBytes(file, i, codePage);
    if (bytes == 2) {
      out.append(file.substr(i, 2));
      i += 2;
      afterBracket = false;
      continue;
    }
    char c = file[i];
    bool wasAfterBracket = afterBracket;
    afterBracket = c == ']';
    if (c == '\r') {
      ++i;
      continue;
    }
    if (c == '\n') {
      out += "\r\n";
      ++i;
      continue;
    }
    // Every time tag that follows lyric text starts a line of its own; a
    // run of tags stays on one line. What counts is the text made so far,
    // so that a file of bare line feeds comes out as one of CR LF.
    if (c == '[' && !AtLineStart(out, out.size(), wasAfterBracket) && brackets.timeTagEnd(i)) out += "\r\n";
    out += c;
    ++i;
  }
  return out;
}

std::optional<std::size_t> TimeTagEnd(std::string_view text, std::size_t at, unsigned codePage) {
  return BracketFinder(text, codePage).timeTagEnd(at);
}

bool AtLineStart(std::string_view text, std::size_t at, bool afterBracket) {
  if (at == 0 || afterBracket) return true;
  return at >= 2 && text[at - 2] == '\r' && text[at - 1] == '\n';
}

std::optional<std::int64_t> TimeTagValue(std::string_view content) {
  std::size_t i = 0;
  std::int64_t minutes = 0, seconds = 0;
  if (readDigits(content, i, minutes) == 0 || i >= content.size() || content[i] != ':') return std::nullopt;
  ++i;
  if (readDigits(content, i, seconds) == 0) return std::nullopt;
  std::int64_t fraction = 0;
  if (i < content.size()) {
    if (content[i] != '.') return std::nullopt;
    ++i;
    // Hundreds, tens and units of milliseconds; further digits count for nothing.
    static constexpr std::int64_t kPlace[] = {100, 10, 1};
    for (std::size_t digit = 0; i < content.size(); ++i, ++digit) {
      if (!isDigit(content[i])) return std::nullopt;
      if (digit < 3) fraction += (content[i] - '0') * kPlace[digit];
    }
  }
  return minutes * 60000 + seconds * 1000 + fraction;
}

std::optional<std::int64_t> OffsetTagValue(std::string_view text, std::size_t at) {
  static constexpr std::string_view kName = "offset";
  if (at >= text.size() || text[at] != '[' || text.size() - at < 8) return std::nullopt;
  for (std::size_t k = 0; k < kName.size(); ++k)
    if (lower(text[at + 1 + k]) != kName[k]) return std::nullopt;
  std::size_t i = at + 7;
  if (text[i] != ':') return std::nullopt;
  ++i;
  // Many files write a blank after the colon.
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  if (readDigits(text, i, value) == 0) return std::nullopt;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i < text.size() && text[i] != ']') return std::nullopt;
  return negative ? -value : value;
}

std::size_t LineTextStart(std::string_view text, std::size_t at, unsigned codePage) {
  BracketFinder brackets(text, codePage);
  std::optional<std::size_t> end = brackets.timeTagEnd(at);
  if (!end) return at;
  std::size_t start = *end + 1;
  while (std::optional<std::size_t> next = brackets.timeTagEnd(start)) start = *next + 1;
  return start;
}

std::string_view LineTextAt(std::string_view text, std::size_t start, unsigned codePage) {
  std::size_t end = start;
  while (end < text.size() && !(text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n'))
    end += win::CharBytes(text, end, codePage);
  std::string_view line = start < text.size() ? text.substr(start, end - start) : std::string_view();
  return win::CutText(line, kLyricLineLimit, codePage);
}

}  // namespace virelo
