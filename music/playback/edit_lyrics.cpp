/*
 * Starts the lyric editor from the program folder for a PC song. It passes the quoted lyric file
 * when that file's size is above zero; otherwise it passes the song path and asks the editor to
 * make lyrics.
 */
#include "music/playback/edit_lyrics.h"

#include <cstring>

#include "music/core/file_utils.h"
#include "platform/win/system.h"

namespace virelo {

void editLyrics(const SongRecord& record, const std::string& programFolder) {
  if (record.fileNumber != 0) return;
  std::string song(record.path, strnlen(record.path, sizeof record.path));
  std::string lyrics = lyricPathOf(song);
  std::string argument = fileSizeOf(lyrics) > 0 ? "\"" + lyrics + "\"" : "/Virelo " + song;
  std::string editor = programFolder + kLyricEditorFileName;
  win::ShellExecuteA(nullptr, "open", editor.c_str(), argument.c_str(), nullptr, win::SW_SHOWNORMAL);
}

}  // namespace virelo
