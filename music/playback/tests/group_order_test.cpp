/*
 * Checks the walk through a song group for next and previous under each repeat mode, with and
 * without shuffle. The shuffle order is a list of member indexes ending in a -1 entry, with
 * shuffleCount recording how many members it was built for. nextInGroup and previousInGroup
 * rebuild the order from the shared CrtRandom only when that count no longer matches the group.
 */
#include "music/playback/group_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using virelo::CrtRandom;
using virelo::SongGroup;
using virelo::SongRecord;

class GroupOrderTest : public testing::Test {
 protected:
  GroupOrderTest() : group(virelo::CollectionKind::PcLibrary, virelo::GroupKind::UserList, "list") {
    for (int i = 0; i < 4; ++i) add();
  }
  SongRecord* add() {
    songs.push_back(std::make_unique<SongRecord>());
    group.add(songs.back().get());
    return songs.back().get();
  }
  SongRecord* member(int i) { return group.members()[static_cast<std::size_t>(i)]; }
  // Returns the member at position k of the shuffle order.
  SongRecord* shuffled(int k) { return member(group.shuffleOrder[static_cast<std::size_t>(k)]); }

  SongGroup group;
  std::vector<std::unique_ptr<SongRecord>> songs;
  SongRecord stranger{};
  CrtRandom random;
};

TEST(CrtRandom, DrawsTheRuntimeSequenceOfAnUnseededGenerator) {
  CrtRandom random;
  std::vector<int> drawn;
  for (int i = 0; i < 5; ++i) drawn.push_back(random.next());
  // Pins the first five draws of an unseeded generator, so any shuffle built from a fresh
  // CrtRandom is repeatable.
  EXPECT_EQ(drawn, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

TEST_F(GroupOrderTest, WalksInMemberOrderByTheRepeatMode) {
  enum Walk { Next, Previous };
  // -1 for no current song, -2 for a song that is no member.
  struct Case {
    Walk walk;
    int current;
    int mode;
    int expected;  // member index, -1 for none
  } cases[] = {
      {Next, 1, 0, 2},   {Next, 3, 0, -1},  {Next, 3, 1, 0},    {Next, 1, 2, 1},   {Next, -1, 0, 0},
      {Next, -1, 2, 0},  {Next, 1, 7, 0},   {Previous, 1, 0, 0}, {Previous, 0, 0, -1}, {Previous, 0, 1, 3},
      {Previous, -1, 1, 3}, {Previous, 2, 2, 2}, {Next, -2, 0, -1}, {Next, -2, 1, 0},  {Previous, -2, 1, 3},
      {Previous, -2, 0, -1}, {Next, -2, 2, -1},
  };
  for (const Case& c : cases) {
    const SongRecord* current = c.current == -1 ? nullptr : c.current == -2 ? &stranger : member(c.current);
    SongRecord* got = c.walk == Next ? virelo::nextInGroup(group, current, c.mode, false, random)
                                     : virelo::previousInGroup(group, current, c.mode, false, random);
    EXPECT_EQ(got, c.expected < 0 ? nullptr : member(c.expected))
        << (c.walk == Next ? "next" : "previous") << " from " << c.current << " in mode " << c.mode;
  }
}

TEST_F(GroupOrderTest, WithShuffleWalksTheShuffleOrder) {
  virelo::updateShuffleOrder(group, random);
  ASSERT_EQ(group.shuffleCount, 4);
  // The order holds one more entry than the member count: the -1 at its end.
  ASSERT_EQ(group.shuffleOrder.size(), 5u);
  EXPECT_EQ(group.shuffleOrder.back(), -1);
  std::vector<int> sorted(group.shuffleOrder.begin(), group.shuffleOrder.end() - 1);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));

  for (int k = 0; k + 1 < 4; ++k) {
    EXPECT_EQ(virelo::nextInGroup(group, shuffled(k), 0, true, random), shuffled(k + 1));
    EXPECT_EQ(virelo::previousInGroup(group, shuffled(k + 1), 0, true, random), shuffled(k));
  }
  EXPECT_EQ(virelo::nextInGroup(group, shuffled(3), 0, true, random), nullptr);
  EXPECT_EQ(virelo::nextInGroup(group, shuffled(3), 1, true, random), shuffled(0));
  EXPECT_EQ(virelo::previousInGroup(group, shuffled(0), 0, true, random), nullptr);
  EXPECT_EQ(virelo::previousInGroup(group, shuffled(0), 1, true, random), shuffled(3));
  // With no current song, the ends of the shuffle order are used even in mode 0.
  EXPECT_EQ(virelo::nextInGroup(group, nullptr, 0, true, random), shuffled(0));
  EXPECT_EQ(virelo::previousInGroup(group, nullptr, 0, true, random), shuffled(3));
  EXPECT_EQ(virelo::nextInGroup(group, &stranger, 1, true, random), shuffled(0));
  EXPECT_EQ(virelo::nextInGroup(group, shuffled(2), 2, true, random), shuffled(2));
}

TEST_F(GroupOrderTest, TheShuffleOrderIsBuiltAgainOnlyWhenTheCountChanges) {
  virelo::updateShuffleOrder(group, random);
  std::vector<std::int32_t> first = group.shuffleOrder;
  virelo::nextInGroup(group, member(0), 0, true, random);
  // Stepping with the count unchanged leaves the order as it was.
  EXPECT_EQ(group.shuffleOrder, first);

  // A fifth song: the next step mixes five entries afresh.
  add();
  virelo::nextInGroup(group, member(0), 0, true, random);
  EXPECT_EQ(group.shuffleCount, 5);
  EXPECT_EQ(group.shuffleOrder.size(), 6u);

  while (!group.empty()) group.remove(member(0));
  // Emptying the group clears the order completely, including its -1 entry, and resets the count
  // to 0.
  EXPECT_EQ(virelo::nextInGroup(group, nullptr, 1, true, random), nullptr);
  EXPECT_TRUE(group.shuffleOrder.empty());
  EXPECT_EQ(group.shuffleCount, 0);
}

TEST_F(GroupOrderTest, AnEmptyGroupHasNoMember) {
  SongGroup empty(virelo::CollectionKind::PcLibrary, virelo::GroupKind::UserList, "empty");
  for (int mode = 0; mode < 3; ++mode)
    for (bool shuffle : {false, true}) {
      EXPECT_EQ(virelo::nextInGroup(empty, nullptr, mode, shuffle, random), nullptr);
      EXPECT_EQ(virelo::previousInGroup(empty, &stranger, mode, shuffle, random), nullptr);
    }
}

}  // namespace
