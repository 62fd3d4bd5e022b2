/*
 * Parses INF text in stages: logicalLines turns the bytes into logical lines with their first
 * physical line number, and parse groups them under section headers, merging sections whose names
 * differ only in case. A string table is then built from [Strings] lines cooked without
 * substitution. Every line of every section is then cooked with that table into a key and fields.
 * LoadInfFile reads a file of the machine, parses it and checks its signature, and the queries
 * find sections and keys by case-insensitive name.
 */
#include "platform/devices/setup/inf_file.h"

#include <cstdlib>
#include <map>

#include "platform/devices/setup/system_paths.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "platform/win/last_error.h"
#include "platform/win/setupapi.h"

namespace devices {
namespace {

// An INF larger than this is refused rather than read into memory whole.
constexpr win::DWORD kLargestInf = 16u << 20;
// A header naming a longer section fails with ERROR_SECTION_NAME_TOO_LONG.
constexpr std::size_t kLongestSectionName = 255;

struct RawLine {
  std::string text;  // quotes still in place
  // The 1-based physical line where the logical line's first kept character stood, used for
  // errorLine.
  win::UINT lineNo = 0;
};

struct RawSection {
  std::string name;
  std::vector<RawLine> lines;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits the text into logical lines: comments dropped, continued lines
// joined, line ends of every kind accepted. A NUL ends its physical line,
// Ctrl-Z the file.
std::vector<RawLine> logicalLines(std::string_view text) {
  std::vector<RawLine> lines;
  RawLine current;
  win::UINT lineNo = 1;
  // inQuotes and skipping hold only for the current physical line; any says the logical line has
  // kept a character yet.
  bool inQuotes = false, skipping = false, any = false;
  const win::UINT codePage = win::GetACP();
  // A continued line keeps the logical line open; otherwise a line with no kept character is never
  // pushed, which drops blank and comment-only lines.
  auto endPhysicalLine = [&](bool continued) {
    inQuotes = false;
    skipping = false;
    if (!continued) {
      if (any) lines.push_back(std::move(current));
      current = RawLine{};
      any = false;
    }
    ++lineNo;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == 0x1A) break;
    if (c == '\r' || c == '\n') {
      // CR LF counts as one line end, a lone CR or LF as one each, so line numbers match any of
      // the three forms.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      endPhysicalLine(false);
      continue;
    }
    if (skipping) continue;
    // A double-byte character is text, whatever its second byte looks like.
    if (win::IsDBCSLeadByteEx(codePage, static_cast<win::BYTE>(c)) && i + 1 < text.size() && text[i + 1] != '\r' &&
        text[i + 1] != '\n') {
      if (!any) {
        current.lineNo = lineNo;
        any = true;
      }
      current.text += c;
      current.text += text[++i];
      continue;
    }
    // The rest of the physical line is dropped, but a continuation on it is then never seen.
    if (c == '\0' || (c == ';' && !inQuotes)) {
      skipping = true;
      continue;
    }
    // Quotes stay in the text; cooked removes them later.
    if (c == '"') inQuotes = !inQuotes;
    if (c == '\\' && !inQuotes) {
      // A backslash with nothing but blanks or a comment after it continues the line.
      std::size_t j = i + 1;
      while (j < text.size() && isBlank(text[j])) ++j;
      if (j < text.size() && text[j] == ';')
        while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
      // On a continuation i lands on the line end (the LF of a CR LF), so the loop's ++i steps
      // past it; the backslash is not kept. Followed by anything else, the backslash is ordinary
      // text.
      if (j >= text.size() || text[j] == '\r' || text[j] == '\n') {
        if (j < text.size() && text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
        i = j;
        endPhysicalLine(true);
        continue;
      }
    }
    if (!any) {
      // Blanks are dropped only before a logical line's first character; after a continuation any
      // is already set, so leading blanks of the next physical line are kept.
      if (isBlank(c)) continue;
      current.lineNo = lineNo;
      any = true;
    }
    current.text += c;
  }
  // The last line needs no line end.
  if (any) lines.push_back(std::move(current));
  return lines;
}

// Splits at each `separator` outside quotes (at most once when `once`).
std::vector<std::string_view> splitOutsideQuotes(std::string_view s, char separator, bool once) {
  // Quotes stay in the parts; there is always at least one part, and at most two when once is set.
  std::vector<std::string_view> parts;
  bool inQuotes = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') inQuotes = !inQuotes;
    if (s[i] == separator && !inQuotes) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
      if (once) break;
    }
  }
  parts.push_back(s.substr(start));
  return parts;
}

using StringTable = std::map<std::string, std::string>;  // keys in upper case

// A field as the setup library hands it out: blanks around it removed,
// quotes taken away ("" inside quotes is one quote), %strkey% replaced
// outside quotes (%% is one percent sign; an unknown key stays as written).
std::string cooked(std::string_view raw, const StringTable* strings) {
  // Trimming happens before quotes are removed, so blanks inside quotes survive.
  raw = trimmed(raw);
  std::string out;
  bool inQuotes = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '"') {
      // Outside quotes a "" just opens and closes, adding nothing.
      if (inQuotes && i + 1 < raw.size() && raw[i + 1] == '"') {
        out += '"';
        ++i;
      } else {
        inQuotes = !inQuotes;
      }
      continue;
    }
    // With no table (while [Strings] itself is read) percent signs are copied as they are.
    if (c == '%' && !inQuotes && strings) {
      std::size_t close = raw.find('%', i + 1);
      if (close == std::string_view::npos) {
        out += c;
        continue;
      }
      std::string_view name = raw.substr(i + 1, close - i - 1);
      // %% gives one percent sign.
      if (name.empty()) {
        out += '%';
      } else if (auto it = strings->find(FoldedName(std::string(name))); it != strings->end()) {
        out += it->second;
      } else {
        out.append(raw.substr(i, close - i + 1));
      }
      // The loop's ++i then moves past the closing percent sign.
      i = close;
      continue;
    }
    out += c;
  }
  return out;
}

