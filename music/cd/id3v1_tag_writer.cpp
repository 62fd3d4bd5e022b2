/*
 * Adds an ID3v1 tag to an MP3 file through id3lib. It takes title, artist and album from the song
 * record, adds the current year and an empty comment, and writes the genre number.
 */
#include <id3/misc_support.h>
#include <id3/tag.h>

#include <cstring>
#include <string>

#include "music/cd/extraction_job.h"
#include "music/core/genre_names.h"
#include "platform/win/paths.h"
#include "platform/win/system.h"

namespace virelo {
namespace {

// Record fields need not be terminated, so the length is bounded by the field's size.
std::string field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

bool WriteId3v1Tag(const std::string& path, const SongRecord& track) {
  // id3lib writes the tag onto the file's end itself.
  ID3_Tag tag;
  if (tag.Link(win::HostPathOf(path).c_str(), ID3TT_NONE) != 0) return false;
  ID3_AddTitle(&tag, field(track.title, sizeof track.title).c_str(), true);
  ID3_AddArtist(&tag, field(track.artist, sizeof track.artist).c_str(), true);
  ID3_AddAlbum(&tag, field(track.album, sizeof track.album).c_str(), true);
  win::SYSTEMTIME now{};
  win::GetLocalTime(&now);
  ID3_AddYear(&tag, std::to_string(now.wYear).c_str(), true);
  ID3_AddComment(&tag, "", true);
  // A genre outside 0..147, or one without a name, is written as 148.
  bool named = track.genre >= 0 && track.genre <= 147 && GenreName(track.genre);
  ID3_AddGenre(&tag, static_cast<size_t>(named ? track.genre : 148), true);
  // Success means the update reports the ID3v1 tag among the tags it wrote.
  return (tag.Update(ID3TT_ID3V1) & ID3TT_ID3V1) != 0;
}

}  // namespace virelo
