/*
 * Tests MusicCollection as the PC library. Songs stay where they are (addSong without copying),
 * groups by title, artist, album and genre follow songs as they come and go, and user lists are
 * found by name in any letter case. save writes the list file at kPcListFile, which a fresh
 * collection's load reads back. Load drops songs whose files are missing or empty, and that bulk
 * drop is checked against removing each such song by hand, by comparing list file bytes and tree
 * outlines. Other tests pin down the fixed field sizes of SongRecord, duplicate search, 64-bit
 * statistics and the song limit of the list file.
 */
#include "music/core/music_collection.h"

#include <gtest/gtest.h>

#include <cstring>

#include "music/core/file_utils.h"
#include "music/core/list_file.h"
#include "music/core/tests/music_collection_test_support.h"
#include "platform/win/files.h"

namespace virelo {
namespace {

using collectiontest::kPcListFile;
using collectiontest::PlayerMachine;
using collectiontest::Song;
using collectiontest::TestServices;

// Keeps chain order, so each comparison checks the order of the groups as well as their names.
std::vector<std::string> namesOf(const GroupChain& chain) {
  std::vector<std::string> names;
  for (const auto& g : chain) names.emplace_back(g->name());
  return names;
}

class PcLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { pc_.setup(CollectionKind::PcLibrary, 'C'); }

  // Writes a non-empty file so the song survives the missing-or-empty check on load.
  SongRecord file(const std::string& name, const std::string& title = "T", const std::string& artist = "A",
                  const std::string& album = "B", int genre = 1) {
    std::string path = "C:\\Music\\" + name;
    machine_.writeFile(path, "audio of " + name);
    return Song(path, title, artist, album, genre);
  }

