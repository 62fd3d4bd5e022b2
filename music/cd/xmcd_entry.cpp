/*
 * Parses freedb xmcd text into the disc text and up to 100 track titles, then splits the disc text
 * into artist and title. ApplyXmcdEntry copies these names into a CdDisc. GenreOfCategory maps a
 * freedb category to a genre number through a fixed table.
 */
#include "music/cd/xmcd_entry.h"

#include <optional>

#include "music/cd/cd_text.h"

namespace virelo {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

XmcdEntry ParseXmcdEntry(std::string_view text) {
  XmcdEntry e;
  std::string clean;
  clean.reserve(text.size());
  // Dropping CR lets CRLF and LF text parse the same way.
  for (char c : text)
    if (c != '\r') clean += c;
  std::size_t at = 0;
  // The <= also parses a last line that has no newline. After a final newline, one empty line is
  // read and then the loop ends.
  while (at <= clean.size()) {
    std::size_t end = clean.find('\n', at);
    if (end == std::string::npos) end = clean.size();
    std::string_view line(clean.data() + at, end - at);
    at = end + 1;
    if (line.substr(0, 7) == "DTITLE=") {
      e.discText.append(line.substr(7));
      continue;
    }
    if (line.substr(0, 6) != "TTITLE" || line.size() < 8 || !digit(line[6])) continue;
    std::size_t digits = digit(line[7]) ? 2 : 1;
    // "TTITLE5=" takes one digit and "TTITLE12=" takes two, giving 12. "TTITLE123=" fails because
    // line[8] is not '='. So n always stays within 0..99.
    if (line.size() < 7 + digits || line[6 + digits] != '=') continue;
    int n = line[6] - '0';
    if (digits == 2) n = n * 10 + (line[7] - '0');
    e.titles[static_cast<std::size_t>(n)].append(line.substr(7 + digits));
  }
  std::size_t split = e.discText.find(" / ");
  // The split requires at least two characters before " / ".
  if (split != std::string::npos && split >= 2) {
    e.artist = TrimBlanks(e.discText.substr(0, split));
    e.title = TrimBlanks(e.discText.substr(split + 3));
  } else {
    // Without a split, artist stays empty and title is the whole disc text, not trimmed.
    e.title = e.discText;
  }
  return e;
}

void ApplyXmcdEntry(const XmcdEntry& entry, CdDisc& disc) {
  disc.artist = entry.artist;
  disc.title = entry.title;
  // Titles are copied for no more than trackCount tracks and no more than the 100 parsed titles.
  for (std::size_t i = 0; i < static_cast<std::size_t>(disc.trackCount) && i < entry.titles.size(); ++i) disc.tracks[i].title = entry.titles[i];
}

std::optional<int> GenreOfCategory(const std::string& category) {
  static const std::pair<const char*, int> table[] = {
      {"blues", 0},   {"classical", 32}, {"country", 2},     {"folk", 80}, {"jazz", 8}, {"newage", 10},
      {"reggae", 16}, {"rock", 17},      {"soundtrack", 24}, {"data", -1}, {"misc", 12}};
  for (const auto& [name, genre] : table)
    if (category == name) return genre;
  return std::nullopt;
}

}  // namespace virelo
