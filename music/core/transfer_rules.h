// The two rules every transfer onto a player applies to each file: there
// must be room for it (strictly), and a song that is already there is not
// copied twice without asking.
#pragma once

#include <cstdint>
#include <string>

#include "music/core/music_collection.h"

namespace virelo {

enum class FreeSpaceVerdict {
  Passes,
  NoRoom,       // ends the batch with text 61236
  QueryFailed,  // counts as no free bytes: ends the batch without a message
};

// A disk player takes a file when its size plus 2 MiB plus the list file
// it will then need (written beside the old one, whole clusters) is less
// than the free bytes of the player's root, so that no song is copied that
// could not then be recorded; a flash player takes it when its size is less
// than them; other kinds always take it.
FreeSpaceVerdict CheckFreeSpace(const MusicCollection& target, std::uint64_t fileSize);
inline constexpr std::uint64_t kDiskPlayerReserve = 0x200000;

// The same song already in the target: equal durations and, in the PC
// library, equal full paths, on a player equal file names, letter case aside.
SongRecord* FindTransferDuplicate(const MusicCollection& target, const SongRecord& record);

// On a flash player a song is stored under its own file name: a different
// song of that name (another length), or a file of that name that is no
// song of the collection, would be overwritten. True when the name is
// taken; `song` is then the song that has it, or nullptr for a plain file.
bool FindNameTaken(const MusicCollection& target, const SongRecord& record, SongRecord*& song);

}  // namespace virelo
