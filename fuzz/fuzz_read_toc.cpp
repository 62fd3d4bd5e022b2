// Feeds arbitrary bytes as a READ TOC answer to the decoder and builds the
// disc record from it: bounds, names and the disc ID of any table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "music/cd/cd_disc.h"
#include "music/cd/cd_toc.h"
#include "music/cd/cd_track_naming.h"
#include "music/cd/freedb_lookup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The drive writes into a zeroed 2048-byte buffer.
  std::vector<std::uint8_t> answer(virelo::kTocAnswerBytes, 0);
  if (size) std::memcpy(answer.data(), data, std::min(size, answer.size()));
  std::vector<virelo::CdTocEntry> toc = virelo::DecodeToc(answer.data(), answer.size());
  if (toc.size() > virelo::kMaxTocEntries || toc.size() > 255) std::abort();
  virelo::CdDisc disc = virelo::BuildCdDisc(toc);
  if (disc.trackCount > virelo::kMaxCdTracks || disc.tracks.size() != static_cast<std::size_t>(disc.trackCount) + (toc.empty() ? 0 : 1))
    std::abort();
  for (int t = -1; t <= 101; ++t) {
    if (virelo::TrackBytes(disc, t) < 0 || virelo::TrackLengthMs(disc, t) < 0) std::abort();
    virelo::SongRecord r = virelo::nameCdTrack(disc, t & 0xFF);
    if (!std::memchr(r.path, 0, sizeof r.path)) std::abort();
  }
  if (disc.trackCount > 0 && virelo::CddbQueryCommand(disc).rfind("cddb query ", 0) != 0) std::abort();
  return 0;
}
