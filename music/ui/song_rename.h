// Renaming a song from the song list: when the name may be edited, which
// new names are taken, and the renaming of the file (with its lyric file)
// and of the record.
#pragma once

#include <string>

#include "music/core/library_services.h"
#include "music/core/music_collection.h"

namespace virelo {

// CD tracks and the song now playing keep their names.
bool SongRenameAllowed(const SongGroup& shown, const SongRecord& song, const SongRecord* nowPlaying);

// A new file name is taken only with at least 5 characters and the audio
// kind (mp3, wma) of the old one; a name that would leave its folder or
// that no file may carry is refused too.
bool SongNameAccepted(const std::string& oldName, const std::string& newName);

// Renames the song of `collection` shown in `shown`. A file of the PC
// library, of the player's recordings or of a player that keeps its songs
// loose gets the new name on disk, its lyric file beside it too (the
// errors of renameFile are shown); on any failure nothing changes. Then the
// record's file-name part takes the name and a player's list file is
// saved. false when the name was refused or the rename failed.
bool RenameSong(MusicCollection& collection, const SongGroup& shown, SongRecord& song, const std::string& newName,
                const LibraryServices& services);

}  // namespace virelo
