// An INF file as the setup library reads it: sections of lines, each line
// an optional key and its fields, with %strkey% replaced from [Strings],
// quotes taken away, comments (;) and line continuations (\ at the end)
// handled.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace devices {

struct InfLine {
  bool hasKey = false;
  std::string key;
  std::vector<std::string> fields;
};

struct InfSection {
  std::string name;
  std::vector<InfLine> lines;
};

// DriverVer of [Version]: date, then the four version numbers; zero when absent.
using InfDriverVersion = std::array<unsigned long, 7>;  // year, month, day, a, b, c, d

class InfFile {
 public:
  // ERROR_SUCCESS, or the setup library's syntax error with its line
  // (1-based) in errorLine.
  win::DWORD parse(std::string_view text, win::UINT& errorLine);

  // Section names compare without regard to case; sections of the same
  // name are one.
  const InfSection* section(std::string_view name) const;
  const std::vector<InfSection>& sections() const { return sections_; }
  // The first field of a [Version] line, "" when there is none.
  std::string versionValue(std::string_view key) const;
  // [Version] names a Windows 4 style signature: $Windows NT$, $Chicago$
  // or $Windows 95$.
  bool isWindows4Style() const;
  InfDriverVersion driverVersion() const;

 private:
  std::vector<InfSection> sections_;
};

// Reads an INF from a Windows path of the machine: the file's error
// (ERROR_FILE_NOT_FOUND ...), a syntax error with its line, or
// ERROR_WRONG_INF_STYLE for a file that is not a Windows 4 style INF.
win::DWORD LoadInfFile(const std::string& windowsPath, InfFile& out, win::UINT& errorLine);

// The fields of a line as SetupGetLineText gives them: joined by commas.
std::string InfLineText(const InfLine& line);

}  // namespace devices
