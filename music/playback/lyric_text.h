// The LRC text as the lyric engine keeps it: the file's bytes normalised
// (every line ending in CR LF, every time tag that follows lyric text on a
// line of its own), and the tags read from it. Bytes are in the machine's
// ANSI code page; a double-byte character is always taken whole, so that
// its second byte is never read as a bracket, a colon or a line end.
//
// A time tag is "[" minutes ":" seconds ["." fraction] "]": minutes and
// seconds runs of digits of any length (seconds not limited to 59), the
// fraction's first three digits hundreds, tens and units of milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace virelo {

// Bytes of a line the lookup returns at most.
constexpr std::size_t kLyricLineLimit = 254;

// The normalised text of an LRC file's bytes. A file that starts with the
// UTF-8 byte order mark is taken as UTF-8 and brought into the code page.
std::string NormaliseLyrics(std::string_view file, unsigned codePage);

// When text[at] is a "[" that opens a time tag (its content up to the next
// "]" not empty, its first non-digit byte ":"), the index of that "]".
std::optional<std::size_t> TimeTagEnd(std::string_view text, std::size_t at, unsigned codePage);

// The same for a pass that meets the brackets in text order: each "]" is
// looked for once, so that a text of many "[" and no "]" costs one pass,
// not one per bracket. `at` never goes back between calls.
class BracketFinder {
 public:
  BracketFinder(std::string_view text, unsigned codePage) : text_(text), codePage_(codePage) {}
  std::optional<std::size_t> timeTagEnd(std::size_t at);

 private:
  // The first "]" (a character of its own) at or after `from`.
  std::size_t nextClose(std::size_t from);

  std::string_view text_;
  unsigned codePage_;
  std::size_t found_ = std::string_view::npos;
  std::size_t scanned_ = 0;
  bool exhausted_ = false;
};

// Whether the character at `at` stands at a line start: the first byte,
// right after a "]" (`afterBracket`, known to the pass that walks the
// characters), or after CR LF.
bool AtLineStart(std::string_view text, std::size_t at, bool afterBracket);
// The time of a tag's content (between the brackets) in milliseconds;
// nullopt when it does not parse. Values beyond any playing time saturate.
std::optional<std::int64_t> TimeTagValue(std::string_view content);
// When text[at] is a "[" that opens an offset tag ("offset:" in any letter
// case, blanks allowed after the colon, an optional sign and digits, then
// "]", blanks before it, or the end of the text), its signed milliseconds.
std::optional<std::int64_t> OffsetTagValue(std::string_view text, std::size_t at);

// Where the line that a time tag at `at` shows begins: after the run of
// time tags that holds it. And the line itself from there: up to the next
// CR LF or the end, at most kLyricLineLimit bytes, never half a character.
std::size_t LineTextStart(std::string_view text, std::size_t at, unsigned codePage);
std::string_view LineTextAt(std::string_view text, std::size_t start, unsigned codePage);

}  // namespace virelo
