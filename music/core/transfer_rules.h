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

// A disk player takes a file when its size plus 2 MiB is less than the free
// bytes of the player's root, a flash player when its size is less than
// them; other kinds always take it.
FreeSpaceVerdict CheckFreeSpace(const MusicCollection& target, std::uint64_t fileSize);
inline constexpr std::uint64_t kDiskPlayerReserve = 0x200000;

// The same song already in the target: equal durations and, in the PC
// library, equal full paths, on a player equal file names, letter case aside.
SongRecord* FindTransferDuplicate(const MusicCollection& target, const SongRecord& record);

}  // namespace virelo
