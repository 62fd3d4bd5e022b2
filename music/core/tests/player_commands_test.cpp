/*
 * Tests the player commands, which move songs between a PC library collection and a player
 * collection through a PlayerCommandContext. The context holds both collections, whether a player
 * is present, the transfer environment of a TransferRig (with its progress dialog, logged setup
 * and scripted answers) and a LibraryViews whose refreshes CountingViews counts. Each command
 * returns a PlayerCommandResult; tests check its ran, saved, runs and transfer.added values, the
 * files on drive E, the player's list file and the questions asked. The disk player is the default
 * kind, and FlashPlayerCommandsTest switches to the flash kind through the virtual playerKind.
 */
#include "music/core/player_commands.h"

#include <gtest/gtest.h>

#include "music/core/tests/transfer_test_support.h"

namespace virelo {
namespace {

using collectiontest::PlayerMachine;
using transfertest::ListFileOf;
using transfertest::Song;
using transfertest::TransferRig;
using transfertest::TransferServices;

const std::string kMusic = "E:\\SYSTEM\\MP3\\";
const std::string kPlayerList = "E:\\SYSTEM\\VIRELO.LST";

struct CountingViews : LibraryViews {
  void refreshViews() override { ++refreshes; }
  int refreshes = 0;
};

// Keeps member order, so each comparison checks order as well as paths.
std::vector<std::string> pathsOf(const SongGroup& group) {
  std::vector<std::string> paths;
  for (const SongRecord* r : group.members()) paths.emplace_back(r->path);
  return paths;
}

class PlayerCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_.setup(CollectionKind::PcLibrary, 0);
    player_.setup(playerKind(), 'E');
  }
  // Virtual so a derived fixture can pick another player kind. SetUp calls it after construction,
  // when the override takes effect.
  virtual CollectionKind playerKind() const { return CollectionKind::DiskPlayer; }

  // A song of the PC library with a file of its own (bytes 0: an empty file).
  SongRecord* pcSong(const std::string& name, std::size_t bytes = 50, int durationMs = 1000) {
    std::string path = "C:\\Music\\" + name;
    machine_.writeFile(path, std::string(bytes, 'p'));
    // The record's size matches the bytes written, so the file and the record agree.
    return pc_.addSong(Song(path, "T", "A", "B", 1, durationMs, static_cast<int>(bytes)), nullptr, false);
  }

  PlayerMachine machine_;
  TransferServices services_;
  MusicCollection pc_{services_};
  MusicCollection player_{services_};
  TransferRig rig_{services_};
  CountingViews views_;
  // Declared last, so every member it refers to is already constructed.
  PlayerCommandContext ctx_{pc_, player_, true, rig_.env, &views_, {}};
};

TEST_F(PlayerCommandsTest, DownloadAllTakesTheSongsWhoseFilesExist) {
  pcSong("a.mp3");
  pcSong("empty.mp3", 0);
  // No file behind this one; like the empty file, it is left out of the download.
  pc_.addSong(Song("C:\\Music\\gone.mp3"), nullptr, false);
  pcSong("b.mp3");

  PlayerCommandResult r = DownloadAllMusicToPlayer(ctx_);
  EXPECT_TRUE(r.ran && r.saved);
  EXPECT_EQ(r.transfer.added, 2);
  EXPECT_EQ(pathsOf(player_.allSongs()),
            (std::vector<std::string>{"E:\\SYSTEM\\MP3\\a.mp3", "E:\\SYSTEM\\MP3\\b.mp3"}));
  EXPECT_EQ(ListFileOf(kPlayerList).songs.size(), 2u);
  // One refresh for the whole command, not one for each song.
  EXPECT_EQ(views_.refreshes, 1);
}

TEST_F(PlayerCommandsTest, NothingHappensWithoutAPlayer) {
  pcSong("a.mp3");
  ctx_.playerPresent = false;
  EXPECT_FALSE(DownloadAllMusicToPlayer(ctx_).ran);
  EXPECT_FALSE(ClearAllMusicAndLists(ctx_).ran);
  // No dialog is shown and no question is asked.
  EXPECT_EQ(rig_.dialog().runs(), 0);
  EXPECT_TRUE(rig_.askedTexts().empty());
  EXPECT_FALSE(machine_.exists(kPlayerList));
}

