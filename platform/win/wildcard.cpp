#include "platform/win/wildcard.h"

#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"

namespace win {
namespace {

// Compares the characters at name[n] and pattern[p] (a double-byte
// character as a whole, letters without regard to case).
bool sameCharacter(std::string_view name, std::size_t n, std::string_view pattern, std::size_t p, UINT codePage) {
  std::size_t ln = CharBytes(name, n, codePage), lp = CharBytes(pattern, p, codePage);
  if (ln != lp) return false;
  if (ln == 2) return name.substr(n, 2) == pattern.substr(p, 2);
  return AnsiToUpper(pattern[p], codePage) == AnsiToUpper(name[n], codePage);
}

}  // namespace

bool MatchesFilePattern(std::string_view name, std::string_view pattern, UINT codePage) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Iterative matching, character by character, with one backtrack point
  // for the last "*".
  std::size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || sameCharacter(name, n, pattern, p, codePage))) {
      p += pattern[p] == '?' ? 1 : CharBytes(pattern, p, codePage);
      n += CharBytes(name, n, codePage);
    } else if (star != std::string_view::npos) {
      p = star + 1;
      mark += CharBytes(name, mark, codePage);
      n = mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // "name.*" also matches a name without a dot, as on Windows.
  if (p + 2 == pattern.size() && pattern[p] == '.' && pattern[p + 1] == '*') return true;
  return p == pattern.size();
}

}  // namespace win
