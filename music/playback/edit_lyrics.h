// "Edit &Lyric": starts the lyric editor Versopad beside the program for a
// song of the PC, on its lyric file when it has one, else asking it to
// make lyrics for the song. The music manager does not wait for it, and a
// failure to start it is not reported.
#pragma once

#include <string>

#include "music/core/song_record.h"

namespace virelo {

inline constexpr char kLyricEditorFileName[] = "Versopad.exe";

// programFolder ends in a backslash. Songs stored under a player's number
// are not edited.
void editLyrics(const SongRecord& record, const std::string& programFolder);

}  // namespace virelo
