// Drivon's texts: config.ini of the program folder, section "DRIVON.EXE",
// names the language file for the system language (key "LANG%.4x", else
// "LANGDEFAULT"); its section "STR" holds the texts by decimal number.
#pragma once

#include <map>
#include <string>

#include "platform/win/types.h"

namespace drivon {

inline constexpr char kDrivonConfigSection[] = "DRIVON.EXE";

class DrivonTexts {
 public:
  // programFolder keeps its trailing backslash. Every number starts empty.
  void load(const std::string& programFolder, win::LANGID systemLanguage);
  // The text of a number Drivon uses, at most 259 bytes; "" when missing.
  const char* text(int number) const;

  // The numbers Drivon reads.
  static const int kNumbers[14];

 private:
  std::map<int, std::string> texts_;
};

}  // namespace drivon
