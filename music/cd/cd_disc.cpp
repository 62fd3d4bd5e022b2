/*
 * Turns a table of contents into a CdDisc and derives track bounds, lengths and the freedb disc ID
 * from it. BuildCdDisc copies entries 0..trackCount, the last being the lead-out, and then calls
 * ComputeDiscId. The Track functions look an entry up by its track number, not its position, and
 * read the following entry's start as the boundary.
 */
#include "music/cd/cd_disc.h"

#include <cstdio>

namespace virelo {
namespace {

// Subtracted by TrackEnd when the next entry's control differs in bit 0x04.
constexpr std::int64_t kSessionGap = 11251;

// The index of the entry numbered `track`, or -1.
int entryOf(const CdDisc& disc, int track) {
  if (track < 1) return -1;
  for (int i = 0; i < disc.trackCount; ++i)
    if (disc.tracks[static_cast<std::size_t>(i)].number == track) return i;
  return -1;
}

int digitSum(std::int64_t n) {
  int sum = 0;
  // Sign is dropped: -1234 and 1234 both give 10; 0 gives 0.
  for (n = n < 0 ? -n : n; n > 0; n /= 10) sum += static_cast<int>(n % 10);
  return sum;
}

}  // namespace

CdDisc BuildCdDisc(const std::vector<CdTocEntry>& toc) {
  CdDisc disc;
  if (toc.empty()) return disc;
  // The last entry is the lead-out, so 13 entries give 12 tracks.
  int tracks = static_cast<int>(toc.size()) - 1;
  // Over 99 tracks, index 99 becomes the lead-out and later entries are ignored.
  if (tracks > kMaxCdTracks) tracks = kMaxCdTracks;
  for (int i = 0; i <= tracks; ++i) {
    CdDiscTrack t;
    t.control = toc[static_cast<std::size_t>(i)].control;
    t.number = toc[static_cast<std::size_t>(i)].track;
    t.start = toc[static_cast<std::size_t>(i)].lba;
    disc.tracks.push_back(t);
  }
  if (disc.tracks[0].start >= 360000) disc.tracks[0].start = 0;
  disc.trackCount = tracks;
  DiscIdentity id = ComputeDiscId(disc);
  disc.discId = id.id;
  disc.lengthSeconds = id.lengthSeconds;
  return disc;
}

std::int64_t TrackStart(const CdDisc& disc, int track) {
  int i = entryOf(disc, track);
  return i < 0 ? -1 : disc.tracks[static_cast<std::size_t>(i)].start;
}

std::int64_t TrackEnd(const CdDisc& disc, int track) {
  int i = entryOf(disc, track);
  if (i < 0) return -1;
  const CdDiscTrack& self = disc.tracks[static_cast<std::size_t>(i)];
  // entryOf only returns i < trackCount, so i + 1 is at most the lead-out index and exists.
  const CdDiscTrack& next = disc.tracks[static_cast<std::size_t>(i) + 1];
  // i + 1 < trackCount keeps the lead-out from counting as a data track; e.g. next.start 20000
  // gives 19999, or 8749 before a data track.
  bool nextIsData = i + 1 < disc.trackCount && ((next.control ^ self.control) & 0x04);
  return next.start - (nextIsData ? kSessionGap : 1);
}

std::int64_t TrackLengthMs(const CdDisc& disc, int track) {
  std::int64_t start = TrackStart(disc, track), end = TrackEnd(disc, track);
  if (start < 0 || end < start) return 0;
  // 75 sectors per second: 150 sectors give 2000 ms.
  return (end - start + 1) * 1000 / 75;
}

std::int64_t TrackBytes(const CdDisc& disc, int track) {
  std::int64_t start = TrackStart(disc, track), end = TrackEnd(disc, track);
  if (start < 0 || end < start) return 0;
  // Unlike the length, no + 1, so one sector fewer is counted.
  return (end - start) * 2352;
}

DiscIdentity ComputeDiscId(const CdDisc& disc) {
  DiscIdentity out;
  int n = disc.trackCount;
  if (n <= 0) return out;
  int sum = 0;
  // The + 150 adds two seconds; a start of 0 gives 2, digit sum 2.
  for (int i = 0; i < n; ++i) sum += digitSum((disc.tracks[static_cast<std::size_t>(i)].start + 150) / 75);
  std::int64_t first = (disc.tracks[0].start + 150) / 75;
  std::int64_t leadOut = (disc.tracks[static_cast<std::size_t>(n)].start + 150) / 75;
  // The sum of the track lengths telescopes to the lead-out less the first
  // track; a table out of order keeps it within its 16 bits.
  auto t = static_cast<std::uint32_t>(leadOut - first) & 0xFFFFu;
  // Example: one track at 0 with the lead-out at 22350 gives sum 2, first 2, leadOut 300, t 298,
  // so the ID is 0x02012A01.
  out.id = (static_cast<std::uint32_t>(sum % 255) << 24) | (t << 8) | static_cast<std::uint32_t>(n & 0xFF);
  // Includes the two-second offset: 300 in the example above.
  out.lengthSeconds = static_cast<int>(leadOut);
  return out;
}

std::string DiscIdText(std::uint32_t id) {
  char buf[16];
  // Eight lowercase hex digits, zero-padded: 0x02012A01 gives "02012a01".
  std::snprintf(buf, sizeof buf, "%08lx", static_cast<unsigned long>(id));
  return buf;
}

}  // namespace virelo