// Three lists, three dialogs one after the other, and the player's list
// file written once, after the last.
TEST_F(PlayerCommandsTest, DownloadAllListsRunsOncePerListAndSavesAtTheEnd) {
  SongRecord* a = pcSong("a.mp3");
  SongRecord* b = pcSong("b.mp3");
  SongRecord* c = pcSong("c.mp3");
  pc_.addList("One")->add(b);
  pc_.addList("Two")->add(a);
  pc_.findList("Two")->add(c);
  pc_.addList("Three")->add(b);
  // The player already has this list in another letter case. Two's songs go into it, and it keeps
  // its own name and first place.
  player_.addList("two");  // the player's list of that name, in another letter case
  bool listFileBeforeTheEnd = false;
  // Called at each dialog step; it notes whether the player's list file existed at any point
  // before the end.
  rig_.log.hook = [&](const TransferDialogState&, HeadlessProgressDialog&) {
    listFileBeforeTheEnd = listFileBeforeTheEnd || machine_.exists(kPlayerList);
  };

  PlayerCommandResult r = DownloadAllListsToPlayer(ctx_);
  EXPECT_EQ(r.runs, 3);
  EXPECT_EQ(rig_.dialog().runs(), 3);
  EXPECT_FALSE(listFileBeforeTheEnd);
  EXPECT_EQ(views_.refreshes, 1);
  // b is asked about when the third list brings it again; No keeps it once.
  EXPECT_EQ(rig_.askedTexts(), std::vector<std::string>{"Replace b.mp3?"});

  ListFileContents lst = ListFileOf(kPlayerList);
  ASSERT_EQ(lst.userLists.size(), 3u);
  EXPECT_EQ(lst.userLists[0].name, "two");
  // Lists run in the PC's order, so b, from One, is copied first and gets index 0, followed by a
  // and c at 1 and 2.
  EXPECT_EQ(lst.userLists[0].members, (std::vector<std::uint16_t>{1, 2}));
  EXPECT_EQ(lst.userLists[1].name, "One");
  EXPECT_EQ(lst.userLists[1].members, std::vector<std::uint16_t>{0});
  EXPECT_EQ(lst.userLists[2].name, "Three");
  EXPECT_TRUE(lst.userLists[2].members.empty());
}

TEST_F(PlayerCommandsTest, DownloadNodeLeavesOutWhatThePlayerHasWithoutAsking) {
  pcSong("a.mp3");
  pcSong("b.mp3");
  machine_.writeFile("C:\\Else\\b.mp3", "other");
  // The player already holds a b.mp3 from another folder, so the download skips b without a
  // question. The dialog's range counts only the one song left to copy.
  player_.addSong(Song("C:\\Else\\b.mp3", "", "", "", 1, 1000, 5), nullptr, true);
  PlayerCommandResult r = DownloadNodeMusicToPlayer(ctx_, pc_.allSongs());
  EXPECT_EQ(r.transfer.added, 1);
  EXPECT_TRUE(rig_.askedTexts().empty());
  EXPECT_EQ(rig_.log.setup.rangeMax, 1);
}

TEST_F(PlayerCommandsTest, ADropOnAPlayerListPutsTheSongsInIt) {
  SongRecord* a = pcSong("a.mp3");
  SongRecord* b = pcSong("b.mp3");
  SongGroup* list = player_.addList("Car");
  // Songs are copied and listed in the order given, b before a, which the list file's indexes 0
  // and 1 show.
  DropSongsOnPlayerList(ctx_, {b, a}, *list);
  EXPECT_EQ(pathsOf(*list), (std::vector<std::string>{"E:\\SYSTEM\\MP3\\b.mp3", "E:\\SYSTEM\\MP3\\a.mp3"}));
  EXPECT_EQ(ListFileOf(kPlayerList).userLists.at(0).members, (std::vector<std::uint16_t>{0, 1}));
}

