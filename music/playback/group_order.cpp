/*
 * Picks the next or previous song of a group, walking either the member list or the group's
 * shuffle order, which each step rebuilds when the member count changed. Repeat-one returns the
 * current song while it is still a member. Otherwise the walk moves one position, stopping at
 * either end when repeat is off and restarting from its first position (its last going backwards)
 * otherwise. Shuffles draw from an unseeded linear congruential generator, so the order repeats
 * from run to run.
 */
#include "music/playback/group_order.h"

#include <utility>

namespace virelo {
namespace {

// The member at a position of the walk (plain or shuffled order).
SongRecord* memberAt(SongGroup& group, bool shuffle, int position) {
  int index = shuffle ? group.shuffleOrder[static_cast<std::size_t>(position)] : position;
  return group.members()[static_cast<std::size_t>(index)];
}

// Where the current song stands in the walk; -1 when it is no member.
int walkPosition(const SongGroup& group, const SongRecord* current, bool shuffle) {
  int index = group.indexOf(current);
  if (index < 0 || !shuffle) return index;
  for (int k = 0; k < group.shuffleCount; ++k)
    if (group.shuffleOrder[static_cast<std::size_t>(k)] == index) return k;
  return -1;
}

SongRecord* step(SongGroup& group, const SongRecord* current, int repeatMode, bool shuffle, CrtRandom& random,
                 int direction) {
  if (shuffle) updateShuffleOrder(group, random);
  int count = static_cast<int>(group.size());
  if (count == 0) return nullptr;
  int first = direction > 0 ? 0 : count - 1;
  if (current && repeatMode == kRepeatOne) {
    // A song taken out of the group meanwhile is not played again.
    int index = group.indexOf(current);
    return index < 0 ? nullptr : group.members()[static_cast<std::size_t>(index)];
  }
  if (current && (repeatMode == kRepeatOff || repeatMode == kRepeatAll)) {
    int position = walkPosition(group, current, shuffle);
    int target = position < 0 ? -1 : position + direction;
    // Under repeat-all, stepping past an end or a current song not found in the walk both fall
    // through to the first position; with 4 members, going back from position 0 gives position 3.
    if (target >= 0 && target < count) return memberAt(group, shuffle, target);
    if (repeatMode == kRepeatOff) return nullptr;
  }
  return memberAt(group, shuffle, first);
}

}  // namespace

int CrtRandom::next() {
  // From state 1 the first call makes 2745024, whose bits 16 to 30 give 41.
  state_ = state_ * 214013u + 2531011u;
  return static_cast<int>((state_ >> 16) & 0x7FFF);
}

void updateShuffleOrder(SongGroup& group, CrtRandom& random) {
  auto count = static_cast<std::int32_t>(group.size());
  if (count == 0) {
    group.shuffleOrder.clear();
    group.shuffleCount = 0;
    return;
  }
  if (count == group.shuffleCount && group.shuffleOrder.size() == static_cast<std::size_t>(count) + 1) return;
  group.shuffleOrder.assign(static_cast<std::size_t>(count) + 1, -1);
  for (std::int32_t i = 0; i < count; ++i) group.shuffleOrder[static_cast<std::size_t>(i)] = i;
  // r % count keeps each swap inside the members; 3 members get 15 swaps, and the -1 after them is
  // never touched.
  for (std::int64_t swap = 0; swap < 5 * std::int64_t{count}; ++swap) {
    int r1 = random.next();
    int r2 = random.next();
    std::swap(group.shuffleOrder[static_cast<std::size_t>(r1 % count)],
              group.shuffleOrder[static_cast<std::size_t>(r2 % count)]);
  }
  group.shuffleCount = count;
}

SongRecord* nextInGroup(SongGroup& group, const SongRecord* current, int repeatMode, bool shuffle, CrtRandom& random) {
  return step(group, current, repeatMode, shuffle, random, +1);
}

SongRecord* previousInGroup(SongGroup& group, const SongRecord* current, int repeatMode, bool shuffle,
                            CrtRandom& random) {
  return step(group, current, repeatMode, shuffle, random, -1);
}

}  // namespace virelo
