/*
 * Turns Versopad's arguments into the lyric file to edit and, after the "/Virelo" switch, the song
 * it belongs to. Words that unquoted spaces split apart are rejoined with single spaces.
 */
#include "components/versopad/versopad_command_line.h"

#include <strings.h>

namespace versopad {

std::string LyricFileOf(const std::string& song) {
  // The last separator of a Windows or host path; a dot before it belongs to a folder. So
  // "C:\v1.0\song" has no extension and becomes "C:\v1.0\song.LRC".
  std::size_t name = song.find_last_of("\\/:");
  std::size_t dot = song.rfind('.');
  bool hasExtension = dot != std::string::npos && (name == std::string::npos || dot > name);
  return (hasExtension ? song.substr(0, dot) : song) + ".LRC";
}

OpenRequest ReadCommandLine(const std::vector<std::string>& words) {
  OpenRequest request;
  if (words.empty()) return request;
  // The switch is matched without regard to case, so "/VIRELO" also works; the switch with no path
  // gives an empty request.
  if (::strcasecmp(words[0].c_str(), "/Virelo") == 0) {
    for (std::size_t i = 1; i < words.size(); ++i) request.songFile += (i > 1 ? " " : "") + words[i];
    if (!request.songFile.empty()) request.lyricFile = LyricFileOf(request.songFile);
    return request;
  }
  // A path with spaces given without quotes comes in several words.
  for (std::size_t i = 0; i < words.size(); ++i) request.lyricFile += (i > 0 ? " " : "") + words[i];
  return request;
}

}  // namespace versopad
