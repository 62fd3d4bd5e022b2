/*
 * Re-measures each song's file, using lookups in the system ANSI code page. A song whose file
 * reports size 0 is set aside, and only after the loop is it removed from the collection. Every
 * other song gets its size and a lyric flag, which is set when the lyric file beside it has a
 * non-zero size.
 */
#include "music/ui/refresh_command.h"

#include <cstring>
#include <vector>

#include "music/core/file_utils.h"
#include "platform/win/codepage.h"

namespace virelo {

std::string SongFileOf(const MusicCollection& collection, const SongRecord& song) {
  if (song.fileNumber > 0) return collection.musicFolder() + std::to_string(song.fileNumber);
  // The path is a fixed char array. strnlen stops at its end when there is no terminating NUL.
  return std::string(song.path, strnlen(song.path, sizeof song.path));
}

int RefreshCollection(MusicCollection& collection) {
  std::vector<SongRecord*> gone;
  FileSizeLookup sizes(win::GetACP());
  for (int i = 0; i < collection.songCount(); ++i) {
    SongRecord* song = collection.songAt(i);
    std::string file = SongFileOf(collection, *song);
    std::uint32_t size = sizes.sizeOf(file);
    if (size == 0) {
      gone.push_back(song);
      continue;
    }
    song->fileSize = static_cast<std::int32_t>(size);
    song->hasLyrics = sizes.sizeOf(lyricPathOf(file)) > 0 ? 1 : 0;
  }
  // Removal waits until the loop has finished, so the index walk runs over an unchanged
  // collection.
  for (SongRecord* song : gone) collection.removeSong(song);
  return static_cast<int>(gone.size());
}

}  // namespace virelo
