// Language texts with an argument in them.
#pragma once

#include <string>

namespace virelo {

// A language text with its first "%s" filled; every other "%" stays as it
// is ("%%" is one), since the text comes from a language file.
std::string FillTextArgument(const char* text, const std::string& argument);

}  // namespace virelo
