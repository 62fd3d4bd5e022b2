/*
 * Parses a decimal byte count with an optional K, M or G suffix (either case) into bytes. It
 * refuses zero, a leading sign or space, unknown suffixes and anything above 1 PiB.
 */
#include "tools/kl570/size_text.h"

#include <cerrno>
#include <cstdlib>

namespace kl570 {

std::optional<std::uint64_t> ParseByteSize(const std::string& text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno == ERANGE) return std::nullopt;
  std::string unit = end;
  std::uint64_t scale = unit.empty() ? 1 : unit == "K" || unit == "k" ? 1ull << 10
                                         : unit == "M" || unit == "m" ? 1ull << 20
                                         : unit == "G" || unit == "g" ? 1ull << 30
                                                                      : 0;
  // The limit is checked by division so v*scale cannot overflow: 1048576G is exactly 2^50 and
  // passes, while 1048577G fails.
  if (!scale || v == 0 || v > (1ull << 50) / scale) return std::nullopt;
  return v * scale;
}

}  // namespace kl570
