/*
 * Converts UTF-16 bytes from ID3v2 frames into UTF-8, guesses the byte order of unmarked UTF-16 by
 * counting characters that fall in common scripts, and cuts code-page text into a record's 32-byte
 * field. unitAt assembles one code unit from two bytes in either order, and both scans stop at the
 * first zero unit.
 */
#include "music/core/record_builder_text.h"

#include <cstring>

#include "music/core/song_record.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"

namespace virelo {

namespace {

char16_t unitAt(std::string_view bytes, std::size_t i, bool bigEndian) {
  auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
  auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
  // Read big-endian, the bytes 0x00 0x41 give 0x0041; read little-endian, they give 0x4100.
  return static_cast<char16_t>((hi << 8) | lo);
}

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Latin, Greek, Cyrillic, general punctuation, CJK symbols and kana, CJK
// ideographs, Hangul syllables and full-width forms. Text read in the wrong
// byte order lands mostly elsewhere.
bool isOfSongNameScripts(char16_t u) {
  return u < 0x0250 || (u >= 0x0370 && u < 0x0530) || (u >= 0x2000 && u < 0x2070) || (u >= 0x3000 && u < 0x3100) ||
         (u >= 0x4E00 && u < 0xA000) || (u >= 0xAC00 && u < 0xD7B0) || (u >= 0xFF00 && u < 0xFFF0);
}

}  // namespace

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  std::size_t i = 0;
  while (i + 1 < bytes.size()) {
    char32_t u = unitAt(bytes, i, bigEndian);
    i += 2;
    if (u == 0) return out;
    // A high surrogate that is the final unit has no partner to check and passes on alone.
    if (isHighSurrogate(u) && i + 1 < bytes.size()) {
      char32_t low = unitAt(bytes, i, bigEndian);
      if (isLowSurrogate(low)) {
        // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        // When the low half does not follow, only the high unit is consumed, and the next unit is
        // read again as a character of its own.
        i += 2;
      }
    }
    win::AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD
  }
  // An odd leftover byte.
  if (i < bytes.size()) win::AppendUtf8(out, 0xFFFD);
  return out;
}

bool LooksBigEndian(std::string_view unmarkedUtf16) {
  int bigEndianVotes = 0;
  int littleEndianVotes = 0;
  for (std::size_t i = 0; i + 1 < unmarkedUtf16.size(); i += 2) {
    // Two zero bytes are a NUL in either byte order and end the text.
    if (unmarkedUtf16[i] == 0 && unmarkedUtf16[i + 1] == 0) break;
    bigEndianVotes += isOfSongNameScripts(unitAt(unmarkedUtf16, i, true));
    littleEndianVotes += isOfSongNameScripts(unitAt(unmarkedUtf16, i, false));
  }
  // Ties, empty text included, go to little-endian.
  return bigEndianVotes > littleEndianVotes;
}

void PutTagText(char (&field)[32], std::string_view text) {
  // The text is first cut at its NUL, then by CutText to kTagTextLimit bytes in the active code
  // page.
  text = win::CutText(text.substr(0, text.find('\0')), kTagTextLimit, win::GetACP());
  std::memcpy(field, text.data(), text.size());
  // The terminator goes right after the copied bytes; bytes of the field beyond it are left as
  // they were.
  field[text.size()] = '\0';
}

}  // namespace virelo
