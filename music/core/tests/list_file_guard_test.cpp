// What keeps a list file and the songs it names safe: one writer at a
// time, a damaged file kept before it is replaced, and a disk player that
// takes back what an interrupted download left behind.
#include <gtest/gtest.h>

#include "music/core/list_file.h"
#include "music/core/music_collection.h"
#include "music/core/record_builder.h"
#include "music/core/tests/music_collection_test_support.h"
#include "music/core/tests/record_builder_files.h"
#include "music/core/tests/transfer_test_support.h"
#include "platform/devices/player/player_setup.h"
#include "platform/devices/player/virtual_player.h"
#include "music/core/writer_lock.h"
#include "platform/win/files.h"

namespace virelo {
namespace {

using collectiontest::kPcListFile;
using collectiontest::PlayerMachine;
using collectiontest::Song;
using collectiontest::TestServices;

constexpr win::DWORD kHiddenSystem = win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM;
const std::string kMusic = "E:\\SYSTEM\\MP3\\";
const std::string kPlayerList = "E:\\SYSTEM\\VIRELO.LST";

class ListFileGuardTest : public ::testing::Test {
 protected:
  // A PC library with songs a and b (their files exist) and list "one".
  void writeLibrary() {
    machine_.writeFile("C:\\Music\\a.mp3", "a");
    machine_.writeFile("C:\\Music\\b.mp3", "b");
    MusicCollection pc(services_);
    pc.setup(CollectionKind::PcLibrary, 'C');
    SongRecord* a = pc.addSong(Song("C:\\Music\\a.mp3", "A"), nullptr, false);
    pc.addSong(Song("C:\\Music\\b.mp3", "B"), nullptr, false);
    pc.addList("one")->add(a);
    ASSERT_TRUE(pc.save());
  }

