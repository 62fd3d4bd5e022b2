/*
 * Decodes a READ TOC answer into track entries, taking each 8-byte descriptor's control byte,
 * track number and big-endian LBA from offsets 1, 2 and 4 to 7.
 */
#include "music/cd/cd_toc.h"

#include <algorithm>

namespace virelo {

std::vector<CdTocEntry> DecodeToc(const std::uint8_t* answer, std::size_t size) {
  std::vector<CdTocEntry> entries;
  if (!answer || size < 4) return entries;
  std::size_t length = (std::size_t{answer[0]} << 8) | answer[1];
  if (length < 2) return entries;
  // The length also covers header bytes 2 and 3, so a length of 26 gives (26 − 2) / 8 = 3
  // descriptors.
  std::size_t count = (length - 2) / 8;
  // Only what the buffer holds is read, whatever the length claims.
  count = std::min(count, (size - 4) / 8);
  count = std::min(count, kMaxTocEntries);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* d = answer + 4 + 8 * i;
    CdTocEntry e;
    e.control = d[1];
    e.track = d[2];
    e.lba = (std::uint32_t{d[4]} << 24) | (std::uint32_t{d[5]} << 16) | (std::uint32_t{d[6]} << 8) | d[7];
    entries.push_back(e);
  }
  return entries;
}

}  // namespace virelo
