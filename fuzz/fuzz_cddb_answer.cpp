// Feeds arbitrary bytes to what reads a freedb answer: the category of a
// status line and the xmcd entry, applied to a disc and named as tracks.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "music/cd/cd_track_naming.h"
#include "music/cd/freedb_lookup.h"
#include "music/cd/xmcd_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string firstLine = text.substr(0, text.find('\n'));
  std::string category = virelo::CategoryOfStatusLine(firstLine);
  if (category.find(' ') != std::string::npos) std::abort();
  virelo::XmcdEntry entry = virelo::ParseXmcdEntry(text);
  std::vector<virelo::CdTocEntry> toc;
  for (std::uint8_t i = 1; i <= 12; ++i) toc.push_back({0x10, i, i * 1000u});
  toc.push_back({0x10, virelo::kLeadOutTrack, 13000});
  virelo::CdDisc disc = virelo::BuildCdDisc(toc);
  virelo::ApplyXmcdEntry(entry, disc);
  for (int t = 1; t <= 12; ++t) {
    virelo::SongRecord r = virelo::nameCdTrack(disc, t);
    // Every text field ends inside the record; tags keep at most 30 bytes.
    if (!std::memchr(r.path, 0, sizeof r.path) || std::strlen(r.title) > 30 || std::strlen(r.artist) > 30 ||
        std::strlen(r.album) > 30)
      std::abort();
  }
  return 0;
}
