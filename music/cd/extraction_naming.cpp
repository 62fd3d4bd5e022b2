#include <cstdio>
#include <cstring>

#include "music/cd/extraction_job.h"
#include "music/core/file_utils.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"

namespace virelo {
namespace {

// Windows keeps a path under 260 bytes and the host a name under 256 bytes
// of UTF-8, which a character of the code page may make two or three.
constexpr std::size_t kMaxPath = 259;
constexpr std::size_t kMaxHostName = 255;

// The longest start of `name` within `limit` bytes, on whole characters of
// the machine's code page, whose host name with the extension still fits.
std::string cutWhole(const std::string& name, std::size_t limit, const char* extension) {
  std::string cut(win::CutText(name, limit, win::GetACP()));
  while (!cut.empty() && win::AnsiToUtf8(cut + extension).size() > kMaxHostName)
    cut = std::string(win::CutText(cut, cut.size() - 1, win::GetACP()));
  return cut;
}

// The forbidden characters become blanks; a double-byte character stays
// whole, whatever its second byte looks like.
void blankForbidden(std::string& name) {
  const win::UINT codePage = win::GetACP();
  for (std::size_t i = 0; i < name.size(); i += win::CharBytes(name, i, codePage)) {
    if (win::CharBytes(name, i, codePage) != 1) continue;
    char& c = name[i];
    if (c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '<' || c == '>' || c == '|') c = ' ';
  }
}

}  // namespace

std::string UniqueAlbumName(const std::string& baseFolder, const std::string& caption) {
  std::string name = caption;
  for (int i = 1; isFolder(baseFolder + name) && i < 10000; ++i) name = caption + " " + std::to_string(i);
  return name;
}

std::string TrackFileName(const SongRecord& track, ExtractFormat format, std::size_t folderLength) {
  std::string name(track.path, strnlen(track.path, sizeof track.path));
  blankForbidden(name);
  if (name.find_first_not_of(' ') == std::string::npos) {
    char fallback[16];
    std::snprintf(fallback, sizeof fallback, "Track %02d", track.cdTrack);
    name = fallback;
  }
  const char* extension = format == ExtractFormat::Wav ? ".WAV" : format == ExtractFormat::Mp3 ? ".MP3" : ".WMA";
  std::size_t room = folderLength < kMaxPath ? kMaxPath - folderLength : 0;
  room = room > 4 ? room - 4 : 1;
  return cutWhole(name, room, extension) + extension;
}

}  // namespace virelo
