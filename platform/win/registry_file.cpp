/*
 * Converts a RegistryKey tree to and from text. Writing walks the tree depth first and emits a
 * bracketed header for each key that has values or no sub-keys. Each value then gets one line in
 * quoted, dword or hex form, chosen by its type and content. Reading first joins the text into
 * logical lines, then picks a parser by the first line. The REGEDIT4 parser builds keys under root
 * from bracketed paths whose first name matches rootName; the earlier-form parser takes paths
 * relative to root, with %XX escapes. Both parsers skip lines they cannot read rather than
 * failing, and a repeated value name replaces the earlier value.
 */
#include "platform/win/registry_file.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/win/ansi_text.h"
#include "platform/win/registry.h"

namespace win {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kEarlierHeader = "KL570 registry 1";
constexpr std::size_t kHexLineWidth = 76;

// Value of one hex digit in either case, or -1, which callers treat as not a hex digit.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Finds a sub-key with the case-insensitive comparison of RegistryKey::child or appends a new one.
// Sub-keys therefore keep the order in which the file first names them, and a path naming an
// existing key in another case reuses that key.
RegistryKey* childOrNew(RegistryKey& key, const std::string& name) {
  if (RegistryKey* child = key.child(name)) return child;
  key.children.push_back(std::make_unique<RegistryKey>());
  key.children.back()->name = name;
  return key.children.back().get();
}

// A value whose name matches an existing one, case-insensitively, overwrites it in place, so the
// last line for a name wins while the first line's position is kept.
void setValue(RegistryKey& key, RegistryValue value) {
  if (RegistryValue* old = key.value(value.name))
    *old = std::move(value);
  else
    key.values.push_back(std::move(value));
}

// A quoted text of a name or a string: backslash and double quote escaped,
// a double-byte character kept whole whatever its second byte.
std::string quoted(std::string_view text, UINT codePage) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = CharBytes(text, i, codePage);
    if (n == 1 && (text[i] == '\\' || text[i] == '"')) out += '\\';
    out.append(text.substr(i, n));
    i += n;
  }
  return out + "\"";
}

// A string value that a quoted line holds: one NUL, at its end, and no
// line break or other control character.
bool plainString(const RegistryValue& v) {
  if (v.data.empty() || v.data.back() != '\0') return false;
  for (std::size_t i = 0; i + 1 < v.data.size(); ++i)
    if (static_cast<unsigned char>(v.data[i]) < 0x20 && v.data[i] != '\t') return false;
  return true;
}

// Writes comma-separated lowercase byte pairs after prefix; data 00 08 gives hex:00,08 with no
// comma after the last byte. Once a line reaches kHexLineWidth characters after a comma, it
// continues with a backslash, CR LF and a two-space indent, and that indent counts toward the next
// line's width.
void appendHex(std::string& out, std::string_view prefix, const std::string& data) {
  static const char digits[] = "0123456789abcdef";
  std::size_t lineStart = out.size();
  out.append(prefix);
  for (std::size_t i = 0; i < data.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    out += digits[c >> 4];
    out += digits[c & 15];
    if (i + 1 == data.size()) break;
    out += ',';
    if (out.size() - lineStart >= kHexLineWidth) {
      out += "\\\r\n  ";
      lineStart = out.size() - 2;
    }
  }
}

void writeValue(std::string& out, const RegistryValue& v, UINT codePage) {
  out += v.name.empty() ? std::string("@") : quoted(v.name, codePage);
  out += '=';
  // A REG_SZ that fails plainString, and a REG_DWORD whose data is not exactly 4 bytes, fall
  // through to the generic hex(N) form, so none of their bytes are lost.
  if (v.type == REG_SZ && plainString(v)) {
    out += quoted(std::string_view(v.data).substr(0, v.data.size() - 1), codePage);
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    std::uint32_t n = 0;
    // Data is little-endian: bytes 64 00 00 00 assemble to 0x64 and print as dword:00000064.
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(v.data[static_cast<std::size_t>(i)]);
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", n);
    out += buf;
  } else if (v.type == REG_BINARY) {
    appendHex(out, "hex:", v.data);
  } else {
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(v.type));
    appendHex(out, prefix, v.data);
  }
  out += "\r\n";
}

