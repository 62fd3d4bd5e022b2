// Where songs dragged from the song list may go in the library tree, and
// what a drop there does.
#pragma once

#include "music/core/song_group.h"

namespace virelo {

// A drag starts only from a group that is neither recordings nor a CD's.
bool SongDragAllowedFrom(const SongGroup& source);

enum class SongDrop {
  Refused,
  DownloadToPlayer,    // PC songs onto the player's all-songs node (as 32809)
  CopyToPlayerList,    // PC songs onto a player user list: copied, then listed
  JoinList,            // onto a user list of the same collection: membership only
};

// Targets: a group of kind 0 or 1 that is not the source and not a CD's;
// an all-songs node only of another collection; from a player only its
// user lists.
SongDrop SongDropOnto(const SongGroup& source, const SongGroup* target);

}  // namespace virelo
