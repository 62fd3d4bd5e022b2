// The collections' part of Refresh: every song whose file still exists
// takes its size and lyric mark afresh; a song whose file is gone (or
// empty) leaves its collection.
#pragma once

#include "music/core/music_collection.h"

namespace virelo {

// The file a song of the collection is kept in: its path, or on a disk
// player the music folder followed by its number.
std::string SongFileOf(const MusicCollection& collection, const SongRecord& song);
// The number of songs removed.
int RefreshCollection(MusicCollection& collection);

}  // namespace virelo
