// Text helpers of the CD module.
#pragma once

#include <string>

namespace virelo {

// Without the blanks and tabs at either end.
std::string TrimBlanks(const std::string& text);

}  // namespace virelo