TEST_F(PlayerCommandsTest, AddFilesPicksThroughTheFileDialogAndRemembersTheFolder) {
  class Picker : public win::ScriptedInteraction {
   public:
    // Records each request before the scripted answer is given.
    std::vector<std::string> pickFiles(const win::FilePickRequest& request) override {
      requests.push_back(request);
      return ScriptedInteraction::pickFiles(request);
    }
    std::vector<win::FilePickRequest> requests;
  };
  auto picker = std::make_shared<Picker>();
  win::SetInteraction(picker);
  // Builds the record of each picked file, with its size taken from the file.
  struct Frame : RecordBuildRequests {
    bool onBuildSongRecord(const std::string& path, SongRecord& record) override {
      record = Song(path, "T", "A", "B", 1, 1000, static_cast<int>(fileSizeOf(path)));
      return true;
    }
  } frame;
  TransferRig rig(services_, &frame);
  // Installed again once the rig is built, so the picker is the interaction in use.
  win::SetInteraction(picker);
  PlayerCommandContext ctx{pc_, player_, true, rig.env, &views_, {}};
  machine_.writeFile("C:\\In\\x.mp3", "xx");
  machine_.writeFile("C:\\In\\y.mp3", "yy");
  // Two selections queued, one for each call. The second is 500 paths of 40 characters each, 20000
  // in all.
  picker->queueFiles({"C:\\In\\x.mp3", "C:\\In\\y.mp3"});
  // A selection the 12000-byte buffer cannot hold comes back as nothing.
  picker->queueFiles(std::vector<std::string>(500, "C:\\In\\" + std::string(30, 'n') + ".mp3"));

  SongGroup* list = player_.addList("New");
  PlayerCommandResult r = AddMusicFilesToPlayer(ctx, list);
  EXPECT_EQ(r.transfer.added, 2);
  EXPECT_EQ(list->size(), 2u);
  // x took number 1 and y took 2.
  EXPECT_EQ(machine_.readFile(kMusic + "2"), "yy");
  // The second pick comes back empty, so the command does not run.
  EXPECT_FALSE(AddMusicFilesToPlayer(ctx, nullptr).ran);
  ASSERT_EQ(picker->requests.size(), 2u);
  EXPECT_EQ(picker->requests[0].filter, "Audio Files(*.mp3 *.wma)|*.mp3; *.wma;|All Files (*.*)|*.*||");
  EXPECT_TRUE(picker->requests[0].multiple);
  // The second request starts in the folder of the first pick.
  EXPECT_EQ(picker->requests[1].initialFolder, "C:\\In\\");
}

TEST_F(PlayerCommandsTest, ClearAllAsksAndEmptiesTheMusicFolder) {
  pcSong("a.mp3");
  pcSong("b.mp3");
  DownloadAllMusicToPlayer(ctx_);
  player_.addList("L")->add(player_.songAt(0));
  // A file the list file doesn't name; clearing must remove it too, so the whole music folder is
  // emptied.
  machine_.writeFile(kMusic + "99", "left over");

  rig_.interaction->queueAnswer(win::IDNO);
  // Answering No changes nothing.
  EXPECT_FALSE(ClearAllMusicAndLists(ctx_).ran);
  EXPECT_EQ(player_.songCount(), 2);

  rig_.interaction->queueAnswer(win::IDYES);
  EXPECT_TRUE(ClearAllMusicAndLists(ctx_).ran);
  EXPECT_EQ(rig_.askedTexts(), (std::vector<std::string>{"Clear the player?", "Clear the player?"}));
  EXPECT_EQ(rig_.interaction->asked()[1].type, win::MB_YESNO | win::MB_ICONQUESTION);
  EXPECT_EQ(player_.songCount(), 0);
  EXPECT_FALSE(machine_.exists(kMusic + "1"));
  EXPECT_FALSE(machine_.exists(kMusic + "99"));
  ListFileContents lst = ListFileOf(kPlayerList);
  EXPECT_TRUE(lst.songs.empty());
  EXPECT_TRUE(lst.userLists.empty());
}

