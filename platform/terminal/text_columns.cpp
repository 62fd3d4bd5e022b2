#include "platform/terminal/text_columns.h"

#include <locale.h>
#include <wchar.h>

#include <cstring>
#include <vector>

namespace terminal {
namespace {

// The widths of the C library's UTF-8 character table whatever the
// program's own locale is: a program that never called setlocale still
// measures Chinese text right.
locale_t Utf8Locale() {
  static locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return l ? l : newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
  }();
  return locale;
}

// One character of the printable text: its bytes and its columns.
struct Glyph {
  std::string_view bytes;
  int columns;
};

// Splits the text into characters with their widths; a control character
// or a byte that starts no UTF-8 character becomes "?".
std::vector<Glyph> Glyphs(std::string_view utf8) {
  std::vector<Glyph> glyphs;
  locale_t utf8Locale = Utf8Locale();
  locale_t previous = utf8Locale ? uselocale(utf8Locale) : static_cast<locale_t>(nullptr);
  std::mbstate_t state{};
  std::size_t at = 0;
  while (at < utf8.size()) {
    wchar_t c = 0;
    std::size_t length = std::mbrtowc(&c, utf8.data() + at, utf8.size() - at, &state);
    if (length == 0) length = 1;  // a NUL byte
    int columns = length > utf8.size() - at || c == 0 ? -1 : ::wcwidth(c);
    if (columns < 0) {
      glyphs.push_back({"?", 1});
      state = std::mbstate_t{};
      // A bad sequence loses one byte; a control character its own bytes.
      at += length > utf8.size() - at ? 1 : length;
      continue;
    }
    glyphs.push_back({utf8.substr(at, length), columns});
    at += length;
  }
  if (previous) uselocale(previous);
  return glyphs;
}

}  // namespace

std::string PrintableText(std::string_view utf8) {
  std::string out;
  for (const Glyph& g : Glyphs(utf8)) out += g.bytes;
  return out;
}

int DisplayColumns(std::string_view utf8) {
  int columns = 0;
  for (const Glyph& g : Glyphs(utf8)) columns += g.columns;
  return columns;
}

std::string FitToColumns(std::string_view utf8, int columns) {
  if (columns <= 0) return {};
  std::vector<Glyph> glyphs = Glyphs(utf8);
  int total = 0;
  for (const Glyph& g : glyphs) total += g.columns;
  std::string out;
  if (total <= columns) {
    for (const Glyph& g : glyphs) out += g.bytes;
    return out;
  }
  // Room for the ellipsis; a character that would reach into it goes,
  // together with the marks that sit on it.
  int room = columns - 1, used = 0;
  for (const Glyph& g : glyphs) {
    if (used + g.columns > room) break;
    out += g.bytes;
    used += g.columns;
  }
  return out + "\u2026";
}

}  // namespace terminal
