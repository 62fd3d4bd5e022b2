// The order in which the playback controller walks a group: the member
// after or before the current song, by the repeat mode (0 off, 1 all,
// 2 one) and the shuffle flag, and the group's shuffle order.
#pragma once

#include <cstdint>

#include "music/core/song_group.h"

namespace virelo {

enum RepeatMode : int { kRepeatOff = 0, kRepeatAll = 1, kRepeatOne = 2 };

// The pseudo-random numbers of the C runtime the shuffle draws from, never
// seeded: the same sequence in every run.
class CrtRandom {
 public:
  int next();  // 0..32767

 private:
  std::uint32_t state_ = 1;
};

// Builds the group's shuffle order again when its member count is not the
// one it was built for: the indexes 0..n-1 (and -1 after them) mixed by 5n
// swaps. An empty group has none.
void updateShuffleOrder(SongGroup& group, CrtRandom& random);

// The next and previous member; nullptr for none. A current song that is
// not (or no longer) a member has no member after or before it.
SongRecord* nextInGroup(SongGroup& group, const SongRecord* current, int repeatMode, bool shuffle, CrtRandom& random);
SongRecord* previousInGroup(SongGroup& group, const SongRecord* current, int repeatMode, bool shuffle,
                            CrtRandom& random);

}  // namespace virelo
