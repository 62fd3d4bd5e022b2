// What Versopad is asked to open. The music manager starts it either on a
// lyric file ("C:\Music\song.LRC", one argument, its quotes already taken
// off) or for a song that has none yet ("/Virelo C:\Music\my song.mp3",
// the song's path unquoted, so spaces split it into several words).
#pragma once

#include <string>
#include <vector>

namespace versopad {

struct OpenRequest {
  std::string lyricFile;  // the file the text is read from and saved to
  std::string songFile;   // the song the positions come from; may be empty
};

// words: the arguments after the program's name, each a path as the
// machine names it (a Windows path, or a host path). An empty lyric file
// when nothing was asked for.
OpenRequest ReadCommandLine(const std::vector<std::string>& words);

// The lyric file of a song: its extension replaced by ".LRC", or ".LRC"
// appended when its name has none.
std::string LyricFileOf(const std::string& song);

}  // namespace versopad
