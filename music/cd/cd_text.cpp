/*
 * Strips blanks and tabs from both ends of a string, giving an empty string when nothing else is
 * left.
 */
#include "music/cd/cd_text.h"

namespace virelo {

std::string TrimBlanks(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace virelo