void writeKey(std::string& out, const RegistryKey& key, const std::string& path, UINT codePage) {
  // A key with values, or a leaf key with neither values nor sub-keys, gets its own header, so
  // empty keys survive a round trip; a key with only sub-keys is left to its sub-keys' headers.
  if (!key.values.empty() || key.children.empty()) {
    out += "[" + path + "]\r\n";
    for (const RegistryValue& v : key.values) writeValue(out, v, codePage);
    out += "\r\n";
  }
  for (const auto& child : key.children) writeKey(out, *child, path + "\\" + child->name, codePage);
}

// The text's lines without their ends; a hex value continued with a
// trailing backslash is one line.
std::vector<std::string> logicalLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  bool continuing = false;
  std::size_t pos = 0;
  // The <= bound also processes the text after the last LF as a final line, which is empty when
  // the text ends in LF. Trailing CRs are stripped from every line, so CR LF and bare LF both end
  // lines.
  while (pos <= text.size()) {
    std::size_t lf = text.find('\n', pos);
    std::string_view line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    pos = lf == std::string_view::npos ? text.size() + 1 : lf + 1;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Leading spaces and tabs of a continuation line are dropped, undoing the indent that
    // appendHex writes.
    if (continuing) {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
      current += line;
    } else {
      current = line;
    }
    // Only a line containing =hex continues, so a quoted string ending in a backslash stays a line
    // of its own; the backslash is removed before the next line is joined.
    continuing = !current.empty() && current.back() == '\\' && current.find("=hex") != std::string::npos;
    if (continuing) {
      current.pop_back();
      continue;
    }
    lines.push_back(std::move(current));
    current.clear();
  }
  return lines;
}

// Reads a quoted text starting at line[i] (the opening quote); i ends past
// the closing one. false without a closing quote.
bool readQuoted(const std::string& line, std::size_t& i, UINT codePage, std::string& out) {
  out.clear();
  // Only single-byte characters are tested for a quote or backslash, so a double-byte character's
  // second byte never ends or escapes the text. A backslash makes the next character literal; a
  // backslash at the end of the line is kept as is.
  for (++i; i < line.size();) {
    std::size_t n = CharBytes(line, i, codePage);
    if (n == 1 && line[i] == '"') {
      ++i;
      return true;
    }
    if (n == 1 && line[i] == '\\' && i + 1 < line.size()) {
      ++i;
      n = CharBytes(line, i, codePage);
    }
    out.append(line, i, n);
    i += n;
  }
  return false;
}

// Pairs hex digits into bytes and ignores commas, spaces and tabs: 00,08 gives two bytes. Any
// other character, or an odd number of digits such as in 0,0,8, fails.
bool readHexBytes(std::string_view text, std::string& out) {
  out.clear();
  int high = -1;
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\t') continue;
    int d = hexDigit(c);
    if (d < 0) return false;
    if (high < 0) {
      high = d;
    } else {
      out += static_cast<char>(high * 16 + d);
      high = -1;
    }
  }
  return high < 0;
}

bool readValue(const std::string& line, UINT codePage, RegistryValue& v) {
  std::size_t i = 0;
  // An @ names the key's default value, which is stored with an empty name.
  if (line[0] == '@') {
    v.name.clear();
    i = 1;
  } else if (!readQuoted(line, i, codePage, v.name)) {
    return false;
  }
  if (i >= line.size() || line[i] != '=') return false;
  std::string_view data = std::string_view(line).substr(i + 1);
  if (!data.empty() && data[0] == '"') {
    std::size_t j = i + 1;
    if (!readQuoted(line, j, codePage, v.data)) return false;
    v.type = REG_SZ;
    // Stored strings keep their terminating NUL, which plainString expects when the value is
    // written again.
    v.data += '\0';
    return true;
  }
  if (data.substr(0, 6) == "dword:") {
    char* end = nullptr;
    std::string digits(data.substr(6));
    unsigned long n = std::strtoul(digits.c_str(), &end, 16);
    // Rejects an empty number and any characters after the hex digits.
    if (digits.empty() || *end) return false;
    v.type = REG_DWORD;
    v.data.assign(4, '\0');
    // Stored as 4 little-endian bytes: dword:00000064 gives 64 00 00 00.
    for (int b = 0; b < 4; ++b) v.data[static_cast<std::size_t>(b)] = static_cast<char>((n >> (8 * b)) & 0xFF);
    return true;
  }
  if (data.substr(0, 4) == "hex:") {
    v.type = REG_BINARY;
    return readHexBytes(data.substr(4), v.data);
  }
  if (data.substr(0, 4) == "hex(") {
    std::size_t close = data.find("):");
    if (close == std::string_view::npos) return false;
    std::string type(data.substr(4, close - 4));
    char* end = nullptr;
    // The type inside hex(...) is read as hex, so hex(7): gives type 7, REG_MULTI_SZ.
    v.type = static_cast<DWORD>(std::strtoul(type.c_str(), &end, 16));
    if (type.empty() || *end) return false;
    return readHexBytes(data.substr(close + 2), v.data);
  }
  return false;
}