InfLine cookLine(std::string_view raw, const StringTable* strings) {
  InfLine line;
  std::vector<std::string_view> keyAndRest = splitOutsideQuotes(raw, '=', true);
  std::string_view rest = raw;
  // Only the first unquoted '=' splits off the key, so the fields may hold further '=' signs;
  // without one the whole line is fields and hasKey stays false.
  if (keyAndRest.size() == 2) {
    line.hasKey = true;
    line.key = cooked(keyAndRest[0], strings);
    rest = keyAndRest[1];
  }
  // Every line has at least one field, perhaps an empty one.
  for (std::string_view field : splitOutsideQuotes(rest, ',', false)) line.fields.push_back(cooked(field, strings));
  return line;
}

unsigned long number(const std::string& s, std::size_t& pos) {
  char* end = nullptr;
  unsigned long v = std::strtoul(s.c_str() + pos, &end, 10);
  pos = static_cast<std::size_t>(end - s.c_str());
  if (pos < s.size()) ++pos;  // the separator
  return v;
}

}  // namespace

win::DWORD InfFile::parse(std::string_view text, win::UINT& errorLine) {
  errorLine = 0;
  sections_.clear();
  std::vector<RawSection> raw;
  std::size_t current = 0;  // the section later lines belong to
  for (RawLine& line : logicalLines(text)) {
    std::string_view t = trimmed(line.text);
    if (t.empty()) continue;
    // Anything after the closing bracket is ignored.
    if (t.front() == '[') {
      std::size_t close = t.find(']');
      if (close == std::string_view::npos) {
        errorLine = line.lineNo;
        return win::ERROR_BAD_SECTION_NAME_LINE;
      }
      std::string name(t.substr(1, close - 1));
      if (name.size() > kLongestSectionName) {
        errorLine = line.lineNo;
        return win::ERROR_SECTION_NAME_TOO_LONG;
      }
      current = raw.size();
      // A repeated name, in any case, appends its lines to the earlier section, keeping the first
      // spelling and position.
      for (std::size_t i = 0; i < raw.size(); ++i)
        if (win::AnsiEqualNoCase(raw[i].name, name)) current = i;
      if (current == raw.size()) raw.push_back(RawSection{name, {}});
      continue;
    }
    // A line before any header is a syntax error.
    if (raw.empty()) {
      errorLine = line.lineNo;
      return win::ERROR_EXPECTED_SECTION_NAME;
    }
    raw[current].lines.push_back(std::move(line));
  }

  StringTable strings;
  for (const RawSection& s : raw) {
    if (!win::AnsiEqualNoCase(s.name, "Strings")) continue;
    for (const RawLine& l : s.lines) {
      InfLine line = cookLine(l.text, nullptr);
      // emplace keeps the first definition of a key; the value is the first field of the line.
      if (line.hasKey && !line.fields.empty()) strings.emplace(FoldedName(line.key), line.fields.front());
    }
  }
  for (const RawSection& s : raw) {
    InfSection section{s.name, {}};
    // [Strings] itself is cooked too, like every other section.
    for (const RawLine& l : s.lines) section.lines.push_back(cookLine(l.text, &strings));
    sections_.push_back(std::move(section));
  }
  return win::ERROR_SUCCESS;
}

