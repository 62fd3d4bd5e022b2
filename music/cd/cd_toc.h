// The table of contents of the active drive as READ TOC (format 0, LBA)
// answers it: 8-byte descriptors after a 4-byte header whose first two
// bytes give the length of what follows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace virelo {

struct CdTocEntry {
  std::uint8_t control = 0;  // the control/ADR byte as the drive gives it
  std::uint8_t track = 0;    // 0xAA for the lead-out
  std::uint32_t lba = 0;
};

constexpr std::size_t kMaxTocEntries = 500;
constexpr std::size_t kTocAnswerBytes = 2048;
constexpr std::uint8_t kLeadOutTrack = 0xAA;

// Decodes an answer of `size` bytes (the zeroed 2048-byte buffer the drive
// wrote into): (data length − 2) / 8 descriptors, the lead-out kept last.
// A length that claims more than the buffer holds is cut to it; at most
// kMaxTocEntries are kept.
std::vector<CdTocEntry> DecodeToc(const std::uint8_t* answer, std::size_t size);

}  // namespace virelo