bool readRegedit4(const std::vector<std::string>& lines, const std::string& rootName, UINT codePage,
                  RegistryKey& root) {
  RegistryKey* key = nullptr;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Every header resets the current key, so values after a skipped header are dropped rather
      // than landing in the previous key.
      key = nullptr;
      std::size_t close = line.rfind(']');
      // Headers starting with [- are ignored, as are headers with no closing bracket.
      if (close == std::string::npos || line[1] == '-') continue;
      std::vector<std::string> names = SplitPath(std::string_view(line).substr(1, close - 1), codePage);
      // The first name must be this hive's root name; the remaining names find or create keys
      // below root, so a header holding the root name alone selects root itself.
      if (names.empty() || !AnsiEqualNoCase(names[0], rootName, codePage)) continue;
      key = &root;
      for (std::size_t n = 1; n < names.size(); ++n) key = childOrNew(*key, names[n]);
      continue;
    }
    if (!key || (line[0] != '"' && line[0] != '@')) continue;
    RegistryValue v;
    if (readValue(line, codePage, v)) setValue(*key, std::move(v));
  }
  // Always true: unreadable lines are skipped rather than failing the whole file.
  return true;
}

// The form of earlier versions: names with %XX escapes, "name"=type:hex.
std::string unescapeEarlier(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Only a % followed by two hex digits is an escape; any other % is kept literally.
    if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool readEarlier(const std::vector<std::string>& lines, RegistryKey& root) {
  RegistryKey* key = nullptr;
  // Starts at 1 to skip the header line.
  for (std::size_t l = 1; l < lines.size(); ++l) {
    const std::string& line = lines[l];
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      key = &root;
      // Escaped names hold no backslash: every one here separates.
      std::string_view path = std::string_view(line).substr(1, line.size() - 2);
      // Paths are relative to root; empty segments, such as from doubled or leading backslashes,
      // are skipped.
      for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        std::string name = unescapeEarlier(path.substr(start, end - start));
        if (!name.empty()) key = childOrNew(*key, name);
        start = end + 1;
      }
      continue;
    }
    if (!key || line.size() < 4 || line.front() != '"') continue;
    // A value line reads "name"=type:hex with a decimal type: "a"=4:64,00,00,00 gives a REG_DWORD
    // named a.
    std::size_t close = line.find("\"=", 1);
    std::size_t colon = close == std::string::npos ? close : line.find(':', close + 2);
    if (colon == std::string::npos) continue;
    RegistryValue v;
    v.name = unescapeEarlier(std::string_view(line).substr(1, close - 1));
    v.type = static_cast<DWORD>(std::strtoul(line.substr(close + 2, colon - close - 2).c_str(), nullptr, 10));
    if (!readHexBytes(std::string_view(line).substr(colon + 1), v.data)) continue;
    setValue(*key, std::move(v));
  }
  return true;
}

}  // namespace

std::string WriteRegistryFile(const RegistryKey& root, const std::string& rootName, UINT codePage) {
  std::string out = std::string(kHeader) + "\r\n\r\n";
  // Only root's sub-keys get headers, and each path starts with rootName, so ReadRegistryFile's
  // root-name check accepts the file again.
  for (const auto& child : root.children) writeKey(out, *child, rootName + "\\" + child->name, codePage);
  return out;
}

bool ReadRegistryFile(std::string_view text, const std::string& rootName, UINT codePage, RegistryKey& root) {
  root = RegistryKey{};
  std::vector<std::string> lines = logicalLines(text);
  if (lines.empty()) return false;
  // The header must be the whole first line once its CRs are removed.
  if (lines[0] == kHeader) return readRegedit4(lines, rootName, codePage, root);
  if (lines[0] == kEarlierHeader) return readEarlier(lines, root);
  return false;
}

}  // namespace win
