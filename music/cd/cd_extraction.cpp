// Jitter-corrected extraction: reads of 26 sectors that overlap the last
// one by 7; the last sector of each read is found again in the next one,
// and the data after it is what is new.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "music/cd/cd_manager.h"
#include "music/cd/cd_result_codes.h"
#include "platform/devices/system_aspi_srb.h"

namespace virelo {

OverlapMatch MatchOverlap(const std::uint8_t* pattern, const std::uint8_t* chunk, std::size_t length) {
  OverlapMatch m;
  const auto a = static_cast<std::int64_t>(kCompareSectors * kCdSectorSize);
  const auto L = static_cast<std::int64_t>(length);
  std::int64_t w = std::min<std::int64_t>(2 * kOverlapSectors * kCdSectorSize, L) - a;
  if (w <= 0) return m;
  std::int64_t c = w / 2;
  std::int64_t offset = -1;
  for (std::int64_t d = 0; d < c && offset < 0; d += 4) {
    if (std::memcmp(pattern, chunk + (c - d), static_cast<std::size_t>(a)) == 0) offset = c + a - d;
    else if (std::memcmp(pattern, chunk + (c + d), static_cast<std::size_t>(a)) == 0) offset = c + a + d;
  }
  if (offset < 0) {
    m.matched = !(a < L);
    offset = c;
  }
  m.jitterPosition = static_cast<int>((offset - a) * 100 / w);
  m.offset = static_cast<std::size_t>(std::clamp<std::int64_t>(offset, 0, L - 1));
  return m;
}

std::size_t CdManager::openExtraction(std::int64_t first, std::int64_t end) {
  if (extractionOpen_) closeExtraction();
  const std::size_t size = kSectorsPerRead * kCdSectorSize;
  chunk_.assign(size, 0);
  compare_.assign(kCompareSectors * kCdSectorSize, 0);
  first_ = std::max<std::int64_t>(0, first);
  end_ = std::max(end, first_ + 10);
  lockTray(true);
  remainingBytes_ = (end_ - first_) * static_cast<std::int64_t>(kCdSectorSize);
  jitterErrors_ = 0;
  peak_ = 0;
  percent_ = 0;
  jitterPosition_ = 50;
  firstChunk_ = true;
  resync_ = false;
  extractionOpen_ = true;
  return size;
}

int CdManager::readChunk(std::uint8_t* destination, std::size_t& length) {
  length = 0;
  if (!extractionOpen_) return kCdError;
  if (firstChunk_) {
    current_ = first_;
    remaining_ = end_ - first_;
  }
  if (remainingBytes_ <= 0) {
    percent_ = 100;
    return kCdExtractionDone;
  }
  percent_ = static_cast<int>(100 - remaining_ * 100 / (end_ - first_));
  std::int64_t g = std::min<std::int64_t>(remaining_, kSectorsPerRead);
  if (kOverlapSectors >= g) g = std::min<std::int64_t>(kOverlapSectors + remaining_, kSectorsPerRead);
  const std::size_t L = static_cast<std::size_t>(g) * kCdSectorSize;
  // The last reads of the disc's last track would reach past the lead-out,
  // which a drive refuses: they stop at it, and what lies beyond is silence.
  std::int64_t readable = g;
  if (!toc_.empty()) readable = std::clamp<std::int64_t>(std::int64_t{toc_.back().lba} - current_, 0, g);
  std::memset(chunk_.data(), 0, L);
  bool readOk = readable == 0 ||
                readAudio(static_cast<std::uint32_t>(current_), static_cast<int>(readable), chunk_.data()) == win::SS_COMP;

  // A disc that went away (or a drive that did) ends the extraction with
  // an error; delivering silence for it would pass for a whole track.
  if (!readOk && (last_.senseKey == 2 || last_.status == win::SS_NO_DEVICE || last_.status == win::SS_INVALID_HA))
    return kCdError;

  // A failed read counts one jitter error and leaves silence where its
  // sectors were; the chunk after it starts at the plain overlap, as there
  // is nothing of this one to find again.
  const std::size_t nominal = std::min<std::size_t>(kOverlapSectors * kCdSectorSize, L);
  bool matched = true;
  std::size_t offset = 0;
  if (firstChunk_) {
    firstChunk_ = false;
  } else if (!readOk || resync_) {
    offset = nominal;
  } else {
    OverlapMatch m = MatchOverlap(compare_.data(), chunk_.data(), L);
    offset = m.offset;
    matched = m.matched;
    jitterPosition_ = m.jitterPosition;
  }
  resync_ = !readOk;
  if (!readOk) matched = false;
  if (!matched) ++jitterErrors_;

  for (std::size_t i = 0; i + 1 < L; i += 2) {
    int sample = static_cast<std::int16_t>(chunk_[i] | (chunk_[i + 1] << 8));
    peak_ = std::max(peak_, std::abs(sample));
  }
  const std::size_t keep = std::min<std::size_t>(compare_.size(), L);
  std::memcpy(compare_.data(), chunk_.data() + (L - keep), keep);

  std::size_t deliver = std::min<std::size_t>(L - offset, static_cast<std::size_t>(remainingBytes_));
  std::memcpy(destination, chunk_.data() + offset, deliver);
  length = deliver;
  freshStart_ = current_ + static_cast<std::int64_t>(offset / kCdSectorSize);
  current_ += g - kOverlapSectors;
  remaining_ -= g - kOverlapSectors;
  remainingBytes_ -= static_cast<std::int64_t>(deliver);
  return matched ? kCdOk : kCdJitterError;
}

void CdManager::closeExtraction() {
  if (!extractionOpen_) return;
  chunk_.clear();
  chunk_.shrink_to_fit();
  compare_.clear();
  extractionOpen_ = false;
  lockTray(false);
}

void CdManager::extractionPosition(std::int64_t& current, std::int64_t& freshStart) const {
  current = current_;
  freshStart = freshStart_;
}

}  // namespace virelo