  PlayerMachine machine_;
  TestServices services_;
  MusicCollection pc_{services_};
};

TEST_F(PcLibraryTest, SetupMakesTheDataFolderBesideTheProgram) {
  EXPECT_EQ(pc_.listFilePath(), kPcListFile);
  EXPECT_TRUE(machine_.exists(collectiontest::kProgramFolder + "DATA"));
}

// Mix holds c, a and b. After the save, a's file is deleted and b's is emptied, so a fresh load
// keeps only c and the list shrinks to it.
TEST_F(PcLibraryTest, ASongWhoseFileIsGoneIsDroppedOnLoadAndByTheNextSave) {
  SongRecord* a = pc_.addSong(file("a.mp3", "Ta", "Gone"), nullptr, false);
  SongRecord* b = pc_.addSong(file("b.mp3"), nullptr, false);
  SongRecord* c = pc_.addSong(file("c.mp3"), nullptr, false);
  SongGroup* list = pc_.addList("Mix");
  list->add(c);
  list->add(a);
  list->add(b);
  ASSERT_TRUE(pc_.save());
  win::DeleteFileA("C:\\Music\\a.mp3");
  machine_.writeFile("C:\\Music\\b.mp3", "");  // an empty file counts as gone

  MusicCollection loaded(services_);
  loaded.setup(CollectionKind::PcLibrary, 'C');
  loaded.load("PC");
  ASSERT_EQ(loaded.songCount(), 1);
  EXPECT_STREQ(loaded.songAt(0)->path, "C:\\Music\\c.mp3");
  ASSERT_EQ(loaded.userLists().size(), 1u);
  EXPECT_EQ(loaded.userLists()[0]->members(), std::vector<SongRecord*>{loaded.songAt(0)});
  // The groups of the dropped songs go with them: title Ta and artist Gone are no longer there.
  EXPECT_EQ(namesOf(loaded.chain(GroupKind::Title)), std::vector<std::string>{"T"});
  EXPECT_EQ(namesOf(loaded.chain(GroupKind::Artist)), std::vector<std::string>{"A"});

  ASSERT_TRUE(loaded.save());
  ListFileContents saved;
  ASSERT_EQ(readListFile(kPcListFile, saved), virelo::ListFileRead::Whole);
  ASSERT_EQ(saved.songs.size(), 1u);
  EXPECT_STREQ(saved.songs[0].path, "C:\\Music\\c.mp3");
  ASSERT_EQ(saved.userLists.size(), 1u);
  // Member indexes point into the saved song table, so c, now its first entry, is 0.
  EXPECT_EQ(saved.userLists[0].members, std::vector<std::uint16_t>{0});
}

TEST_F(PcLibraryTest, DroppingManySongsAtOnceEndsAsRemovingEachDoes) {
  const char* albums[] = {"Kept", "Lost", "Mixed", ""};
  std::vector<SongRecord*> songs;
  // Titles repeat every 9 songs, the artist alternates between two spellings that differ only in
  // letter case, albums cycle through four names including "", and genres run from -1 to 3.
  for (int i = 0; i < 40; ++i)
    songs.push_back(pc_.addSong(file("s" + std::to_string(i) + ".mp3", "T" + std::to_string(i % 9),
                                     i % 2 ? "Band" : "BAND", albums[i % 4], i % 5 - 1),
                                nullptr, false));
  for (int l = 0; l < 3; ++l) {
    SongGroup* list = pc_.addList("L" + std::to_string(l));
    // List l takes every (l+2)-th m and maps it to song (m*7+l)%40. For L0, m = 0, 2, 4 and 6 give
    // songs 0, 14, 28 and 2, with no song twice.
    for (int m = 0; m < 40; m += l + 2) list->add(songs[static_cast<std::size_t>((m * 7 + l) % 40)]);
  }
  ASSERT_TRUE(pc_.save());
  // The list file as it stood before any deletion, for the by-hand path below.
  std::string stored = machine_.readFile(kPcListFile);
  for (int i = 0; i < 40; ++i)
    if (i % 4 == 1 || i % 3 == 0) win::DeleteFileA(("C:\\Music\\s" + std::to_string(i) + ".mp3").c_str());

  RecordingTreeSink bulkTree;
  MusicCollection bulk(services_);
  bulk.bindTree(&bulkTree);
  bulk.setup(CollectionKind::PcLibrary, 'C');
  bulk.load("PC");
  ASSERT_TRUE(bulk.save());
  std::string bulkFile = machine_.readFile(kPcListFile);

  // The same list file taken in by hand, then each song removed on its own.
  RecordingTreeSink oneByOneTree;
  MusicCollection oneByOne(services_);
  oneByOne.bindTree(&oneByOneTree);
  oneByOne.setup(CollectionKind::PcLibrary, 'C');
  // Deleting the list file first means this load has no file to read, so the songs come only from
  // the parse below.
  win::DeleteFileA(kPcListFile.c_str());
  oneByOne.load("PC");
  ListFileContents contents;
  ASSERT_EQ(parseListFile(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size(), contents), ListFileRead::Whole);
  // Without copying, records whose files are already deleted are still taken. The songs therefore
  // keep the file's order, and the indexes of the lists below line up with songAt.
  for (const SongRecord& r : contents.songs) oneByOne.addSong(r, nullptr, false);
  for (const ListFileList& l : contents.userLists) {
    SongGroup* list = oneByOne.addList(l.name);
    for (std::uint16_t index : l.members) list->add(oneByOne.songAt(index));
  }
  // A copy of the members, because removeSong changes allSongs while the loop runs.
  std::vector<SongRecord*> all = oneByOne.allSongs().members();
  for (SongRecord* song : all) {
    // A size of zero covers both deleted and emptied files, the same rule load applies.
    if (fileSizeOf(song->path) == 0) {
      ASSERT_TRUE(oneByOne.removeSong(song));
    }
  }
  ASSERT_TRUE(oneByOne.save());

  EXPECT_LT(bulk.songCount(), 40);
  // Both ways must end in the same list file, byte for byte, and the same tree.
  EXPECT_EQ(bulkFile, machine_.readFile(kPcListFile));
  EXPECT_EQ(bulkTree.outline(), oneByOneTree.outline());
  EXPECT_EQ(namesOf(bulk.chain(GroupKind::Album)), (std::vector<std::string>{"Kept", "Mixed", ""}));
}

TEST_F(PcLibraryTest, ArtistsDifferingOnlyInLetterCaseShareOneGroup) {
  SongRecord* a = pc_.addSong(file("a.mp3", "x", "The Band"), nullptr, false);
  SongRecord* b = pc_.addSong(file("b.mp3", "y", "THE band"), nullptr, false);
  // One artist group, named after the first spelling seen, with members in the order added.
  ASSERT_EQ(pc_.chain(GroupKind::Artist).size(), 1u);
  EXPECT_EQ(pc_.chain(GroupKind::Artist)[0]->name(), "The Band");
  EXPECT_EQ(pc_.chain(GroupKind::Artist)[0]->members(), (std::vector<SongRecord*>{a, b}));
  // Titles x and y differ, so they stay two groups.
  EXPECT_EQ(pc_.chain(GroupKind::Title).size(), 2u);
}

TEST(CollectionCodePage, DoubleByteCharactersCompareAsTheyAre) {
  // In code page 936 "\xB0\x61" and "\xB0\x41" are two characters whose
  // trail bytes happen to be letters; single-byte letters still fold.
  PlayerMachine machine(collectiontest::PlayerMachineSpec(936));
  TestServices services;
  MusicCollection pc(services);
  pc.setup(CollectionKind::PcLibrary, 'C');
  pc.addSong(Song("C:\\1.mp3", "t", "\xB0\x61x"), nullptr, false);
  pc.addSong(Song("C:\\2.mp3", "t", "\xB0\x41x"), nullptr, false);
  pc.addSong(Song("C:\\3.mp3", "t", "\xB0\x61X"), nullptr, false);
  // The first and third songs share a group because X folds to x. The second stays apart because
  // its trail byte is not folded.
  EXPECT_EQ(namesOf(pc.chain(GroupKind::Artist)), (std::vector<std::string>{"\xB0\x61x", "\xB0\x41x"}));
  EXPECT_EQ(pc.chain(GroupKind::Artist)[0]->size(), 2u);
}

TEST_F(PcLibraryTest, RemovingTheLastSongOfAnAlbumRemovesTheGroupAndItsTreeItem) {
  RecordingTreeSink tree;
  pc_.bindTree(&tree);
  pc_.load("PC");
  SongRecord* a = pc_.addSong(file("a.mp3", "Ta", "Ar", "Lonely"), nullptr, false);
  SongRecord* b = pc_.addSong(file("b.mp3", "Tb", "Ar", "Shared"), nullptr, false);
  SongRecord* c = pc_.addSong(file("c.mp3", "Tc", "Ar", "Shared"), nullptr, false);
  SongGroup* list = pc_.addList("Mix");
  list->add(a);
  list->add(b);
  list->add(c);
  // Lonely is the first album group because a was added first.
  TreeItem lonely = pc_.chain(GroupKind::Album)[0]->treeItem();
  ASSERT_TRUE(tree.exists(lonely));

  EXPECT_TRUE(pc_.removeSong(a));
  // The group's tree item goes with it. The song also leaves its title group, its artist group and
  // the user list.
  EXPECT_FALSE(tree.exists(lonely));
  EXPECT_EQ(namesOf(pc_.chain(GroupKind::Album)), std::vector<std::string>{"Shared"});
  EXPECT_EQ(namesOf(pc_.chain(GroupKind::Title)), (std::vector<std::string>{"Tb", "Tc"}));
  EXPECT_EQ(list->members(), (std::vector<SongRecord*>{b, c}));
  EXPECT_EQ(pc_.chain(GroupKind::Artist)[0]->members(), (std::vector<SongRecord*>{b, c}));
  // A PC library outline has no Recordings item, unlike the disk player's.
  EXPECT_EQ(tree.outline(),
            "+PC\n  All songs\n    Title\n      Tb\n      Tc\n    Artist\n      Ar\n    Album\n      Shared\n"
            "    Genre\n      Classic Rock\n  Lists\n    Mix\n");
  // Removing a song that is no longer there, or that never belonged, returns false.
  EXPECT_FALSE(pc_.removeSong(a));
  SongRecord stranger = Song("C:\\x.mp3");
  EXPECT_FALSE(pc_.removeSong(&stranger));
}

TEST_F(PcLibraryTest, ListNamesMustBeNewNonEmptyAndShorterThan64Bytes) {
  pc_.addList("Party");
  struct Case {
    std::string name;
    bool valid;
  } cases[] = {
      {"", false},          {"Party", false},          {"PARTY", false},         {"party ", true},
      {"Party2", true},     {std::string(63, 'x'), true}, {std::string(64, 'x'), false},
      {std::string(200, 'x'), false},
  };
  // An empty name and an existing name in any letter case are invalid. A trailing space makes a
  // new name. 63 bytes are allowed and 64 are not.
  for (const Case& c : cases) EXPECT_EQ(pc_.isValidListName(c.name), c.valid) << c.name;
}

TEST_F(PcLibraryTest, UserListsAreFoundAndDeletedByNameInAnyCase) {
  SongRecord* a = pc_.addSong(file("a.mp3"), nullptr, false);
  SongGroup* first = pc_.addList("Road");
  SongGroup* second = pc_.addList("Home");
  EXPECT_EQ(pc_.findList("ROAD"), first);
  EXPECT_TRUE(pc_.addToList("home", a));
  EXPECT_FALSE(pc_.addToList("home", a));  // already a member
  EXPECT_FALSE(pc_.addToList("nowhere", a));
  EXPECT_EQ(second->members(), std::vector<SongRecord*>{a});
  EXPECT_TRUE(pc_.deleteList("rOaD"));
  EXPECT_EQ(namesOf(pc_.userLists()), std::vector<std::string>{"Home"});
  EXPECT_EQ(pc_.songCount(), 1);  // the songs stay
  // After the rename, the same group is found under its new name in any letter case.
  EXPECT_TRUE(pc_.renameList(*second, "Away"));
  EXPECT_EQ(pc_.findList("away"), second);
  pc_.deleteAllLists();
  EXPECT_TRUE(pc_.userLists().empty());
}

TEST_F(PcLibraryTest, ATitleOfFortyBytesIsKeptAsItsFirstThirty) {
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  SongRecord record = Song("C:\\Music\\long.mp3");
  // The field is filled to its end with no terminator. The stored copy and its title group must
  // both come out as the first 30 characters.
  std::memcpy(record.title, forty.data(), sizeof record.title);  // no NUL in the field
  SongRecord* song = pc_.addSong(record, nullptr, false);
  EXPECT_EQ(std::string(song->title), forty.substr(0, 30));
  EXPECT_EQ(pc_.chain(GroupKind::Title)[0]->name(), forty.substr(0, 30));
}

TEST_F(PcLibraryTest, APathWithoutItsNulEndsWithinTheField) {
  SongRecord record{};
  // Every byte of the path is 'p' and there is no NUL.
  std::memset(record.path, 'p', sizeof record.path);
  SongRecord* song = pc_.addSong(record, nullptr, false);
  // The stored path gives up its last byte to the terminator, so its length is the field size
  // minus one.
  EXPECT_EQ(std::strlen(song->path), sizeof record.path - 1);
}

TEST_F(PcLibraryTest, FindDuplicateComparesDurationAndTheFullPathInAnyCase) {
  SongRecord* a = pc_.addSong(Song("C:\\Music\\Song.mp3", "", "", "", -1, 5000), nullptr, false);
  // Same duration and the same full path in another letter case: a match.
  EXPECT_EQ(pc_.findDuplicate(Song("c:\\music\\SONG.MP3", "", "", "", -1, 5000), true), a);
  // One millisecond of difference is enough to rule out a match.
  EXPECT_EQ(pc_.findDuplicate(Song("C:\\Music\\Song.mp3", "", "", "", -1, 5001), true), nullptr);
  EXPECT_EQ(pc_.findDuplicate(Song("D:\\Other\\song.mp3", "", "", "", -1, 5000), true), nullptr);
  // With false, a path in another folder still matches a, given the same duration and a name
  // differing only in letter case.
  EXPECT_EQ(pc_.findDuplicate(Song("D:\\Other\\song.mp3", "", "", "", -1, 5000), false), a);
}

TEST_F(PcLibraryTest, StatisticsSumBeyond32Bits) {
  // 2000000000 milliseconds and 2000000000 bytes each. Two of them sum to 4000000000, beyond the
  // signed 32-bit maximum of 2147483647.
  SongRecord big = Song("C:\\a.wav", "a", "", "", -1, 2000000000, 2000000000);
  pc_.addSong(big, nullptr, false);
  // A second song from the same record, with its own path and title.
  std::strcpy(big.path, "C:\\b.wav");
  std::strcpy(big.title, "b");
  pc_.addSong(big, nullptr, false);
  GroupStatistics all = MusicCollection::statistics(pc_.allSongs());
  EXPECT_EQ(all.count, 2);
  EXPECT_EQ(all.bytes, 4000000000ll);
  EXPECT_EQ(all.durationMs, 4000000000ll);
  // Statistics over a chain add up every group in it; the two titles are two groups.
  GroupStatistics titles = MusicCollection::statistics(pc_.chain(GroupKind::Title));
  EXPECT_EQ(titles.count, 2);
  EXPECT_EQ(titles.bytes, 4000000000ll);
}

TEST_F(PcLibraryTest, EditingAnAlbumMovesTheSongToItsNewGroup) {
  SongRecord* a = pc_.addSong(file("a.mp3", "T", "A", "Old"), nullptr, false);
  SongRecord* b = pc_.addSong(file("b.mp3", "T", "A", "New"), nullptr, false);
  SongRecord edited = *a;
  // "NEW" matches b's group "New" in any letter case, so a moves there, behind b, and the emptied
  // Old group goes. The group keeps the name "New" while a's own field holds "NEW".
  std::strcpy(edited.album, "NEW");
  // a stays in its title group, at its old place ahead of b.
  std::strcpy(edited.title, "t");  // only the letter case: the same title group
  ASSERT_TRUE(pc_.updateSong(a, edited));
  EXPECT_EQ(namesOf(pc_.chain(GroupKind::Album)), std::vector<std::string>{"New"});
  EXPECT_EQ(pc_.chain(GroupKind::Album)[0]->members(), (std::vector<SongRecord*>{b, a}));
  EXPECT_EQ(pc_.chain(GroupKind::Title)[0]->members(), (std::vector<SongRecord*>{a, b}));
  EXPECT_STREQ(a->album, "NEW");
}

TEST_F(PcLibraryTest, ListFileKindsStopAtTheSixteenBitLimit) {
  SongRecord record = Song("C:\\s.mp3", "t", "a", "b", 3);
  // The same record is accepted again and again without copying, up to the limit. Members in the
  // list file are std::uint16_t indexes.
  for (int i = 0; i < MusicCollection::kMaxListFileSongs; ++i) ASSERT_NE(pc_.addSong(record, nullptr, false), nullptr);
  EXPECT_EQ(pc_.addSong(record, nullptr, false), nullptr);
  EXPECT_EQ(pc_.songCount(), MusicCollection::kMaxListFileSongs);
  // The saved file holds exactly the limit, with no song lost or added.
  ASSERT_TRUE(pc_.save());
  ListFileContents saved;
  ASSERT_EQ(readListFile(kPcListFile, saved), virelo::ListFileRead::Whole);
  EXPECT_EQ(saved.songs.size(), static_cast<std::size_t>(MusicCollection::kMaxListFileSongs));
}

TEST_F(PcLibraryTest, ClearDeletesTheBranchOnlyWhenAsked) {
  RecordingTreeSink tree;
  pc_.bindTree(&tree);
  pc_.addSong(file("a.mp3"), nullptr, false);
  // Saved first, so the load below has a list file to read.
  pc_.save();
  pc_.load("PC");
  ASSERT_EQ(pc_.songCount(), 1);
  // false empties the songs but keeps the branch: one root-level item still exists.
  pc_.clear(false);
  EXPECT_EQ(pc_.songCount(), 0);
  EXPECT_EQ(tree.children(kNoTreeItem).size(), 1u);
  // A second load adds a second root-level item beside the one that was kept.
  pc_.load("PC");
  EXPECT_EQ(tree.children(kNoTreeItem).size(), 2u);
  // true removes the branch and resets rootItem to kNoTreeItem.
  pc_.clear(true);
  EXPECT_EQ(tree.children(kNoTreeItem).size(), 1u);
  EXPECT_EQ(pc_.rootItem(), kNoTreeItem);
}

}  // namespace
}  // namespace virelo
