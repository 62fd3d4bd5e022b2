/*
 * Drives the copy, add-files and upload workers through a rig made of a headless user-interface
 * thread and dialog, on a simulated machine whose E: drive is the player. The tests check the
 * files, attributes and list files left behind, the questions asked, and the dialog's changes.
 * Each fixture builds the machine first and then, in SetUp, a disk player collection on E:. Songs
 * come from pcSong, which writes a C:\Music file that starts with the song's own name, so a copy
 * can be recognised by its first bytes. TransferRoomTest shrinks E: to reach the free-space ends,
 * the FreeSpaceRule tests check CheckFreeSpace directly and against a large list file, and the
 * last test unplugs a virtual player in the middle of a batch.
 */
#include "music/core/transfer_workers.h"

#include <gtest/gtest.h>

#include "music/core/music_collection_text.h"
#include "music/core/tests/transfer_test_support.h"
#include "music/core/transfer_rules.h"
#include "platform/devices/player/player_setup.h"
#include "platform/devices/player/virtual_player.h"
#include "platform/win/sync.h"

namespace virelo {
namespace {

using collectiontest::PlayerMachine;
using transfertest::ListFileOf;
using transfertest::Song;
using transfertest::TransferRig;
using transfertest::TransferServices;

// A song file on a disk player must carry both bits; masking and then comparing with the mask lets
// other bits such as archive pass.
constexpr win::DWORD kHiddenSystem = win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM;
// A disk player stores each song here under its file number alone (1, 2, ...), and lyrics as the
// number plus .LRC.
const std::string kMusic = "E:\\SYSTEM\\MP3\\";
const std::string kPlayerList = "E:\\SYSTEM\\VIRELO.LST";

class TransferWorkersTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the machine exists before the collection and the
  // rig; TransferRoomTest passes a spec to change E:'s capacity.
  explicit TransferWorkersTest(const sim::MachineSpec& spec = collectiontest::PlayerMachineSpec()) : machine_(spec) {}
  // Runs after construction, so the collection binds to the E: of the machine already built.
  void SetUp() override { player_.setup(CollectionKind::DiskPlayer, 'E'); }

  // A PC song whose file holds `bytes` bytes.
  SongRecord pcSong(const std::string& name, std::size_t bytes = 100, int durationMs = 1000) {
    std::string path = "C:\\Music\\" + name;
    // The file is `bytes` bytes of 'x' with its head replaced by the name, cut to `bytes`: "a.mp3"
    // with 100 gives "a.mp3" and 95 x's, and "A.MP3" with 3 gives "A.M".
    machine_.writeFile(path, std::string(bytes, 'x').replace(0, std::min(bytes, name.size()), name.substr(0, bytes)));
    // The record's size is the same byte count as the file just written, so the free-space checks
    // see the real size.
    return Song(path, "T", "A", "B", 1, durationMs, static_cast<int>(bytes));
  }
  TransferBatch batchOf(const std::vector<SongRecord>& songs) {
    TransferBatch batch;
    for (const SongRecord& s : songs) batch.addSong(s);
    return batch;
  }

