/*
 * Copies a language text, turning each "%%" into "%" and only the first "%s" into the argument; a
 * null text gives an empty string.
 */
#include "music/core/text_argument.h"

namespace virelo {

std::string FillTextArgument(const char* text, const std::string& argument) {
  std::string out;
  bool filled = false;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else if (!filled && p[0] == '%' && p[1] == 's') {
      out += argument;
      filled = true;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace virelo
