// The disc record: one while a disc is present. Built from the table of
// contents; the names come from freedb later.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/cd/cd_toc.h"

namespace virelo {

struct CdDiscTrack {
  std::string title;     // from TTITLEn (freedb)
  std::string extended;  // extended text
  std::uint8_t control = 0;
  std::uint8_t number = 0;
  std::int64_t start = 0;  // LBA; entry n is the lead-out
};

struct CdDisc {
  // Entries 0..trackCount, the last the lead-out.
  std::vector<CdDiscTrack> tracks;
  int trackCount = 0;
  std::string artist, title, genreName, year, extended;
  int genre = -1;
  std::uint32_t discId = 0;
  int lengthSeconds = 0;
};

// A disc holds at most 99 tracks; a table that lists more keeps the first
// 99 and takes the 100th entry's start as the lead-out.
constexpr int kMaxCdTracks = 99;

// The record of a table of contents (entries with the lead-out last). A
// first track at LBA 360,000 or beyond is taken as starting at 0. Its
// disc ID and length are filled in too.
CdDisc BuildCdDisc(const std::vector<CdTocEntry>& toc);
// Present when it has at least one track.
inline bool DiscHasTracks(const CdDisc& disc) { return disc.trackCount > 0; }

// Track boundaries, 1-based track numbers (the entry with that number);
// -1 / 0 for a number the disc does not have. The end is the next entry's
// start − 1, or − 11,251 before a data track (the session gap).
std::int64_t TrackStart(const CdDisc& disc, int track);
std::int64_t TrackEnd(const CdDisc& disc, int track);
// (end − start + 1) × 1000 / 75, 0 when the track has no sectors.
std::int64_t TrackLengthMs(const CdDisc& disc, int track);
// (end − start) × 2352, 0 when negative.
std::int64_t TrackBytes(const CdDisc& disc, int track);

// The freedb disc ID and the disc length in seconds.
struct DiscIdentity {
  std::uint32_t id = 0;
  int lengthSeconds = 0;
};
DiscIdentity ComputeDiscId(const CdDisc& disc);
// "%08lx"
std::string DiscIdText(std::uint32_t id);

}  // namespace virelo