  PlayerMachine machine_;
  TransferServices services_;
  // Built from services_, which is declared above it and so exists first.
  MusicCollection player_{services_};
  TransferRig rig_{services_};
};

TEST_F(TransferWorkersTest, CopiesEachSongUnderItsNumberWithItsLyricsWhileTheDialogShowsIt) {
  SongRecord a = pcSong("a.mp3"), b = pcSong("b.mp3"), c = pcSong("c.mp3");
  machine_.writeFile("C:\\Music\\b.LRC", "[00:00.00]b");
  // No user list is passed, so the songs are only added to the collection.
  TransferOutcome out = RunCopyTransfer(batchOf({a, b, c}), player_, nullptr, rig_.env);
  // Saving writes the list file that ListFileOf reads below.
  ASSERT_TRUE(player_.save());

  EXPECT_EQ(out.end, TransferEnd::Finished);
  EXPECT_EQ(out.added, 3);
  for (int n = 1; n <= 3; ++n) {
    std::string file = kMusic + std::to_string(n);
    // File n must start with the nth song's name: for n = 2 that is 'a' + 1 = 'b', so "b.mp3".
    EXPECT_EQ(machine_.readFile(file).substr(0, 5), std::string(1, static_cast<char>('a' + n - 1)) + ".mp3");
    EXPECT_EQ(win::GetFileAttributesA(file.c_str()) & kHiddenSystem, kHiddenSystem) << file;
  }
  // Only b has lyrics beside it, so only number 2 gets an .LRC and number 1 has none.
  EXPECT_EQ(machine_.readFile(kMusic + "2.LRC"), "[00:00.00]b");
  EXPECT_FALSE(machine_.exists(kMusic + "1.LRC"));

  ListFileContents lst = ListFileOf(kPlayerList);
  ASSERT_EQ(lst.songs.size(), 3u);
  // The list file keeps the original name under the music folder, while the file itself is stored
  // under its number.
  EXPECT_STREQ(lst.songs[1].path, "E:\\SYSTEM\\MP3\\b.mp3");
  EXPECT_EQ(lst.songs[2].fileNumber, 3);

  // The dialog: its texts, one step per file, and every change on this thread.
  EXPECT_EQ(rig_.log.setup.caption, "Files add...");
  EXPECT_EQ(rig_.log.setup.cancelText, "Cancel");
  EXPECT_EQ(rig_.log.setup.labelText, "Copying:");
  // The range equals the batch's file count, and a maximum position of 3 means one step per file.
  EXPECT_EQ(rig_.log.setup.rangeMax, 3);
  EXPECT_TRUE(rig_.log.setup.animationShown);
  EXPECT_EQ(rig_.log.maxPosition, 3);
  // The observer records a name only when it differs from the last one, so each file appears once,
  // in copying order.
  EXPECT_EQ(rig_.log.files, (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
  // runModal pumps the user-interface thread on the calling thread, so every dialog change must
  // arrive on the test's own thread.
  for (std::thread::id id : rig_.log.threads) EXPECT_EQ(id, std::this_thread::get_id());
  // The dialog is closed again once the transfer call returns.
  EXPECT_FALSE(rig_.dialog().state().open);
}

// Numbers 1 to 4 are taken, and removing the song at index 2 frees number 3; the new song,
// appended at index 3, must take 3 rather than 5.
TEST_F(TransferWorkersTest, TheNextSongTakesTheFirstFreeNumber) {
  std::vector<SongRecord> four = {pcSong("1.mp3"), pcSong("2.mp3"), pcSong("3.mp3"), pcSong("4.mp3")};
  RunCopyTransfer(batchOf(four), player_, nullptr, rig_.env);
  ASSERT_TRUE(player_.removeSong(player_.songAt(2)));
  // The replaced-song test below shows that a removed song's file is deleted only by save, so this
  // save is what frees number 3.
  ASSERT_TRUE(player_.save());
  RunCopyTransfer(batchOf({pcSong("new.mp3")}), player_, nullptr, rig_.env);
  EXPECT_EQ(player_.songAt(3)->fileNumber, 3);
  EXPECT_EQ(machine_.readFile(kMusic + "3").substr(0, 7), "new.mp3");
}

// The question is asked from the worker thread at below-normal priority.
class AnsweringInteraction : public win::ScriptedInteraction {
 public:
  // Records the thread and priority before answering; onQuestion lets a test change the disk while
  // the question is open.
  int messageBox(win::HWND owner, const std::string& text, const std::string& caption, win::UINT type) override {
    threads.push_back(std::this_thread::get_id());
    priorities.push_back(win::GetThreadPriority(win::GetCurrentThread()));
    if (onQuestion) onQuestion();
    return ScriptedInteraction::messageBox(owner, text, caption, type);
  }
  std::vector<std::thread::id> threads;
  std::vector<int> priorities;
  std::function<void()> onQuestion;
};

TEST_F(TransferWorkersTest, ADuplicateAsksAndNoKeepsTheOldSongWhileYesReplacesIt) {
  // Each answer starts from an empty, saved player, with the old a.mp3 then copied in as number 1.
  for (int answer : {win::IDNO, win::IDYES}) {
    SCOPED_TRACE(answer);
    player_.removeAllSongs();
    ASSERT_TRUE(player_.save());
    machine_.writeFile("C:\\Old\\a.mp3", "old");
    RunCopyTransfer(batchOf({Song("C:\\Old\\a.mp3", "T", "A", "B", 1, 1000, 3)}), player_, nullptr, rig_.env);
    auto asking = std::make_shared<AnsweringInteraction>();
    // One queued answer for the one question this batch asks.
    asking->queueAnswer(answer);
    win::SetInteraction(asking);

    // Another folder, another letter case, the same duration: the same song.
    SongRecord again = pcSong("A.MP3", 3), other = pcSong("b.mp3");
    // A.MP3 is 3 bytes ("A.M") and has the old song's duration of 1000, so it counts as a
    // duplicate, while b.mp3 does not.
    TransferOutcome out = RunCopyTransfer(batchOf({again, other}), player_, nullptr, rig_.env);

    ASSERT_EQ(asking->asked().size(), 1u);
    // Text 61238 has its placeholder filled with the incoming file's name.
    EXPECT_EQ(asking->asked()[0].text, "Replace A.MP3?");
    EXPECT_EQ(asking->asked()[0].type, win::MB_YESNO | win::MB_ICONQUESTION);
    EXPECT_NE(asking->threads[0], std::this_thread::get_id());
    // The question is raised on the worker thread, at below-normal priority, not on the test
    // thread.
    EXPECT_EQ(asking->priorities[0], win::THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(player_.songCount(), 2);
    if (answer == win::IDNO) {
      // The refused duplicate is counted as skipped, and the old file and record stay.
      EXPECT_EQ(out.skipped, 1);
      EXPECT_EQ(machine_.readFile(kMusic + "1"), "old");
      EXPECT_STREQ(player_.songAt(0)->path, "E:\\SYSTEM\\MP3\\a.mp3");
    } else {
      EXPECT_STREQ(player_.songAt(0)->path, "E:\\SYSTEM\\MP3\\A.MP3");
      // The new copy cannot take number 1, which the replaced file still holds, so it gets 2 and b
      // gets 3; the file is therefore read through the record's own number.
      EXPECT_EQ(machine_.readFile(kMusic + std::to_string(player_.songAt(0)->fileNumber)), "A.M");
      // The replaced song's file and number stay while the list file on
      // the player still names them: pulled out now, the player keeps it.
      EXPECT_EQ(player_.songAt(1)->fileNumber, 3);
      EXPECT_EQ(machine_.readFile(kMusic + "1"), "old");
      ASSERT_TRUE(player_.save());
      // Only saving the list file lets the replaced file go.
      EXPECT_FALSE(machine_.exists(kMusic + "1"));
    }
  }
}

TEST_F(TransferWorkersTest, CancelStopsAfterTheFileInHandAndTheListFileKeepsWhatWasCopied) {
  std::vector<SongRecord> fifty;
  for (int i = 0; i < 50; ++i) fifty.push_back(pcSong("s" + std::to_string(i) + ".mp3"));
  // Position 10 is reached by the tenth step, after the tenth file; the worker reads the flag
  // after each file, so exactly ten are copied.
  rig_.log.hook = [](const TransferDialogState& s, HeadlessProgressDialog& d) {
    if (s.position == 10) d.pressCancel();
  };
  TransferOutcome out = RunCopyTransfer(batchOf(fifty), player_, nullptr, rig_.env);
  ASSERT_TRUE(player_.save());
  EXPECT_EQ(out.end, TransferEnd::Cancelled);
  EXPECT_EQ(out.added, 10);
  EXPECT_EQ(ListFileOf(kPlayerList).songs.size(), 10u);
  // Number 11 was never started, so no piece of it is left.
  EXPECT_FALSE(machine_.exists(kMusic + "11"));
}

TEST_F(TransferWorkersTest, ASongFileThatIsGoneEndsTheBatchWith61237) {
  SongRecord gone = Song("C:\\Music\\gone.mp3", "T", "A", "B", 1, 2000, 100);
  SongGroup* list = player_.addList("Road");
  // a copies as number 1, the missing gone.mp3 ends the batch, and c is never tried.
  TransferOutcome out = RunCopyTransfer(batchOf({pcSong("a.mp3"), gone, pcSong("c.mp3")}), player_, list, rig_.env);
  ASSERT_TRUE(player_.save());
  EXPECT_EQ(out.end, TransferEnd::CopyFailed);
  EXPECT_EQ(rig_.askedTexts(), std::vector<std::string>{"Copy failed"});
  // The failure is reported in a message box with only an OK button and the error icon.
  EXPECT_EQ(rig_.interaction->asked()[0].type, win::MB_OK | win::MB_ICONERROR);
  ListFileContents lst = ListFileOf(kPlayerList);
  ASSERT_EQ(lst.songs.size(), 1u);
  ASSERT_EQ(lst.userLists.size(), 1u);
  // The user list holds only the one song that got through, by its index 0 in the list file.
  EXPECT_EQ(lst.userLists[0].members, std::vector<std::uint16_t>{0});
  EXPECT_FALSE(machine_.exists(kMusic + "2"));
}

TEST_F(TransferWorkersTest, AddFilesBuildsEachRecordOnTheUserInterfaceThread) {
  struct Frame : RecordBuildRequests {
    // Records the thread of each build request and refuses any path containing "broken", so one
    // file fails to build.
    bool onBuildSongRecord(const std::string& path, SongRecord& record) override {
      threads.push_back(std::this_thread::get_id());
      if (path.find("broken") != std::string::npos) return false;
      record = Song(path, "T", "A", "B", 1, 1000, static_cast<int>(fileSizeOf(path)));
      return true;
    }
    std::vector<std::thread::id> threads;
  } frame;
  TransferRig rig(services_, &frame);
  MusicCollection pc(services_);
  pc.setup(CollectionKind::PcLibrary, 0);
  pcSong("x.mp3");
  pcSong("broken.mp3");
  // x.mp3 is already in the collection, so the added path that differs only in letter case must
  // find this record.
  SongRecord* known = pc.addSong(Song("C:\\Music\\x.mp3"), nullptr, false);
  SongGroup* list = pc.addList("Mine");

  TransferBatch batch;
  batch.paths = {"C:\\Music\\broken.mp3", "C:\\MUSIC\\X.mp3"};
  TransferOutcome out = RunAddFilesTransfer(batch, pc, list, rig.env);

  // Both paths are skipped: broken.mp3 because its record fails to build, X.mp3 because it is
  // already known.
  EXPECT_EQ(out.skipped, 2);
  EXPECT_EQ(pc.songCount(), 1);
  // The known record joins the list instead of a second record being made.
  EXPECT_EQ(list->members(), std::vector<SongRecord*>{known});
  ASSERT_EQ(frame.threads.size(), 2u);
  for (std::thread::id id : frame.threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_FALSE(rig.log.setup.animationShown);
  // A failed build asks nothing.
  EXPECT_TRUE(rig.askedTexts().empty());
}

TEST_F(TransferWorkersTest, UploadingTwoRecordingsOfOneNameLeavesTheSecond) {
  machine_.writeFile("E:\\REC\\memo.mp3", "first");
  machine_.writeFile("E:\\REC\\old\\memo.mp3", "second");
  machine_.writeFile("C:\\Up\\keep.txt", "k");
  TransferBatch batch;
  batch.addSong(Song("E:\\REC\\memo.mp3"));
  // A missing recording is passed over without a message and without ending the batch.
  batch.addSong(Song("E:\\REC\\missing.mp3"));
  batch.addSong(Song("E:\\REC\\old\\memo.mp3"));
  TransferOutcome out = RunUploadTransfer(batch, "C:\\Up\\", rig_.env);
  EXPECT_EQ(out.end, TransferEnd::Finished);
  EXPECT_EQ(out.added, 2);
  // The second memo.mp3 overwrites the first without a question, and both count as added.
  EXPECT_EQ(machine_.readFile("C:\\Up\\memo.mp3"), "second");
  EXPECT_FALSE(rig_.log.setup.animationShown);
  EXPECT_TRUE(rig_.askedTexts().empty());
}

// A flash player keeps songs under their own names: a different song (or a
// plain file) of the same name is never overwritten without the question,
// and copies come without the source's read-only or hidden bits.
TEST_F(TransferWorkersTest, AFlashPlayerAsksBeforeANameIsTakenAndCopiesPlainly) {
  MusicCollection flash(services_);
  flash.setup(CollectionKind::FlashPlayer, 'E');
  machine_.writeFile("E:\\song.mp3", "old song");
  // The song already on the flash player lasts 1000 ms; the incoming song.mp3 lasts 2000, so it is
  // a different song of the same name.
  flash.addSong(Song("E:\\song.mp3", "Old", "", "", -1, 1000, 8), nullptr, false);
  machine_.writeFile("E:\\voice.wma", "a plain file");
  for (int answer : {win::IDNO, win::IDYES}) {
    SCOPED_TRACE(answer);
    auto asking = std::make_shared<AnsweringInteraction>();
    // A standing answer serves both questions of the batch, one for song.mp3 and one for the plain
    // file voice.wma.
    asking->setStandingAnswer(answer);
    win::SetInteraction(asking);
    SongRecord other = pcSong("song.mp3", 100, 2000), voice = pcSong("voice.wma", 100, 3000);
    // The source is read-only and hidden, and its lyrics read-only, so the copies must drop those
    // bits.
    win::SetFileAttributesA("C:\\Music\\song.mp3", win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN);
    machine_.writeFile("C:\\Music\\song.LRC", "[00:00.00]new");
    win::SetFileAttributesA("C:\\Music\\song.LRC", win::FILE_ATTRIBUTE_READONLY);
    TransferOutcome out = RunCopyTransfer(batchOf({other, voice}), flash, nullptr, rig_.env);
    // Puts the rig's interaction back before the checks and before the next iteration makes a new
    // one.
    win::SetInteraction(rig_.interaction);
    EXPECT_EQ(out.end, TransferEnd::Finished);
    EXPECT_EQ(asking->asked().size(), 2u);
    bool yes = answer == win::IDYES;
    EXPECT_EQ(machine_.readFile("E:\\song.mp3").substr(0, 8), yes ? "song.mp3" : "old song");
    EXPECT_EQ(machine_.readFile("E:\\voice.wma").substr(0, 9), yes ? "voice.wma" : "a plain f");
    if (yes) {
      // A plain copy carries only the archive bit.
      EXPECT_EQ(win::GetFileAttributesA("E:\\song.mp3"), win::FILE_ATTRIBUTE_ARCHIVE);
      EXPECT_EQ(win::GetFileAttributesA("E:\\song.LRC"), win::FILE_ATTRIBUTE_ARCHIVE);
      // After yes the collection holds the replacing song and voice.wma.
      EXPECT_EQ(flash.songCount(), 2);
    }
  }
}

// A drive with room for a few small files.
class TransferRoomTest : public TransferWorkersTest {
 protected:
  // The capacity is 16 MiB (16 << 20).
  TransferRoomTest() : TransferWorkersTest(transfertest::SpecWithCapacity(16u << 20)) {}
};

TEST_F(TransferRoomTest, NoRoomForTheNextFileEndsTheBatchWith61236) {
  // Room for a, 2 MiB, and a cluster for the list file beside the old one.
  transfertest::LeaveFree(8192 + kDiskPlayerReserve + 2 * 4096);
  // By the strict rule a copy passes with its size + reserve + 8192 free, which is what a finds;
  // after a takes 8192, reserve + 8192 is left, so b gets NoRoom and c is never tried.
  TransferOutcome out =
      RunCopyTransfer(batchOf({pcSong("a.mp3", 8192), pcSong("b.mp3", 8192), pcSong("c.mp3", 10)}), player_,
                      nullptr, rig_.env);
  EXPECT_EQ(out.end, TransferEnd::NoRoom);
  EXPECT_EQ(out.added, 1);
  EXPECT_EQ(rig_.askedTexts(), std::vector<std::string>{"No room"});
  // b's name is shown before its room check fails.
  EXPECT_EQ(rig_.log.files, (std::vector<std::string>{"a.mp3", "b.mp3"}));
  EXPECT_FALSE(machine_.exists(kMusic + "2"));
}

// The disk fills while the question is open: the copy fails as a whole (no
// piece of it is left), the batch ends with 61237, and the song it was to
// replace is still there.
TEST_F(TransferRoomTest, ADiskThatFillsDuringTheCopyEndsTheBatchWith61237) {
  machine_.writeFile("C:\\Old\\a.mp3", "old");
  RunCopyTransfer(batchOf({Song("C:\\Old\\a.mp3", "T", "A", "B", 1, 1000, 3)}), player_, nullptr, rig_.env);
  auto asking = std::make_shared<AnsweringInteraction>();
  asking->setStandingAnswer(win::IDYES);
  // The lambda holds a reference rather than the shared_ptr, since a shared_ptr stored in the
  // object's own member would keep the object alive forever.
  asking->onQuestion = [&asking = *asking] {
    // asked() is still empty only at the first question, so the disk is filled once, to a single
    // cluster that cannot hold the 9000-byte a.
    if (asking.asked().empty()) transfertest::LeaveFree(4096);
  };
  win::SetInteraction(asking);
  TransferOutcome out =
      RunCopyTransfer(batchOf({pcSong("a.mp3", 9000, 1000), pcSong("b.mp3", 10)}), player_, nullptr, rig_.env);
  win::SetInteraction(rig_.interaction);
  EXPECT_EQ(out.end, TransferEnd::CopyFailed);
  ASSERT_EQ(asking->asked().size(), 2u);
  // The second message box is the failure notice, which onQuestion leaves alone.
  EXPECT_EQ(asking->asked()[1].text, "Copy failed");
  ASSERT_EQ(player_.songCount(), 1);
  EXPECT_EQ(machine_.readFile(kMusic + "1"), "old");
  std::vector<std::string> left;
  win::WIN32_FIND_DATAA entry{};
  win::HANDLE find = win::FindFirstFileA((kMusic + "*.*").c_str(), &entry);
  ASSERT_NE(find, win::INVALID_HANDLE_VALUE);
  do left.push_back(entry.cFileName);
  while (win::FindNextFileA(find, &entry));
  win::FindClose(find);
  // The listing of the folder includes "." and "..", which are not song files.
  std::erase_if(left, [](const std::string& n) { return n == "." || n == ".."; });
  // Only the old number 1 is left: the failed copy left no file behind.
  EXPECT_EQ(left, std::vector<std::string>{"1"});
}

TEST(FreeSpaceRule, IsStrictForBothPlayerKinds) {
  struct Case {
    CollectionKind kind;
    std::uint64_t free;
    FreeSpaceVerdict verdict;
  };
  const std::uint64_t size = 64 * 4096;
  // Every boundary is strict: free space equal to what is needed is NoRoom, and one more cluster
  // passes.
  const Case cases[] = {
      // The list file the song adds needs a cluster of its own.
      {CollectionKind::DiskPlayer, size + kDiskPlayerReserve + 4096, FreeSpaceVerdict::NoRoom},
      {CollectionKind::DiskPlayer, size + kDiskPlayerReserve + 8192, FreeSpaceVerdict::Passes},
      {CollectionKind::FlashPlayer, size, FreeSpaceVerdict::NoRoom},
      {CollectionKind::FlashPlayer, size + 4096, FreeSpaceVerdict::Passes},
      {CollectionKind::PcLibrary, 4096, FreeSpaceVerdict::Passes},
  };
  for (const Case& c : cases) {
    // Kind and free space are packed into one number for the trace; free space stays below 8 MiB,
    // so it never reaches the kind's 100000000 step.
    SCOPED_TRACE(static_cast<int>(c.kind) * 100000000 + static_cast<long long>(c.free));
    // Each case gets a fresh 8 MiB machine, so one case's filler never carries over to the next.
    PlayerMachine machine(transfertest::SpecWithCapacity(8u << 20));
    TransferServices services;
    MusicCollection target(services);
    target.setup(c.kind, 'E');
    transfertest::LeaveFree(c.free);
    EXPECT_EQ(CheckFreeSpace(target, size), c.verdict);
  }
  PlayerMachine machine;
  TransferServices services;
  MusicCollection gone(services);
  gone.setup(CollectionKind::FlashPlayer, 'Q');
  // On Q: the free-space query fails, and the verdict is QueryFailed rather than NoRoom.
  EXPECT_EQ(CheckFreeSpace(gone, 1), FreeSpaceVerdict::QueryFailed);
}

// With a list file of several MiB the 2 MiB margin is no room for its new
// copy: a song is copied only when the list file can then be written
// beside the old one, so no song ends up on the player unlisted.
TEST(FreeSpaceRule, LeavesRoomForTheNewListFileBesideTheOld) {
  PlayerMachine machine(transfertest::SpecWithCapacity(64u << 20));
  TransferServices services;
  MusicCollection player(services);
  player.setup(CollectionKind::DiskPlayer, 'E');
  for (int n = 1; n <= 9000; ++n) {
    SongRecord r = Song("E:\\SYSTEM\\MP3\\song" + std::to_string(n) + ".mp3", "title " + std::to_string(n),
                        "artist " + std::to_string(n % 300), "album " + std::to_string(n % 700), n % 148);
    // Numbers 1 to 9000 are set by hand, so the next copy takes 9001.
    r.fileNumber = n;
    ASSERT_TRUE(player.addSong(r, nullptr, false));
  }
  ASSERT_TRUE(player.save());
  const std::string list = "E:\\SYSTEM\\VIRELO.LST";
  std::string before = machine.readFile(list);
  ASSERT_GT(before.size(), 4u << 20);
  const std::uint64_t cluster = 4096, song = 100 * cluster;
  // Rounds up to whole clusters: for example 4,200,000 bytes is 1025.4 clusters, so 1026 clusters,
  // or 4,202,496 bytes.
  std::uint64_t listRoom = (player.listFileBytesWithOneMore() + cluster - 1) / cluster * cluster;
  // The new list file must hold at least the old one plus one 386-byte record.
  EXPECT_GE(listRoom, before.size() + 386);

  const std::uint64_t need = song + kDiskPlayerReserve + listRoom;
  struct Case {
    std::uint64_t free;
    bool copied;
  } cases[] = {{song + kDiskPlayerReserve + cluster, false}, {need, false}, {need + cluster, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    // LeaveFree can only lower free space, so the previous case's filler is removed first.
    win::DeleteFileA("E:\\filler.bin");
    transfertest::LeaveFree(c.free);
    machine.writeFile("C:\\Music\\new.mp3", std::string(song, 'n'));
    // A fresh rig for each case; its constructor sets the global interaction and its destructor
    // clears it.
    TransferRig rig(services);
    TransferOutcome out = RunCopyTransfer(
        [&] {
          TransferBatch batch;
          batch.addSong(Song("C:\\Music\\new.mp3", "new", "new", "new", 1, 1000, static_cast<int>(song)));
          return batch;
        }(),
        player, nullptr, rig.env);
    EXPECT_EQ(out.end, c.copied ? TransferEnd::Finished : TransferEnd::NoRoom);
    EXPECT_EQ(machine.exists("E:\\SYSTEM\\MP3\\9001"), c.copied);
    if (c.copied) {
      ASSERT_TRUE(player.save());
      EXPECT_EQ(transfertest::ListFileOf(list).songs.size(), 9001u);
    } else {
      // After NoRoom the list file is left byte for byte as it was.
      EXPECT_EQ(machine.readFile(list), before);
    }
  }
}

// A virtual player that is unplugged after its second song: the next free
// space query fails, the batch ends without a message, and the list file
// it had keeps its songs.
TEST(UnpluggedPlayer, EndsTheBatchSilentlyAndTheOldListFileSurvives) {
  sim::MachineSpec spec = collectiontest::PlayerMachineSpec();
  // Drops the last drive, E:, so the player's drive comes from the virtual player instead.
  spec.drives.pop_back();
  PlayerMachine machine(spec);
  std::optional<std::string> folder = devices::AddVirtualPlayer(devices::PlayerOptions{});
  ASSERT_TRUE(folder);
  devices::PlayerDescription d;
  ASSERT_TRUE(devices::ReadPlayerDescription(*folder, d));
  const std::string root = std::string(1, d.letter) + ":\\";
  TransferServices services;
  MusicCollection player(services);
  player.setup(CollectionKind::DiskPlayer, d.letter);
  TransferRig rig(services);
  std::vector<SongRecord> songs;
  for (int i = 0; i < 5; ++i) {
    std::string path = "C:\\Music\\s" + std::to_string(i) + ".mp3";
    machine.writeFile(path, std::string(5000, 'm'));
    // Distinct durations keep the five songs from being taken as duplicates of one another.
    songs.push_back(Song(path, "T", "A", "B", 1, 1000 + i, 5000));
  }
  TransferBatch first;
  first.addSong(songs[0]);
  // The first song is copied and saved, so the list file on the player holds one song.
  RunCopyTransfer(first, player, nullptr, rig.env);
  ASSERT_TRUE(player.save());

  rig.log.hook = [&](const TransferDialogState& s, HeadlessProgressDialog&) {
    // Position 2 follows the second song of this batch; unplugging then makes the next free-space
    // query fail.
    if (s.position == 2)
      devices::VirtualPlayer::At(*folder)->update([](devices::PlayerDescription& p) { p.vanished = true; });
  };
  TransferBatch rest;
  for (int i = 1; i < 5; ++i) rest.addSong(songs[static_cast<std::size_t>(i)]);
  TransferOutcome out = RunCopyTransfer(rest, player, nullptr, rig.env);
  // A failed query ends the batch as NoRoom without any message box, with two songs copied.
  EXPECT_EQ(out.end, TransferEnd::NoRoom);
  EXPECT_EQ(out.added, 2);
  EXPECT_TRUE(rig.askedTexts().empty());
  // Saving fails while the player is gone.
  EXPECT_FALSE(player.save());

  ASSERT_TRUE(devices::VirtualPlayer::At(*folder)->update([](devices::PlayerDescription& p) { p.vanished = false; }));
  ListFileContents lst = ListFileOf(player.listFilePath());
  // Once plugged back in, the list file still has only the first song, number 1.
  ASSERT_EQ(lst.songs.size(), 1u);
  EXPECT_EQ(lst.songs[0].fileNumber, 1);
  EXPECT_TRUE(machine.exists(root + "SYSTEM\\MP3\\1"));
}

}  // namespace
}  // namespace virelo
