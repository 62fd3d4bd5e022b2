/*
 * Tests MusicCollection set up as a removable player: a disk player that copies songs to numbered
 * hidden-and-system files in its music folder and keeps a list file, a flash player that copies
 * songs under their own names to the drive root and writes no list file, and an audio CD whose
 * root item carries the tracks. Each fixture has a PlayerMachine, through which tests write, read
 * and check files, and TestServices, whose autoLyrics setting and nowPlaying/stops pair the tests
 * drive. It also has a collection set up on drive E before each test. Source songs are real files
 * under C:\\Music so that addSong has bytes to copy, and results are checked through the files and
 * attributes left behind.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "music/core/list_file.h"
#include "music/core/music_collection.h"
#include "music/core/tests/music_collection_test_support.h"
#include "music/core/tests/record_builder_files.h"
#include "platform/win/files.h"

namespace virelo {
namespace {

using collectiontest::PlayerMachine;
using collectiontest::Song;
using collectiontest::TestServices;

// Both attribute bits together. hiddenSystem below needs both, so a file with only one of them
// fails the check.
constexpr win::DWORD kHiddenSystem = win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM;
// The disk player's music folder with its trailing backslash. A file number is appended directly,
// so kMusic + "2" is the file of song number 2, with no extension.
const std::string kMusic = "E:\\SYSTEM\\MP3\\";

// Keeps chain order, so a comparison checks which groups exist and also their order.
std::vector<std::string> namesOf(const GroupChain& chain) {
  std::vector<std::string> names;
  for (const auto& g : chain) names.emplace_back(g->name());
  return names;
}
// Takes every byte of the record, padding and the bytes after each NUL included, so two records
// compare equal only if they are identical in memory.
std::string bytesOf(const SongRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }
bool hiddenSystem(const std::string& path) {
  win::DWORD a = win::GetFileAttributesA(path.c_str());
  // A missing path gives INVALID_FILE_ATTRIBUTES, which is tested first so it can't pass as a set
  // of bits.
  return a != win::INVALID_FILE_ATTRIBUTES && (a & kHiddenSystem) == kHiddenSystem;
}

class DiskPlayerTest : public ::testing::Test {
 protected:
  // Lower-case drive letter on purpose: the paths checked in the first test come back with 'E'.
  void SetUp() override { player_.setup(CollectionKind::DiskPlayer, 'e'); }

  // Writes the source file and, when lyrics is given, a sibling with the extension replaced by
  // .LRC (one.mp3 becomes one.LRC). An empty lyrics string still writes an empty file, which the
  // lyric test needs. The record returned is one that addSong accepts for copying.
  SongRecord source(const std::string& name, const std::string& title = "T", const std::string& artist = "A",
                    const std::string& album = "B", int genre = 1, const char* lyrics = nullptr) {
    std::string path = "C:\\Music\\" + name;
    machine_.writeFile(path, "audio of " + name);
    // rfind('.') finds the extension dot; every name passed here has one.
    if (lyrics) machine_.writeFile(path.substr(0, path.rfind('.')) + ".LRC", lyrics);
    return Song(path, title, artist, album, genre);
  }

  PlayerMachine machine_;
  TestServices services_;
  // Declared after services_, so services_ is already constructed when it is handed over: members
  // are initialized in declaration order.
  MusicCollection player_{services_};
};

TEST_F(DiskPlayerTest, SetupMakesTheSystemFoldersHiddenAndTheRecordingsFolderPlain) {
  EXPECT_EQ(player_.listFilePath(), "E:\\SYSTEM\\VIRELO.LST");
  EXPECT_EQ(player_.musicFolder(), kMusic);
  EXPECT_EQ(player_.recordingsFolder(), "E:\\REC\\");
  // The two system folders must be hidden and system, while the recordings folder stays without
  // either bit.
  EXPECT_TRUE(hiddenSystem("E:\\SYSTEM"));
  EXPECT_TRUE(hiddenSystem("E:\\SYSTEM\\MP3"));
  EXPECT_EQ(win::GetFileAttributesA("E:\\REC") & kHiddenSystem, 0u);
}

// Numbers go out as 1, 2, 3. The copy is stored as kMusic plus the number, but the record's path
// keeps the source name under the music folder. nameOffset is 14, the length of
// "E:\\SYSTEM\\MP3\\", where that name starts.
TEST_F(DiskPlayerTest, CopiesUnderTheSmallestFreeNumberAndReusesNumbers) {
  SongRecord* one = player_.addSong(source("one.mp3"), nullptr, true);
  SongRecord* two = player_.addSong(source("two.mp3"), nullptr, true);
  SongRecord* three = player_.addSong(source("three.mp3"), nullptr, true);
  ASSERT_TRUE(one && two && three);
  EXPECT_EQ(+one->fileNumber, 1);
  EXPECT_EQ(+three->fileNumber, 3);
  EXPECT_STREQ(two->path, "E:\\SYSTEM\\MP3\\two.mp3");
  EXPECT_EQ(two->nameOffset, kMusic.size());
  EXPECT_EQ(machine_.readFile(kMusic + "2"), "audio of two.mp3");
  EXPECT_TRUE(hiddenSystem(kMusic + "2"));

  // Until the list file stops naming it, a removed song keeps its file and
  // its number: a player pulled out before the save still has it whole.
  ASSERT_TRUE(player_.removeSong(two));
  EXPECT_EQ(machine_.readFile(kMusic + "2"), "audio of two.mp3");
  // The file of 2 still exists, so the next song gets 4 and not 2: a number is free only once its
  // file is gone.
  SongRecord* four = player_.addSong(source("four.mp3"), nullptr, true);
  EXPECT_EQ(+four->fileNumber, 4);
  ASSERT_TRUE(player_.save());
  // After save, the list file no longer names song two and its file is gone.
  EXPECT_FALSE(machine_.exists(kMusic + "2"));
  SongRecord* five = player_.addSong(source("five.mp3"), nullptr, true);
  // 2 is now the smallest free number, so five fills the gap. Six then takes 5 because 1, 3 and 4
  // are in use.
  EXPECT_EQ(+five->fileNumber, 2);
  EXPECT_EQ(machine_.readFile(kMusic + "2"), "audio of five.mp3");
  EXPECT_EQ(player_.addSong(source("six.mp3"), nullptr, true)->fileNumber, 5);
}

TEST_F(DiskPlayerTest, RefusesSongsWithANumberOrAlreadyOnThePlayer) {
  SongRecord numbered = source("n.mp3");
  numbered.fileNumber = 7;
  SongRecord onPlayer = Song("E:\\Music\\x.mp3");
  machine_.writeFile("E:\\Music\\x.mp3", "x");
  SongRecord onPlayerLowerCase = Song("e:\\Music\\x.mp3");
  SongRecord missing = Song("C:\\Music\\missing.mp3");
  // Refused are a record that already has a file number, a path already on drive E in either
  // letter case, and a source whose file doesn't exist.
  for (const SongRecord* refused : {&numbered, &onPlayer, &onPlayerLowerCase, &missing})
    EXPECT_EQ(player_.addSong(*refused, nullptr, true), nullptr) << refused->path;
  EXPECT_EQ(player_.songCount(), 0);
  EXPECT_TRUE(player_.chain(GroupKind::Title).empty());
  // Nothing was copied, so number 1 was never used.
  EXPECT_FALSE(machine_.exists(kMusic + "1"));
  // Not copying, a numbered song is taken as it is (the list file's way).
  EXPECT_NE(player_.addSong(numbered, nullptr, false), nullptr);
}

TEST_F(DiskPlayerTest, CopiesANonEmptyLyricFileWhenTheSettingIsOn) {
  // The lyric copy is named after the number plus .LRC and gets the hidden and system bits like
  // the song.
  player_.addSong(source("a.mp3", "T", "A", "B", 1, "[00:01]la"), nullptr, true);
  EXPECT_EQ(machine_.readFile(kMusic + "1.LRC"), "[00:01]la");
  EXPECT_TRUE(hiddenSystem(kMusic + "1.LRC"));
  // The lyric file exists but is empty, so no copy is made.
  player_.addSong(source("b.mp3", "T", "A", "B", 1, ""), nullptr, true);
  EXPECT_FALSE(machine_.exists(kMusic + "2.LRC"));
  // With autoLyrics off, even a non-empty lyric file stays behind.
  services_.autoLyrics = false;
  player_.addSong(source("c.mp3", "T", "A", "B", 1, "words"), nullptr, true);
  EXPECT_FALSE(machine_.exists(kMusic + "3.LRC"));
}

TEST_F(DiskPlayerTest, RemovingTheSongThatPlaysStopsPlaybackAndDeletesItsLyrics) {
  SongRecord* a = player_.addSong(source("a.mp3", "T", "A", "B", 1, "words"), nullptr, true);
  // The playing path is all lower case while the stored path isn't, so the match with the playing
  // song must ignore letter case.
  services_.nowPlaying = "e:\\system\\mp3\\1";
  ASSERT_TRUE(player_.removeSong(a));
  EXPECT_EQ(services_.stops, 1);
  // The song's file and its lyrics go only at save; the source on C: is untouched.
  ASSERT_TRUE(player_.save());
  EXPECT_FALSE(machine_.exists(kMusic + "1"));
  EXPECT_FALSE(machine_.exists(kMusic + "1.LRC"));
  EXPECT_TRUE(machine_.exists("C:\\Music\\a.mp3"));
}

TEST_F(DiskPlayerTest, TheListFileBringsBackSongsListsAndGroups) {
  SongRecord* a = player_.addSong(source("a.mp3", "Ta", "Ar", "Al", 17), nullptr, true);
  // "ar" differs from "Ar" only in letter case, so b joins a's artist group. Its empty album makes
  // a group named "" after "Al", and genre -1 is shown as NULL in the tree.
  SongRecord* b = player_.addSong(source("b.mp3", "Tb", "ar", "", -1), nullptr, true);
  SongRecord* c = player_.addSong(source("c.mp3", "Tc", "Other", "Al", 17), nullptr, true);
  // Road gets c and a through the group itself and b through addToList by name. Members keep the
  // order they were added in, so the reloaded list is c, a, b.
  SongGroup* road = player_.addList("Road");
  road->add(c);
  road->add(a);
  player_.addList("Empty");
  player_.addToList("Road", b);
  ASSERT_TRUE(player_.save());
  EXPECT_TRUE(hiddenSystem("E:\\SYSTEM\\VIRELO.LST"));

  RecordingTreeSink tree;
  // A second collection on the same drive, bound to a tree first so that its load reports the
  // items it creates.
  MusicCollection loaded(services_);
  loaded.bindTree(&tree);
  loaded.setup(CollectionKind::DiskPlayer, 'E');
  loaded.load("KL570");
  ASSERT_EQ(loaded.songCount(), 3);
  // Every reloaded record must match the saved one byte for byte, at the same position.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bytesOf(*loaded.songAt(i)), bytesOf(*player_.songAt(i))) << i;
  EXPECT_EQ(+loaded.songAt(2)->fileNumber, 3);
  EXPECT_EQ(namesOf(loaded.userLists()), (std::vector<std::string>{"Road", "Empty"}));
  EXPECT_EQ(loaded.userLists()[0]->members(),
            (std::vector<SongRecord*>{loaded.songAt(2), loaded.songAt(0), loaded.songAt(1)}));
  EXPECT_EQ(namesOf(loaded.chain(GroupKind::Artist)), (std::vector<std::string>{"Ar", "Other"}));
  EXPECT_EQ(namesOf(loaded.chain(GroupKind::Album)), (std::vector<std::string>{"Al", ""}));
  // Empty containers such as Recordings and the list Empty still get items. Groups without a name
  // are shown as NULL.
  EXPECT_EQ(tree.outline(),
            "+KL570\n"
            "  All songs\n"
            "    Title\n      Ta\n      Tb\n      Tc\n"
            "    Artist\n      Ar\n      Other\n"
            "    Album\n      Al\n      NULL\n"
            "    Genre\n      Rock\n      NULL\n"
            "  Recordings\n"
            "  Lists\n    Road\n    Empty\n");
  // The numbers in use come back too.
  EXPECT_EQ(loaded.addSong(source("d.mp3"), nullptr, true)->fileNumber, 4);
}

TEST_F(DiskPlayerTest, RemoveAllSongsDeletesFilesListsAndGroupsButKeepsRecordings) {
  RecordingTreeSink tree;
  player_.bindTree(&tree);
  player_.load("KL570");
  SongRecord* a = player_.addSong(source("a.mp3", "T", "A", "B", 1, "words"), nullptr, true);
  player_.addSong(source("b.mp3"), nullptr, true);
  player_.addList("L")->add(a);
  machine_.writeFile("E:\\REC\\v.rec", "voice");
  // Added through addRecording, so it counts under recordings() and not among the songs.
  player_.addRecording(Song("E:\\REC\\v.rec"));

  // Songs, their lyric files, lists and groups go, but the recording stays.
  ASSERT_TRUE(player_.removeAllSongs());
  ASSERT_TRUE(player_.save());
  EXPECT_EQ(player_.songCount(), 0);
  EXPECT_TRUE(player_.userLists().empty());
  EXPECT_TRUE(player_.chain(GroupKind::Genre).empty());
  EXPECT_FALSE(machine_.exists(kMusic + "1"));
  EXPECT_FALSE(machine_.exists(kMusic + "1.LRC"));
  EXPECT_FALSE(machine_.exists(kMusic + "2"));
  EXPECT_EQ(player_.recordings().size(), 1u);
  // The category items stay while all their groups are gone.
  EXPECT_EQ(tree.outline(), "+KL570\n  All songs\n    Title\n    Artist\n    Album\n    Genre\n  Recordings\n  Lists\n");
  // Every music file is gone, so numbering starts again at 1.
  EXPECT_EQ(player_.addSong(source("c.mp3"), nullptr, true)->fileNumber, 1);
}

// Of the files written, only voice1.MP3 is taken. notes.txt is not an mp3, empty.mp3 has no bytes,
// folder.mp3 is a folder, and inner.mp3 inside it is not collected, so this scan does not go into
// subfolders.
TEST_F(DiskPlayerTest, RecordingsComeFromTheRecordingsFolder) {
  std::string mp3 = recordtest::LameMp3("-b 128 --cbr");
  ASSERT_FALSE(mp3.empty());
  machine_.writeFile("E:\\REC\\voice1.MP3", mp3);
  machine_.writeFile("E:\\REC\\notes.txt", "x");
  machine_.writeFile("E:\\REC\\empty.mp3", "");
  machine_.writeFile("E:\\REC\\folder.mp3\\inner.mp3", mp3);
  machine_.writeFile("E:\\REC\\voice1.LRC", "words");
  player_.load("KL570");
  ASSERT_EQ(player_.recordings().size(), 1u);
  SongRecord* voice = player_.recordings().members()[0];
  EXPECT_STREQ(voice->path, "E:\\REC\\voice1.MP3");
  // The duration must exceed 1900 ms, so it is taken from the audio and not left at zero.
  EXPECT_GT(+voice->durationMs, 1900);

  // Both the name and the extension differ in letter case from the stored path, yet this still
  // counts as the song being played.
  services_.nowPlaying = "E:\\REC\\VOICE1.mp3";
  ASSERT_TRUE(player_.removeRecording(voice));
  EXPECT_EQ(services_.stops, 1);
  EXPECT_FALSE(machine_.exists("E:\\REC\\voice1.MP3"));
  EXPECT_FALSE(machine_.exists("E:\\REC\\voice1.LRC"));
  EXPECT_TRUE(player_.recordings().empty());
}

class FlashPlayerTest : public ::testing::Test {
 protected:
  // The flash fixture passes an upper-case letter, and it writes nothing under SYSTEM.
  void SetUp() override { player_.setup(CollectionKind::FlashPlayer, 'E'); }
  PlayerMachine machine_;
  TestServices services_;
  MusicCollection player_{services_};
};

// The copy goes to the drive root under the source's own name and overwrites the "old" file there.
// The lower-case .lrc source is copied as .LRC. nameOffset is 3, the length of "E:\\". No file
// number is given, and neither hidden nor system is set.
TEST_F(FlashPlayerTest, CopiesUnderItsOwnNameWithItsLyricsAndOverwrites) {
  machine_.writeFile("C:\\Music\\song.mp3", "new");
  machine_.writeFile("C:\\Music\\song.lrc", "words");
  machine_.writeFile("E:\\song.mp3", "old");
  SongRecord* song = player_.addSong(Song("C:\\Music\\song.mp3", "T"), nullptr, true);
  ASSERT_NE(song, nullptr);
  EXPECT_STREQ(song->path, "E:\\song.mp3");
  EXPECT_EQ(song->nameOffset, 3);
  EXPECT_EQ(+song->fileNumber, 0);
  EXPECT_EQ(machine_.readFile("E:\\song.mp3"), "new");
  EXPECT_EQ(machine_.readFile("E:\\song.LRC"), "words");
  EXPECT_EQ(win::GetFileAttributesA("E:\\song.mp3") & kHiddenSystem, 0u);
  // The copy's path is already on E, so adding it again is refused.
  EXPECT_EQ(player_.addSong(*song, nullptr, true), nullptr);  // already on the player

  // The playing path is upper case while the stored path is "E:\\song.mp3"; removal still stops
  // playback once and deletes the lyric copy too.
  services_.nowPlaying = "E:\\SONG.MP3";
  ASSERT_TRUE(player_.removeSong(song));
  EXPECT_EQ(services_.stops, 1);
  EXPECT_FALSE(machine_.exists("E:\\song.mp3"));
  EXPECT_FALSE(machine_.exists("E:\\song.LRC"));
}

TEST_F(FlashPlayerTest, RefusesListsAndWritesNoListFile) {
  // A flash player takes no user lists.
  EXPECT_EQ(player_.addList("Road"), nullptr);
  machine_.writeFile("C:\\Music\\a.mp3", "a");
  player_.addSong(Song("C:\\Music\\a.mp3"), nullptr, true);
  // save succeeds without writing a list file or creating the SYSTEM folder.
  EXPECT_TRUE(player_.save());
  EXPECT_FALSE(machine_.exists("E:\\VIRELO.LST"));
  EXPECT_FALSE(machine_.exists("E:\\SYSTEM"));
}

// Load searches subfolders as well (deep\\er) and takes .MP3 in any letter case. It skips the wav
// and the file that holds no audio. Both valid files carry the artist tag Maker, so they share one
// group.
TEST_F(FlashPlayerTest, LoadFindsTheMp3FilesOfTheWholeDrive) {
  std::string mp3 = recordtest::LameMp3("-b 128 --cbr --tt Tone --ta Maker");
  ASSERT_FALSE(mp3.empty());
  machine_.writeFile("E:\\a.mp3", mp3);
  machine_.writeFile("E:\\deep\\er\\b.MP3", mp3);
  machine_.writeFile("E:\\c.wav", "RIFF");
  machine_.writeFile("E:\\broken.mp3", "not audio");
  RecordingTreeSink tree;
  player_.bindTree(&tree);
  player_.load("Flash");
  ASSERT_EQ(player_.songCount(), 2);
  EXPECT_EQ(namesOf(player_.chain(GroupKind::Artist)), std::vector<std::string>{"Maker"});
  EXPECT_EQ(player_.chain(GroupKind::Artist)[0]->size(), 2u);
  // The root's only child is the all-songs item.
  EXPECT_EQ(tree.children(player_.rootItem()).size(), 1u);  // all songs only: no lists, no recordings
}

// An audio CD: set up with drive 0, the track record has fileNumber -1 and cdTrack 1. The tree has
// just the root, which maps to allSongs. No album group is made, although the track names "Disc",
// and lists are refused.
TEST(AudioCdCollection, TheRootAloneCarriesTheTracks) {
  PlayerMachine machine;
  TestServices services;
  RecordingTreeSink tree;
  MusicCollection cd(services);
  cd.bindTree(&tree);
  cd.setup(CollectionKind::AudioCd, 0);
  cd.load("Audio CD");
  SongRecord track = Song("Track 1", "", "", "Disc");
  track.fileNumber = -1;
  track.cdTrack = 1;
  cd.addCdTrack(track);
  EXPECT_EQ(tree.outline(), "+Audio CD\n");
  EXPECT_EQ(tree.group(cd.rootItem()), &cd.allSongs());
  EXPECT_EQ(cd.songCount(), 1);
  EXPECT_TRUE(cd.chain(GroupKind::Album).empty());
  EXPECT_EQ(cd.addList("x"), nullptr);
}

}  // namespace
}  // namespace virelo