TEST_F(PlayerCommandsTest, DeletingFromAUserListKeepsTheSongsWhileOtherGroupsDeleteThem) {
  pcSong("a.mp3");
  pcSong("b.mp3");
  pcSong("c.mp3");
  DownloadAllMusicToPlayer(ctx_);
  SongGroup* list = player_.addList("L");
  for (SongRecord* r : player_.allSongs().members()) list->add(r);
  SongRecord* a = player_.songAt(0);
  SongRecord* b = player_.songAt(1);
  // Every question from here on is answered Yes.
  rig_.interaction->setStandingAnswer(win::IDYES);

  // From a user list the song leaves only the list; the player keeps it.
  DeleteSelectedMusic(ctx_, *list, {a});
  EXPECT_EQ(player_.songCount(), 3);
  EXPECT_EQ(list->size(), 2u);
  // b is selected twice but deleted once: the count drops by exactly one and its file, number 2,
  // is gone.
  DeleteSelectedMusic(ctx_, player_.allSongs(), {b, b});
  EXPECT_EQ(player_.songCount(), 2);
  EXPECT_FALSE(machine_.exists(kMusic + "2"));
  // Deleting a list's songs removes them from the player. L holds only c by now, which leaves a.
  DeleteNodeMusic(ctx_, *list, "L");
  EXPECT_EQ(player_.songCount(), 1);
  EXPECT_EQ(rig_.askedTexts(), (std::vector<std::string>{"Delete the selected songs?", "Delete the selected songs?",
                                                         "Delete the songs of L?"}));
  EXPECT_EQ(rig_.interaction->asked()[2].caption, "Virelo");
  EXPECT_EQ(rig_.interaction->asked()[2].type, win::MB_YESNO | win::MB_ICONWARNING);
  ListFileContents lst = ListFileOf(kPlayerList);
  ASSERT_EQ(lst.songs.size(), 1u);
  EXPECT_STREQ(lst.songs[0].path, "E:\\SYSTEM\\MP3\\a.mp3");
}

TEST_F(PlayerCommandsTest, RecordingsGoToTheChosenFolderAndAreClearedWithoutAQuestion) {
  machine_.writeFile("E:\\REC\\V1.REC", "one");
  machine_.writeFile("E:\\REC\\V1.LRC", "lyrics");
  player_.addRecording(Song("E:\\REC\\V1.REC"));
  rig_.interaction->queueFolder("C:\\Voice");
  // The file x makes C:\\Voice exist before the upload.
  machine_.writeFile("C:\\Voice\\x", "");
  UploadAllRecordings(ctx_);
  EXPECT_EQ(machine_.readFile("C:\\Voice\\V1.REC"), "one");

  // Recordings are cleared without a question, and each one's .LRC goes with it.
  ClearRecordings(ctx_);
  EXPECT_TRUE(player_.recordings().empty());
  EXPECT_FALSE(machine_.exists("E:\\REC\\V1.REC"));
  EXPECT_FALSE(machine_.exists("E:\\REC\\V1.LRC"));
  EXPECT_TRUE(rig_.askedTexts().empty());
}

class FlashPlayerCommandsTest : public PlayerCommandsTest {
 protected:
  CollectionKind playerKind() const override { return CollectionKind::FlashPlayer; }
};

// The variable named list holds the song b, which the PC list L contains.
TEST_F(FlashPlayerCommandsTest, SongsLieInTheRootUnderTheirNamesAndNoListFileIsWritten) {
  pcSong("a.mp3");
  machine_.writeFile("C:\\Music\\a.LRC", "[00:01.00]a");
  SongRecord* list = pcSong("b.mp3");
  pc_.addList("L")->add(list);
  PlayerCommandResult r = DownloadAllMusicToPlayer(ctx_);
  DownloadListToPlayer(ctx_, *pc_.findList("L"));
  EXPECT_TRUE(r.saved);
  // The copy lies in the root under its own name, with its lyrics beside it and neither hidden nor
  // system set.
  EXPECT_EQ(machine_.readFile("E:\\a.mp3"), std::string(50, 'p'));
  EXPECT_EQ(machine_.readFile("E:\\a.LRC"), "[00:01.00]a");
  EXPECT_EQ(win::GetFileAttributesA("E:\\a.mp3") & (win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM), 0u);
  EXPECT_FALSE(machine_.exists("E:\\SYSTEM"));
  EXPECT_FALSE(machine_.exists(kPlayerList));
  // Downloading a list leaves the flash player without any user list and without a list file.
  EXPECT_TRUE(player_.userLists().empty());
}

}  // namespace
}  // namespace virelo
