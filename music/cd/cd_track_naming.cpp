/*
 * Builds the song record of each audio CD track from the disc record. Duration, size, album and
 * genre come from the disc. The name is either "Track NN" or the track title, split into artist
 * and title at " / ". FillAudioCdCollection adds one record per track in table order.
 * refreshCdNames rebuilds every record in place once the disc record's names have changed.
 */
#include "music/cd/cd_track_naming.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "music/cd/cd_text.h"

namespace virelo {
namespace {

// Copies at most `limit` bytes into a zero-terminated field.
template <std::size_t N>
void put(char (&field)[N], const std::string& text, std::size_t limit) {
  // N − 1 leaves room for the terminator, and the memset zeroes the rest, so the field ends
  // terminated.
  std::size_t n = std::min<std::size_t>({text.size(), limit, N - 1});
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), n);
}

}  // namespace

SongRecord nameCdTrack(const CdDisc& disc, int track) {
  SongRecord r;
  // Zeroing the whole record leaves every field this function does not set empty or zero.
  std::memset(&r, 0, sizeof r);
  r.cdTrack = static_cast<std::uint8_t>(track);
  r.fileNumber = -1;
  r.durationMs = static_cast<std::int32_t>(TrackLengthMs(disc, track));
  // Sizes above INT32_MAX are clamped because the record's size field is 32-bit.
  r.fileSize = static_cast<std::int32_t>(std::min<std::int64_t>(TrackBytes(disc, track), INT32_MAX));
  put(r.album, TrimBlanks(disc.title), kTagTextLimit);
  r.genre = disc.genre;
  std::string title;
  // A track number outside 1..tracks.size() gets no title and so falls back to "Track NN".
  if (track >= 1 && track <= static_cast<int>(disc.tracks.size())) title = disc.tracks[static_cast<std::size_t>(track - 1)].title;
  if (title.empty()) {
    char name[16];
    std::snprintf(name, sizeof name, "Track %02d", track);
    // In the fallback record only the path carries a name; artist and title stay empty.
    put(r.path, name, sizeof r.path - 1);
    return r;
  }
  std::size_t split = title.find(" / ");
  // At least two characters must precede " / ": "AB / Song" gives artist "AB" and title "Song",
  // while "X / Song" stays whole under the disc artist.
  if (split != std::string::npos && split >= 2) {
    put(r.artist, TrimBlanks(title.substr(0, split)), kTagTextLimit);
    std::string rest = TrimBlanks(title.substr(split + 3));
    put(r.path, rest, sizeof r.path - 1);
    put(r.title, rest, kTagTextLimit);
  } else {
    put(r.artist, TrimBlanks(disc.artist), kTagTextLimit);
    put(r.path, title, sizeof r.path - 1);
    put(r.title, title, kTagTextLimit);
  }
  return r;
}

void FillAudioCdCollection(MusicCollection& cd, const CdDisc& disc) {
  for (int i = 0; i < disc.trackCount; ++i) {
    int number = disc.tracks[static_cast<std::size_t>(i)].number;
    cd.addCdTrack(nameCdTrack(disc, number));
  }
}

void refreshCdNames(MusicCollection& cd, const CdDisc& disc) {
  for (SongRecord* r : cd.allSongs().members()) *r = nameCdTrack(disc, r->cdTrack);
}

std::string CdCaption(const CdDisc& disc) { return disc.title.empty() ? "Audio CD" : disc.title; }

}  // namespace virelo
