/*
 * Fills a language text's printf placeholders with values given in order, one placeholder per
 * value, and checks each placeholder's conversion against its value's type. fill builds a
 * conversion for each placeholder and prints just that value with snprintf, or pads strings by
 * hand. filled returns the text as it stands when fill gives up, and "" for a null text.
 */
#include "music/core/player_text_format.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace virelo {
namespace {

using Argument = std::variant<double, unsigned, std::string>;

// Width and precision beyond this make a text no one can read; such a
// placeholder is taken as not fitting.
constexpr int kMaxField = 64;

// Digits as a number; false when it grows beyond kMaxField.
bool readNumber(std::string_view f, std::size_t& i, int& n) {
  n = 0;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    // Example: the width "65" stops after the 5, at 65; "64" is still accepted.
    n = n * 10 + (f[i++] - '0');
    if (n > kMaxField) return false;
  }
  return true;
}

// Each placeholder is checked against its value and printed on its own with
// a conversion of its own built here, so the text never reaches printf whole.
std::optional<std::string> fill(std::string_view f, const std::vector<Argument>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < f.size();) {
    if (f[i] != '%') {
      out += f[i++];
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    std::size_t start = i++;
    bool leftAlign = false;
    // Flags are copied into the built conversion; only '-' is also kept apart, for the hand-made
    // string padding.
    while (i < f.size() && (f[i] == '-' || f[i] == '+' || f[i] == ' ' || f[i] == '#' || f[i] == '0'))
      leftAlign |= f[i++] == '-';
    int width = 0, precision = -1;
    if (!readNumber(f, i, width)) return std::nullopt;
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (!readNumber(f, i, precision)) return std::nullopt;
    }
    // The built conversion ends before any 'l', so "%.2lf" is printed as "%.2f"; with an integer
    // or string conversion the 'l' rejects the text.
    std::size_t specEnd = i;
    bool longModifier = i < f.size() && f[i] == 'l';
    if (longModifier) ++i;
    // A '%' at the text's end, or more placeholders than values, fails; values left over are
    // ignored.
    if (i >= f.size() || next >= args.size()) return std::nullopt;
    char conversion = f[i++];
    std::string spec = std::string(f.substr(start, specEnd - start)) + conversion;
    const Argument& arg = args[next++];
    char buffer[256];
    if (std::string_view("feEgG").find(conversion) != std::string_view::npos) {
      if (!std::holds_alternative<double>(arg)) return std::nullopt;
      std::snprintf(buffer, sizeof buffer, spec.c_str(), std::get<double>(arg));
      out += buffer;
    } else if (std::string_view("diuxXo").find(conversion) != std::string_view::npos && !longModifier) {
      if (!std::holds_alternative<unsigned>(arg)) return std::nullopt;
      std::snprintf(buffer, sizeof buffer, spec.c_str(), std::get<unsigned>(arg));
      out += buffer;
    } else if (conversion == 's' && !longModifier) {
      if (!std::holds_alternative<std::string>(arg)) return std::nullopt;
      std::string text = std::get<std::string>(arg);
      // Strings are cut and padded by hand: "%.3s" of "abcdef" gives "abc", and "%-5s" of "ab"
      // gives "ab" followed by three blanks. The '0' flag has no effect here.
      if (precision >= 0 && text.size() > static_cast<std::size_t>(precision)) text.resize(precision);
      std::string filler(text.size() < static_cast<std::size_t>(width) ? width - text.size() : 0, ' ');
      out += leftAlign ? text + filler : filler + text;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::string filled(const char* format, const std::vector<Argument>& args) {
  if (!format) return {};
  auto text = fill(format, args);
  return text ? *text : std::string(format);
}

}  // namespace

std::string formatWithNumber(const char* format, double value) { return filled(format, {value}); }

std::string formatWithIdAndText(const char* format, unsigned id, const std::string& text) {
  return filled(format, {id, text});
}

std::string formatWithText(const char* format, const std::string& text) { return filled(format, {text}); }

std::string formatWithTwoNumbers(const char* format, double first, double second) {
  return filled(format, {first, second});
}

std::string formatWithCountTextAndNumber(const char* format, unsigned count, const std::string& text, double number) {
  return filled(format, {count, text, number});
}

}  // namespace virelo
