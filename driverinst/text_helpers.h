// Text work shared by the exports. Every comparison of names ignores case.
#pragma once

#include <cstddef>

namespace pellion {

bool EqualsNoCase(const char* a, const char* b);
// A prefix compares as many characters as it has.
bool StartsWithNoCase(const char* text, const char* prefix);
// Formats into a fixed buffer; false (and nothing to use) when the result
// does not fit: a name or path cut short would name something else.
bool FormatInto(char* out, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
template <std::size_t N, typename... Args>
bool FormatInto(char (&out)[N], const char* format, Args... args) {
  return FormatInto(static_cast<char*>(out), N, format, args...);
}
// Copies at most size - 1 characters and always terminates: a text for
// the user is cut to its buffer.
void CopyCut(char* out, std::size_t size, const char* text);

}  // namespace pellion
