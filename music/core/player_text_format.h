// Filling a language text that carries printf placeholders. The texts come
// from a file anyone may edit, so a placeholder that does not fit the value
// must not reach printf: such a text is used as it stands.
#pragma once

#include <string>

namespace virelo {

// One floating-point placeholder (%f, %.2f, %g, %e ...).
std::string formatWithNumber(const char* format, double value);
// One integer placeholder (%d, %u, %x, %X, %o, %.4x ...) then one %s.
std::string formatWithIdAndText(const char* format, unsigned id, const std::string& text);
// One %s.
std::string formatWithText(const char* format, const std::string& text);
// Two floating-point placeholders.
std::string formatWithTwoNumbers(const char* format, double first, double second);
// An integer, a %s and a floating-point placeholder, in that order.
std::string formatWithCountTextAndNumber(const char* format, unsigned count, const std::string& text, double number);

}  // namespace virelo