const InfSection* InfFile::section(std::string_view name) const {
  for (const InfSection& s : sections_)
    if (win::AnsiEqualNoCase(s.name, name)) return &s;
  return nullptr;
}

std::string InfFile::versionValue(std::string_view key) const {
  const InfSection* version = section("Version");
  if (!version) return {};
  for (const InfLine& line : version->lines)
    if (line.hasKey && win::AnsiEqualNoCase(line.key, key) && !line.fields.empty()) return line.fields.front();
  return {};
}

bool InfFile::isWindows4Style() const {
  std::string signature = versionValue("Signature");
  for (const char* known : {"$Windows NT$", "$Chicago$", "$Windows 95$"})
    if (win::AnsiEqualNoCase(signature, known)) return true;
  return false;
}

InfDriverVersion InfFile::driverVersion() const {
  InfDriverVersion v{};
  const InfSection* version = section("Version");
  if (!version) return v;
  for (const InfLine& line : version->lines) {
    if (!line.hasKey || !win::AnsiEqualNoCase(line.key, "DriverVer") || line.fields.empty()) continue;
    std::size_t pos = 0;
    const std::string& date = line.fields[0];
    // The date is read month, day, year but stored year first, so comparing two arrays orders them
    // by date and then by the four version numbers.
    unsigned long month = number(date, pos), day = number(date, pos), year = number(date, pos);
    v = {year, month, day, 0, 0, 0, 0};
    if (line.fields.size() > 1) {
      pos = 0;
      // Missing version parts read as zero.
      for (std::size_t i = 3; i < v.size(); ++i) v[i] = number(line.fields[1], pos);
    }
  }
  return v;
}

win::DWORD LoadInfFile(const std::string& windowsPath, InfFile& out, win::UINT& errorLine) {
  errorLine = 0;
  win::HANDLE file = win::CreateFileA(windowsPath.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                      win::OPEN_EXISTING, 0, nullptr);
  if (file == win::INVALID_HANDLE_VALUE) return win::GetLastError();
  win::DWORD size = win::GetFileSize(file, nullptr);
  std::string bytes;
  win::DWORD result = win::ERROR_SUCCESS;
  // A size that cannot be read, or one over kLargestInf, fails with ERROR_NOT_ENOUGH_MEMORY.
  if (size == win::INVALID_FILE_SIZE || size > kLargestInf) {
    result = win::ERROR_NOT_ENOUGH_MEMORY;
  } else {
    bytes.resize(size);
    win::DWORD got = 0;
    // An empty file skips ReadFile, parses to no sections and ends as ERROR_WRONG_INF_STYLE.
    if (size && !win::ReadFile(file, bytes.data(), size, &got, nullptr)) result = win::GetLastError();
    // A short read keeps only the bytes that came.
    bytes.resize(got);
  }
  win::CloseHandle(file);
  if (result != win::ERROR_SUCCESS) return result;
  // out is filled even when the style check then fails.
  result = out.parse(bytes, errorLine);
  if (result != win::ERROR_SUCCESS) return result;
  return out.isWindows4Style() ? win::ERROR_SUCCESS : win::ERROR_WRONG_INF_STYLE;
}

std::string InfLineText(const InfLine& line) {
  std::string text;
  // The key is left out and quotes are not put back.
  for (std::size_t i = 0; i < line.fields.size(); ++i) text += (i ? "," : "") + line.fields[i];
  return text;
}

}  // namespace devices
