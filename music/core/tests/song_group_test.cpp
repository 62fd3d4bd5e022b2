/*
 * Checks SongGroup, an ordered list of pointers to SongRecords. It refuses null and duplicate
 * members, answers position and membership lookups, and accepts a new order only when it is a
 * permutation of its members. Each behaviour is run at a small and a large size, on both sides of
 * where the group starts to index. Names are kept in a fixed zero-filled byte array, and genre
 * groups hold their number in its first four bytes.
 */
#include "music/core/song_group.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace virelo {
namespace {

// Value-initialised records are identical in content, so every add succeeding shows that members
// are told apart by address.
std::vector<SongRecord> records(std::size_t n) { return std::vector<SongRecord>(n, SongRecord{}); }

TEST(SongGroup, RefusesARecordThatIsAlreadyAMember) {
  // Sizes on both sides of the point where the group starts to index.
  for (std::size_t size : {3u, 40u}) {
    auto songs = records(size);
    SongGroup group(CollectionKind::PcLibrary, GroupKind::UserList, "list");
    for (SongRecord& s : songs) EXPECT_TRUE(group.add(&s));
    for (SongRecord& s : songs) EXPECT_FALSE(group.add(&s));
    EXPECT_EQ(group.size(), size);
    EXPECT_FALSE(group.add(nullptr));
  }
}

TEST(SongGroup, KeepsMemberOrderAndPositionsThroughRemovals) {
  for (std::size_t size : {5u, 50u}) {
    auto songs = records(size);
    SongGroup group(CollectionKind::DiskPlayer, GroupKind::UserList, "list");
    std::vector<SongRecord*> expected;
    for (SongRecord& s : songs) {
      group.add(&s);
      expected.push_back(&s);
    }
    EXPECT_EQ(group.indexOf(&songs[size - 1]), static_cast<int>(size - 1));
    // Remove every third record, then look the rest up and add one back.
    for (std::size_t i = 0; i < size; i += 3) {
      EXPECT_TRUE(group.remove(&songs[i]));
      EXPECT_FALSE(group.remove(&songs[i]));
      std::erase(expected, &songs[i]);
    }
    EXPECT_EQ(group.members(), expected);
    // Positions close up after removals: each remaining member's index is its place in the kept
    // order.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(group.indexOf(expected[i]), static_cast<int>(i));
    EXPECT_EQ(group.indexOf(&songs[0]), -1);
    EXPECT_FALSE(group.contains(&songs[0]));
    // A re-added record goes to the end.
    EXPECT_TRUE(group.add(&songs[0]));
    EXPECT_EQ(group.indexOf(&songs[0]), static_cast<int>(expected.size()));
    EXPECT_TRUE(group.contains(&songs[0]));
  }
}

// An 80-byte name keeps 63 bytes with byte 63 zero. A short name leaves every remaining byte of
// the kGroupNameBytes array zero.
TEST(SongGroup, NamesAreCutTo63BytesAndZeroFilled) {
  std::string longName(80, 'n');
  SongGroup group(CollectionKind::PcLibrary, GroupKind::UserList, longName);
  EXPECT_EQ(group.name(), std::string(63, 'n'));
  EXPECT_EQ(group.nameBytes()[63], '\0');

  SongGroup shortName(CollectionKind::PcLibrary, GroupKind::Title, "ab");
  char expected[kGroupNameBytes] = {'a', 'b'};
  EXPECT_EQ(std::memcmp(shortName.nameBytes(), expected, kGroupNameBytes), 0);
}

// The genre is stored low byte first, 17 as 17 0 0 0 and -1 as four FF bytes, with the bytes after
// them zero.
TEST(SongGroup, GenreGroupsKeepTheNumberInTheFirstFourNameBytes) {
  SongGroup rock = SongGroup::forGenre(CollectionKind::PcLibrary, 17);
  const unsigned char expected[8] = {17, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(rock.nameBytes(), expected, sizeof expected), 0);
  EXPECT_EQ(rock.genre(), 17);
  SongGroup unknown = SongGroup::forGenre(CollectionKind::PcLibrary, -1);
  const unsigned char minusOne[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0};
  EXPECT_EQ(std::memcmp(unknown.nameBytes(), minusOne, sizeof minusOne), 0);
  EXPECT_EQ(unknown.genre(), -1);
  EXPECT_EQ(unknown.kind(), GroupKind::Genre);
}

// Three bad orders are tried: one member twice with another missing, a record never added, and one
// member short. Each is refused and leaves the order as it was; the reversed order is accepted,
// and indexOf then follows it.
TEST(SongGroup, ReorderTakesOnlyAPermutationOfItsMembers) {
  for (std::size_t size : {4u, 40u}) {
    auto songs = records(size + 1);
    SongGroup group(CollectionKind::PcLibrary, GroupKind::AllSongs, "all");
    for (std::size_t i = 0; i < size; ++i) group.add(&songs[i]);
    std::vector<SongRecord*> reversed(group.members().rbegin(), group.members().rend());
    std::vector<SongRecord*> duplicate = reversed;
    duplicate[0] = duplicate[1];
    std::vector<SongRecord*> stranger = reversed;
    stranger[0] = &songs[size];
    std::vector<SongRecord*> shorter(reversed.begin() + 1, reversed.end());
    for (const auto& bad : {duplicate, stranger, shorter}) {
      EXPECT_FALSE(group.reorder(bad));
      EXPECT_EQ(group.members()[0], &songs[0]);
    }
    ASSERT_TRUE(group.reorder(reversed));
    EXPECT_EQ(group.members(), reversed);
    EXPECT_EQ(group.indexOf(&songs[0]), static_cast<int>(size - 1));
    EXPECT_EQ(group.indexOf(&songs[size - 1]), 0);
  }
}

}  // namespace
}  // namespace virelo
