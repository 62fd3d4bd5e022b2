// Tag texts on their way into a song record: UTF-16 as ID3v2 frames hold
// it, and the cut to the 30 bytes the record keeps.
#pragma once

#include <string>
#include <string_view>

namespace virelo {

// UTF-16 text of the given byte order, up to its first NUL character, as
// UTF-8. A half of a surrogate pair without the other, and an odd last
// byte, come out as U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

// The byte order of UTF-16 text written without a byte-order mark: the
// order in which more of its characters are of the scripts song names are
// written in; little-endian, as Windows programs write, when that says
// nothing.
bool LooksBigEndian(std::string_view unmarkedUtf16);

// Puts a text of the machine's ANSI code page into a record field: up to
// its first NUL, at most 30 bytes (a plain byte cut), NUL-terminated. A
// double-byte character that the cut would split is left out whole rather
// than leaving its lead byte at the end.
void PutTagText(char (&field)[32], std::string_view text);

}  // namespace virelo
