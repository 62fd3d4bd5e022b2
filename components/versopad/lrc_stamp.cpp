/*
 * Formats a millisecond position as an LRC time tag and puts it at the start of a line, dropping
 * the line's own leading time tag if it has one.
 */
#include "components/versopad/lrc_stamp.h"

#include <cctype>
#include <cstdio>

namespace versopad {
namespace {

// The length of a time tag ("[" digits ":" ... "]") at the start, or 0.
std::size_t leadingTimeTag(const std::string& line) {
  if (line.empty() || line[0] != '[') return 0;
  std::size_t i = 1;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
  // The tag needs at least one digit followed by ':'. Metadata such as "[ar:Someone]" fails here
  // and stays in the line; "[1:2", with no ']', gives 0 below.
  if (i == 1 || i >= line.size() || line[i] != ':') return 0;
  std::size_t close = line.find(']', i);
  return close == std::string::npos ? 0 : close + 1;
}

}  // namespace

std::string TimeTag(std::int64_t ms) {
  if (ms < 0) ms = 0;
  char tag[48];
  // For 12345 ms: 12345/60000 = 0 minutes, 12345/1000%60 = 12 seconds, 1234%100 = 34 hundredths,
  // giving "[00:12.34]".
  std::snprintf(tag, sizeof tag, "[%02lld:%02lld.%02lld]", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms / 10 % 100));
  return tag;
}

std::string StampLine(const std::string& line, std::int64_t ms) {
  return TimeTag(ms) + line.substr(leadingTimeTag(line));
}

}  // namespace versopad