  PlayerMachine machine_;
  TestServices services_;
};

TEST_F(ListFileGuardTest, ASecondWriterWaitsThenGivesUpAndCannotSave) {
  writeLibrary();
  MusicCollection first(services_);
  first.holdListFileWhileLoaded();
  first.setup(CollectionKind::PcLibrary, 'C');
  first.load("PC");
  ASSERT_FALSE(first.listFileBusy());

  MusicCollection second(services_);
  second.holdListFileWhileLoaded(0);
  second.setup(CollectionKind::PcLibrary, 'C');
  second.load("PC");
  EXPECT_TRUE(second.listFileBusy());
  EXPECT_EQ(second.songCount(), 0);
  std::string before = machine_.readFile(kPcListFile);
  EXPECT_FALSE(second.save());
  EXPECT_EQ(machine_.readFile(kPcListFile), before);

  // A collection that does not ask for the lock (the windows) still reads.
  MusicCollection reader(services_);
  reader.setup(CollectionKind::PcLibrary, 'C');
  reader.load("PC");
  EXPECT_EQ(reader.songCount(), 2);

  // Once the first lets go (set up again), the second gets it.
  first.addSong(Song("C:\\Music\\b.mp3", "B again", "", "", -1, 2000), nullptr, false);
  ASSERT_TRUE(first.save());
  first.setup(CollectionKind::PcLibrary, 'C');
  second.load("PC");
  EXPECT_FALSE(second.listFileBusy());
  EXPECT_EQ(second.songCount(), 3);
  EXPECT_TRUE(second.save());
}

// Nothing of a list file that could not be read whole is lost unseen: the
// save that replaces it keeps it as VIRELO.LST.BAD first (the newest), and
// phantom songs are never made of group bytes.
TEST_F(ListFileGuardTest, ADamagedListFileIsKeptBeforeItIsReplaced) {
  writeLibrary();
  std::string good = machine_.readFile(kPcListFile);
  struct Case {
    const char* name;
    std::size_t at;
    std::string bytes;
    int songsRead;
  } cases[] = {
      {"wrong magic", 0, "LIXT", 0},
      {"count beyond the records", 74, std::string("\xFF\x7F", 2), 2},
      {"negative count", 74, std::string("\xFF\xFF", 2), 2},
      {"member out of range", static_cast<std::size_t>(116 + 2 * 386 + 68), std::string("\x09\x00", 2), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = good;
    damaged.replace(c.at, c.bytes.size(), c.bytes);
    machine_.writeFile(kPcListFile, damaged);
    win::DeleteFileA(listFileBadCopyPath(kPcListFile).c_str());

    MusicCollection pc(services_);
    pc.setup(CollectionKind::PcLibrary, 'C');
    pc.load("PC");
    EXPECT_EQ(pc.listFileRead(), ListFileRead::Damaged);
    EXPECT_EQ(pc.songCount(), c.songsRead);
    machine_.writeFile("C:\\Music\\c.mp3", "c");
    pc.addSong(Song("C:\\Music\\c.mp3", "C"), nullptr, false);
    ASSERT_TRUE(pc.save());
    EXPECT_EQ(pc.keptDamagedCopy(), listFileBadCopyPath(kPcListFile));
    EXPECT_EQ(machine_.readFile(listFileBadCopyPath(kPcListFile)), damaged);
    ListFileContents saved;
    EXPECT_EQ(readListFile(kPcListFile, saved), ListFileRead::Whole);
    EXPECT_EQ(saved.songs.size(), static_cast<std::size_t>(c.songsRead + 1));

    // The next save replaces a whole file: nothing more is kept.
    machine_.writeFile(listFileBadCopyPath(kPcListFile), "older");
    ASSERT_TRUE(pc.save());
    EXPECT_EQ(machine_.readFile(listFileBadCopyPath(kPcListFile)), "older");
  }
}

// A save that dies between its write and its rename leaves a temporary
// file and, on a disk player, a list file without its hidden and system
// bits; the next writer cleans both up.
TEST_F(ListFileGuardTest, AWriterCleansUpAfterAnInterruptedSave) {
  MusicCollection player(services_);
  player.setup(CollectionKind::DiskPlayer, 'E');
  SongRecord song = Song("E:\\SYSTEM\\MP3\\a.mp3", "A");
  song.fileNumber = 1;
  player.addSong(song, nullptr, false);
  ASSERT_TRUE(player.save());
  win::SetFileAttributesA(kPlayerList.c_str(), win::FILE_ATTRIBUTE_NORMAL);
  machine_.writeFile(listFileTempPrefix(kPlayerList) + "4242", "half a list");
  machine_.writeFile(listFileTempPrefix(kPlayerList), "an old program's");

  MusicCollection next(services_);
  next.holdListFileWhileLoaded();
  next.setup(CollectionKind::DiskPlayer, 'E');
  next.load("Player");
  EXPECT_EQ(next.songCount(), 1);
  EXPECT_EQ(win::GetFileAttributesA(kPlayerList.c_str()) & kHiddenSystem, kHiddenSystem);
  EXPECT_FALSE(machine_.exists(listFileTempPrefix(kPlayerList) + "4242"));
  EXPECT_FALSE(machine_.exists(listFileTempPrefix(kPlayerList)));
}

// Song files that reached the player before its list file was written are
// taken back under their numbers, with their tags, and saved at once; a
// file that is no song keeps its number, and no song shows the lyrics of
// the song that had its number before.
TEST_F(ListFileGuardTest, ADiskPlayerTakesBackTheSongsAnInterruptedDownloadLeft) {
  const std::string tone = recordtest::LameMp3("-b 128 --cbr -t");
  MusicCollection player(services_);
  player.setup(CollectionKind::DiskPlayer, 'E');
  SongRecord listed = Song("E:\\SYSTEM\\MP3\\listed.mp3", "Listed");
  listed.fileNumber = 1;
  player.addSong(listed, nullptr, false);
  ASSERT_TRUE(player.save());
  machine_.writeFile(kMusic + "1", tone);
  machine_.writeFile(kMusic + "2", recordtest::Id3v2Tag({{"TIT2", "Left behind"}, {"TPE1", "Someone"}}) + tone);
  machine_.writeFile(kMusic + "2.LRC", "[00:00.00]two");
  machine_.writeFile(kMusic + "3", "not a song");
  machine_.writeFile(kMusic + "4.LRC", "[00:00.00]lyrics of a song that is gone");
  machine_.writeFile(kMusic + "05", tone);  // not a number the player hands out

  MusicCollection again(services_);
  again.setup(CollectionKind::DiskPlayer, 'E');
  again.load("Player");
  EXPECT_EQ(again.recoveredSongs(), 1);
  ASSERT_EQ(again.songCount(), 2);
  const SongRecord& back = *again.songAt(1);
  EXPECT_STREQ(back.path, "E:\\SYSTEM\\MP3\\2.mp3");
  EXPECT_EQ(back.nameOffset, kMusic.size());
  EXPECT_EQ(+back.fileNumber, 2);
  EXPECT_STREQ(back.title, "Left behind");
  EXPECT_EQ(+back.bitRate, 128000);
  EXPECT_EQ(back.hasLyrics, 1);
  ListFileContents saved;
  ASSERT_EQ(readListFile(kPlayerList, saved), ListFileRead::Whole);
  EXPECT_EQ(saved.songs.size(), 2u);

  // The next two songs skip number 3 (a file is there) and take 4 and 5;
  // song 4 has no lyrics and must not show the old 4.LRC.
  services_.autoLyrics = true;
  machine_.writeFile("C:\\Music\\new.mp3", "new");
  machine_.writeFile("C:\\Music\\other.mp3", "other");
  SongRecord* added = again.addSong(Song("C:\\Music\\new.mp3", "New"), nullptr, true);
  ASSERT_TRUE(added);
  EXPECT_EQ(+added->fileNumber, 4);
  EXPECT_EQ(machine_.readFile(kMusic + "3"), "not a song");
  EXPECT_FALSE(machine_.exists(kMusic + "4.LRC"));
  EXPECT_EQ(+again.addSong(Song("C:\\Music\\other.mp3", "Other"), nullptr, true)->fileNumber, 5);
}

// A download that ends before its list file is written, because the
// program is killed (here: it never saves) or the player is pulled out
// after k songs: the next load lists every song that reached the player,
// and each lyric file belongs to the song of its number.
TEST(InterruptedDownload, EverySongThatReachedThePlayerIsListedWithItsOwnLyrics) {
  const std::string tone = recordtest::LameMp3("-b 128 --cbr -t");
  for (bool unplug : {false, true}) {
    for (int k = 1; k <= 3; ++k) {
      SCOPED_TRACE((unplug ? "unplugged after " : "killed after ") + std::to_string(k));
      sim::MachineSpec spec = collectiontest::PlayerMachineSpec();
      spec.drives.pop_back();
      PlayerMachine machine(spec);
      std::optional<std::string> folder = devices::AddVirtualPlayer(devices::PlayerOptions{});
      ASSERT_TRUE(folder);
      devices::PlayerDescription d;
      ASSERT_TRUE(devices::ReadPlayerDescription(*folder, d));
      const std::string music = std::string(1, d.letter) + ":\\SYSTEM\\MP3\\";
      transfertest::TransferServices services;
      transfertest::TransferRig rig(services);

      // An earlier download left song 1 and the lyrics of a song since deleted as 2.LRC.
      MusicCollection player(services);
      player.setup(CollectionKind::DiskPlayer, d.letter);
      TransferBatch batch;
      for (int i = 0; i < 6; ++i) {
        std::string title = "song " + std::to_string(i);
        std::string path = "C:\\Music\\" + title + ".mp3";
        machine.writeFile(path, recordtest::Id3v2Tag({{"TIT2", title}}) + tone);
        if (i % 2 == 0) machine.writeFile("C:\\Music\\" + title + ".LRC", "[00:00.00]" + title);
        SongRecord record;
        ASSERT_TRUE(BuildSongRecord(path, record));
        if (i == 0) {
          ASSERT_TRUE(player.addSong(record, nullptr, true));
          ASSERT_TRUE(player.save());
          machine.writeFile(music + "2.LRC", "[00:00.00]a song since deleted");
          player.load("Player");  // a later session
        } else {
          batch.addSong(record);
        }
      }
      rig.log.hook = [&](const TransferDialogState& s, HeadlessProgressDialog& dialog) {
        if (s.position != k) return;
        if (unplug)
          devices::VirtualPlayer::At(*folder)->update([](devices::PlayerDescription& p) { p.vanished = true; });
        else
          dialog.pressCancel();
      };
      RunCopyTransfer(batch, player, nullptr, rig.env);
      if (unplug) {
        EXPECT_FALSE(player.save());
        ASSERT_TRUE(devices::VirtualPlayer::At(*folder)->update([](devices::PlayerDescription& p) { p.vanished = false; }));
      }

      MusicCollection after(services);
      after.setup(CollectionKind::DiskPlayer, d.letter);
      after.load("Player");
      ASSERT_EQ(after.songCount(), 1 + k);
      for (int n = 1; n <= 1 + k; ++n) {
        const SongRecord& song = *after.songAt(n - 1);
        EXPECT_EQ(+song.fileNumber, n);
        std::string lyrics = music + std::to_string(n) + ".LRC";
        if (machine.exists(lyrics)) {
          EXPECT_EQ(machine.readFile(lyrics), "[00:00.00]" + std::string(song.title)) << n;
        }
      }
    }
  }
}

}  // namespace
}  // namespace virelo
