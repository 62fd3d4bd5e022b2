#include <cstdio>
#include <cstring>

#include "music/cd/extraction_job.h"
#include "music/core/file_utils.h"
#include "platform/win/codepage.h"

namespace virelo {
namespace {

// Windows keeps a path under 260 bytes and the host a name under 256 bytes
// of UTF-8, which a double-byte character makes three.
constexpr std::size_t kMaxPath = 259;
std::size_t maxName() { return win::GetACP() == 936 ? 170 : 255; }

// The longest start of `text` within `limit` bytes that ends on a whole
// character of the machine's code page.
std::string cutWhole(const std::string& text, std::size_t limit) {
  bool doubleByte = win::GetACP() == 936;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t step = doubleByte && static_cast<unsigned char>(text[at]) >= 0x81 ? 2 : 1;
    if (at + step > limit) break;
    at += step;
  }
  return text.substr(0, std::min(at, text.size()));
}

}  // namespace

std::string UniqueAlbumName(const std::string& baseFolder, const std::string& caption) {
  std::string name = caption;
  for (int i = 1; isFolder(baseFolder + name) && i < 10000; ++i) name = caption + " " + std::to_string(i);
  return name;
}

std::string TrackFileName(const SongRecord& track, ExtractFormat format, std::size_t folderLength) {
  std::string name(track.path, strnlen(track.path, sizeof track.path));
  for (char& c : name)
    if (c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '<' || c == '>' || c == '|') c = ' ';
  if (name.find_first_not_of(' ') == std::string::npos) {
    char fallback[16];
    std::snprintf(fallback, sizeof fallback, "Track %02d", track.cdTrack);
    name = fallback;
  }
  const char* extension = format == ExtractFormat::Wav ? ".WAV" : format == ExtractFormat::Mp3 ? ".MP3" : ".WMA";
  std::size_t room = std::min(maxName(), folderLength < kMaxPath ? kMaxPath - folderLength : 0);
  room = room > 4 ? room - 4 : 1;
  return cutWhole(name, room) + extension;
}

}  // namespace virelo
