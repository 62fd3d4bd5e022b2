/*
 * Compares, prints and parses GUIDs in the braced text form. GuidToString writes upper case and
 * GuidFromString reads either case, so parsing a printed GUID gives it back field for field.
 */
#include "platform/win/guid.h"

#include <cstdio>
#include <cstring>

namespace win {

bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

std::string GuidToString(const GUID& g) {
  char text[40];
  // Data1, Data2 and Data3 print as numbers, most significant digit first, while Data4 prints byte
  // by byte. The 38 characters and the terminator fit in 40.
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

bool GuidFromString(std::string_view text, GUID& out) {
  // The positions of the 32 digits in "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (std::size_t dash : {9u, 14u, 19u, 24u})
    if (text[dash] != '-') return false;
  BYTE bytes[16];
  std::size_t n = 0;
  // Each dash-separated group has an even number of digits, so a pair never straddles a dash. A
  // stray dash breaks a pair or leaves fewer than 32 digits, and parsing fails.
  for (std::size_t i = 1; i + 1 < text.size() && n < 32;) {
    if (text[i] == '-') {
      ++i;
      continue;
    }
    auto digit = [](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[n / 2] = static_cast<BYTE>(hi * 16 + lo);
    n += 2;
    i += 2;
  }
  if (n != 32) return false;
  // {01234567-... gives Data1 0x01234567. out is written only after the whole text has parsed.
  out.Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
              static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
  out.Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
  out.Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
  std::memcpy(out.Data4, bytes + 8, 8);
  return true;
}

}  // namespace win
