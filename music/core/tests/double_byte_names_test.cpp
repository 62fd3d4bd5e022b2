// Songs, folders and lists named with double-byte characters whose second
// byte is 0x5C, the backslash (禱 運 錦 in code page 936, 表 能 in 932),
// through a whole workflow: the folder walk, the record, the library and
// its lists, an M3U list out and in, downloads to both kinds of player
// with their lyric files, deleting and renaming. Every name keeps its bytes.
#include <gtest/gtest.h>

#include <atomic>

#include "music/core/file_utils.h"
#include "music/core/m3u.h"
#include "music/core/music_collection.h"
#include "music/core/music_collection_text.h"
#include "music/core/record_builder.h"
#include "music/core/tests/record_builder_files.h"
#include "music/core/tests/transfer_test_support.h"
#include "music/core/walk_folder.h"

namespace virelo {
namespace {

struct Names {
  win::UINT codePage;
  std::string folder, first, second, list, renamed;
};

class DoubleByteNames : public ::testing::TestWithParam<Names> {};

TEST_P(DoubleByteNames, KeepTheirBytesThroughEveryCommand) {
  const Names& n = GetParam();
  collectiontest::PlayerMachine machine(collectiontest::PlayerMachineSpec(n.codePage));
  transfertest::TransferServices services;
  const std::string tone = recordtest::LameMp3("-b 128 --cbr -t");
  const std::string folder = "C:\\" + n.folder + "\\";
  const std::string first = folder + n.first + ".mp3", second = folder + n.second + ".mp3";
  machine.writeFile(first, tone);
  machine.writeFile(second, tone + std::string(417, '\0'));  // another length: another song
  machine.writeFile(folder + n.first + ".LRC", "[00:00.00]first");

  // The walk and the records.
  const std::vector<std::string> mp3{".mp3"};
  std::atomic<bool> cancel{false};
  WalkResult walk = WalkFolder(folder, &mp3, cancel, nullptr);
  ASSERT_EQ(walk.paths.size(), 2u);
  SongRecord a{}, b{};
  ASSERT_TRUE(BuildSongRecord(first, a));
  ASSERT_TRUE(BuildSongRecord(second, b));
  EXPECT_EQ(fileNamePartOf(a), n.first + ".mp3");
  EXPECT_EQ(a.hasLyrics, 1);
  EXPECT_EQ(lyricPathOf(first), folder + n.first + ".LRC");

  // The library and a list, saved and loaded again.
  {
    MusicCollection pc(services);
    pc.setup(CollectionKind::PcLibrary, 'C');
    SongRecord* song = pc.addSong(a, nullptr, false);
    pc.addSong(b, nullptr, false);
    ASSERT_TRUE(pc.isValidListName(n.list));
    pc.addList(n.list)->add(song);
    ASSERT_TRUE(pc.save());
  }
  MusicCollection pc(services);
  pc.setup(CollectionKind::PcLibrary, 'C');
  pc.load("PC");
  ASSERT_EQ(pc.songCount(), 2);
  SongGroup* list = pc.findList(n.list);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);

  // An M3U list of that name, out and in.
  const std::string m3u = folder + n.list + ".m3u";
  ASSERT_TRUE(writeM3u(*list, m3u));
  std::vector<std::string> paths;
  ASSERT_TRUE(readM3u(m3u, paths));
  EXPECT_EQ(paths, std::vector<std::string>{first});

  // A disk player: numbered files, the lyric file beside the first.
  transfertest::TransferRig rig(services);
  TransferBatch batch;
  batch.addSong(*pc.songAt(0));
  batch.addSong(*pc.songAt(1));
  MusicCollection disk(services);
  disk.setup(CollectionKind::DiskPlayer, 'E');
  EXPECT_EQ(RunCopyTransfer(batch, disk, nullptr, rig.env).added, 2);
  EXPECT_EQ(machine.readFile("E:\\SYSTEM\\MP3\\1"), tone);
  EXPECT_EQ(machine.readFile("E:\\SYSTEM\\MP3\\1.LRC"), "[00:00.00]first");
  EXPECT_EQ(pathOf(*disk.songAt(1)), "E:\\SYSTEM\\MP3\\" + n.second + ".mp3");
  EXPECT_EQ(disk.songAt(1)->nameOffset, 14);
  ASSERT_TRUE(disk.save());
  disk.removeAllSongs();
  deleteFilesIn("E:\\SYSTEM\\MP3\\");

  // A flash player: each song under its own name.
  MusicCollection flash(services);
  flash.setup(CollectionKind::FlashPlayer, 'E');
  EXPECT_EQ(RunCopyTransfer(batch, flash, nullptr, rig.env).added, 2);
  EXPECT_EQ(machine.readFile("E:\\" + n.first + ".mp3"), tone);
  EXPECT_EQ(machine.readFile("E:\\" + n.second + ".mp3").size(), tone.size() + 417);
  EXPECT_EQ(machine.readFile("E:\\" + n.first + ".LRC"), "[00:00.00]first");
  EXPECT_TRUE(rig.askedTexts().empty());
  MusicCollection scanned(services);
  scanned.setup(CollectionKind::FlashPlayer, 'E');
  scanned.load("Player");
  EXPECT_EQ(scanned.songCount(), 2);
  ASSERT_TRUE(flash.removeSong(flash.songAt(0)));
  EXPECT_FALSE(machine.exists("E:\\" + n.first + ".mp3"));
  EXPECT_FALSE(machine.exists("E:\\" + n.first + ".LRC"));
  EXPECT_TRUE(machine.exists("E:\\" + n.second + ".mp3"));

  // Renaming on the PC.
  ASSERT_TRUE(renameFile(second, folder + n.renamed + ".mp3", services));
  EXPECT_EQ(machine.readFile(folder + n.renamed + ".mp3").size(), tone.size() + 417);
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, DoubleByteNames,
    ::testing::Values(Names{936, "\xDF\x5C\xB6\xAF", "\xE5\x5C", "\xB6\x5C\xB8\xE6", "\xE5\x5C\xDF\x5C", "\xB6\x5C"},
                      Names{932, "\x95\x5C\x8E\xA6", "\x94\x5C", "\x95\x5C\x95\x5C", "\x94\x5C\x97\xCD", "\x8C\x5C"}),
    [](const ::testing::TestParamInfo<Names>& info) { return "CodePage" + std::to_string(info.param.codePage); });

}  // namespace
}  // namespace virelo
