/*
 * Null-tolerant text helpers over fixed char buffers, comparing case-insensitively through the
 * ANSI text helpers.
 */
#include "driverinst/text_helpers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "driverinst/pellion_internal.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"

namespace pellion {

bool EqualsNoCase(const char* a, const char* b) { return a && b && win::AnsiEqualNoCase(a, b); }

bool StartsWithNoCase(const char* text, const char* prefix) {
  if (!text || !prefix) return false;
  std::size_t n = std::strlen(prefix);
  return std::strlen(text) >= n && win::AnsiEqualNoCase(std::string_view(text, n), std::string_view(prefix, n));
}

bool FormatInto(char* out, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(out, size, format, args);
  va_end(args);
  // A negative length is an encoding error; length >= size means the output was cut, e.g. 8
  // characters formatted into a buffer of 8.
  if (length < 0 || static_cast<std::size_t>(length) >= size) {
    out[0] = 0;
    return false;
  }
  return true;
}

void CopyCut(char* out, std::size_t size, const char* text) {
  if (!size) return;
  // Null text copies nothing; with size 4, "hello" becomes "hel".
  std::size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
}

void MakeScsiDeviceId(char* out, const char* model) {
  std::size_t n = model ? strnlen(model, 11) : 0;
  if (n) std::memcpy(out, model, n);
  // Pads to exactly 11 characters plus the terminator, so out needs 12 bytes: "ABC" gives
  // "ABC________".
  std::memset(out + n, '_', 11 - n);
  out[11] = 0;
}

void TrimTrailingBlanks(char* text) {
  if (!text) return;
  std::size_t n = std::strlen(text);
  while (n > 1 && text[n - 1] == ' ') --n;
  text[n] = 0;
}

}  // namespace pellion
