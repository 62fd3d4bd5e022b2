// kl570 player download, add-files, delete and upload-recordings as a user
// runs them on a machine with a virtual player: what lands on the player,
// checked with a list-file reader of its own, kl570 lst dump and attrib.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tools/kl570/tests/run_kl570.h"

namespace {

namespace fs = std::filesystem;

using kl570_test::CommandRun;
using kl570_test::ReadAll;
using kl570_test::ShellQuoted;

// A list file as its bytes say: records and user lists.
struct Decoded {
  struct Record {
    std::string path;
    std::int32_t fileNumber;
    int nameOffset;
    std::string tail;  // bytes 265..385: tags, genre, duration, rates, size, lyrics, track
  };
  struct List {
    std::string name;
    std::vector<int> members;
  };
  std::vector<Record> records;
  std::vector<List> lists;
};

int le16(const std::string& b, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(b.at(at)) | (static_cast<unsigned char>(b.at(at + 1)) << 8));
}
std::int32_t le32(const std::string& b, std::size_t at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(le16(b, at) & 0xFFFF) |
                                   (static_cast<std::uint32_t>(le16(b, at + 2) & 0xFFFF) << 16));
}
std::string cText(const std::string& b, std::size_t at, std::size_t width) {
  std::string s = b.substr(at, width);
  return s.substr(0, s.find('\0'));
}

Decoded decode(const std::string& lst) {
  Decoded d;
  EXPECT_EQ(lst.substr(0, 4), "LIST");
  EXPECT_EQ(le16(lst, 8), 386);
  for (int i = 0; i < le16(lst, 74); ++i) {
    std::size_t at = 116 + static_cast<std::size_t>(i) * 386;
    d.records.push_back({cText(lst, at, 260), le32(lst, at + 260), static_cast<unsigned char>(lst.at(at + 264)),
                         lst.substr(at + 265, 121)});
  }
  std::size_t at = static_cast<std::size_t>(le32(lst, 80));
  for (int i = 0; i < le16(lst, 76); ++i) {
    EXPECT_EQ(le16(lst, at), 1);
    Decoded::List list{cText(lst, at + 2, 64), {}};
    int count = le16(lst, at + 66);
    for (int m = 0; m < count; ++m) list.members.push_back(le16(lst, at + 68 + 2 * static_cast<std::size_t>(m)));
    at += 68 + 2 * static_cast<std::size_t>(count);
    d.lists.push_back(list);
  }
  return d;
}

class PlayerTransfers : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kl570-player-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    ASSERT_EQ(kl570_test::Run(std::string(KL570_TOOL) + " machine init " + ShellQuoted(folder_.string()) + " --os xp")
                  .status,
              0);
    for (const char* name : {"a", "b", "c", "d"})
      ASSERT_EQ(kl570(std::string("make-mp3 'C:\\Music\\") + name + ".mp3' --seconds 1 --title " + name).status, 0);
    std::ofstream(folder_ / "drives/C/Music/a.LRC") << "[00:00.00]a\r\n";
    ASSERT_EQ(kl570("library add 'C:\\Music\\a.mp3' 'C:\\Music\\b.mp3' 'C:\\Music\\c.mp3'").status, 0);
    ASSERT_EQ(kl570("library add --list Road 'C:\\Music\\b.mp3'").status, 0);
  }
  void TearDown() override { fs::remove_all(folder_); }

  CommandRun kl570(const std::string& args) {
    return kl570_test::Run(std::string(KL570_TOOL) + " --machine " + ShellQuoted(folder_.string()) + " " + args +
                           " </dev/null");
  }
  fs::path data() const { return folder_ / "devices/player0/data"; }
  Decoded pcList() const { return decode(ReadAll(folder_ / "drives/C/Program Files/Virelo/DATA/VIRELO.LST")); }

  fs::path folder_;
};

TEST_F(PlayerTransfers, DownloadToADiskPlayerNumbersTheSongsAndWritesItsListFile) {
  ASSERT_EQ(kl570("vplayer add --kind disk --letter E").status, 0);
  CommandRun all = kl570("player download --all");
  ASSERT_EQ(all.status, 0) << all.out;

  Decoded pc = pcList();
  Decoded player = decode(ReadAll(data() / "SYSTEM/VIRELO.LST"));
  ASSERT_EQ(player.records.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string name = pc.records[i].path.substr(9);
    EXPECT_EQ(player.records[i].path, "E:\\SYSTEM\\MP3\\" + name);
    EXPECT_EQ(player.records[i].nameOffset, 14);
    EXPECT_EQ(player.records[i].fileNumber, static_cast<int>(i) + 1);
    EXPECT_EQ(player.records[i].tail, pc.records[i].tail) << name;
    EXPECT_EQ(ReadAll(data() / "SYSTEM/MP3" / std::to_string(i + 1)), ReadAll(folder_ / "drives/C/Music" / name));
  }
  // Set to hidden and system, as SetFileAttributes leaves them: no archive bit.
  CommandRun attrib = kl570("attrib 'E:\\SYSTEM\\MP3\\1' 'E:\\SYSTEM\\MP3\\1.LRC' 'E:\\SYSTEM\\VIRELO.LST'");
  EXPECT_EQ(attrib.out,
            "-HS- E:\\SYSTEM\\MP3\\1\n-HS- E:\\SYSTEM\\MP3\\1.LRC\n-HS- E:\\SYSTEM\\VIRELO.LST\n");
  EXPECT_EQ(ReadAll(data() / "SYSTEM/MP3/1.LRC"), "[00:00.00]a\r\n");
  EXPECT_FALSE(fs::exists(data() / "SYSTEM/MP3/2.LRC"));

  // The lists: b is on the player already; Yes replaces it under a new
  // number and puts it in the player's list Road.
  CommandRun lists = kl570("player download --lists --yes");
  ASSERT_EQ(lists.status, 0) << lists.out;
  EXPECT_NE(lists.out.find("b.mp3"), std::string::npos) << lists.out;
  player = decode(ReadAll(data() / "SYSTEM/VIRELO.LST"));
  ASSERT_EQ(player.records.size(), 3u);
  EXPECT_EQ(player.records[2].path, "E:\\SYSTEM\\MP3\\b.mp3");
  EXPECT_EQ(player.records[2].fileNumber, 4);
  ASSERT_EQ(player.lists.size(), 1u);
  EXPECT_EQ(player.lists[0].name, "Road");
  EXPECT_EQ(player.lists[0].members, std::vector<int>{2});
  EXPECT_FALSE(fs::exists(data() / "SYSTEM/MP3/2"));

  // Number 2 is free again: the next song takes it.
  ASSERT_EQ(kl570("library add 'C:\\Music\\d.mp3'").status, 0);
  ASSERT_EQ(kl570("player download 'C:\\Music\\d.mp3'").status, 0);
  CommandRun dump = kl570("lst dump 'E:\\SYSTEM\\VIRELO.LST' --json");
  EXPECT_EQ(kl570_test::JsonValues(dump.out, "fileNumber"), (std::vector<std::string>{"1", "3", "4", "2"}));

  // The same song again, answered No: the player stays as it was.
  std::string before = ReadAll(data() / "SYSTEM/VIRELO.LST");
  CommandRun no = kl570("player download 'C:\\Music\\a.mp3' --no");
  EXPECT_EQ(no.status, 0) << no.out;
  EXPECT_NE(no.out.find("a.mp3"), std::string::npos) << no.out;
  EXPECT_NE(no.out.find("0 added, 1 skipped"), std::string::npos) << no.out;
  EXPECT_EQ(ReadAll(data() / "SYSTEM/VIRELO.LST"), before);
}

// kl570 with its arguments, SIGINT waiting for it from the start (blocked
// until the transfer's terminal takes Ctrl-C over): output and exit status.
CommandRun RunInterrupted(const std::vector<std::string>& args) {
  int out[2];
  if (::pipe(out) != 0) return {-1, {}};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files, out[1], 1);
  posix_spawn_file_actions_adddup2(&files, out[1], 2);
  posix_spawn_file_actions_addclose(&files, out[0]);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  posix_spawnattr_setsigmask(&attr, &blocked);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, args[0].c_str(), &files, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  CommandRun r{-1, {}};
  if (spawned == 0) {
    ::kill(pid, SIGINT);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(out[0]);
  return r;
}

// Ctrl-C is the dialog's Cancel: the file in hand is finished, and the list
// file holds it.
TEST_F(PlayerTransfers, CtrlCStopsAfterTheFileInHandAndTheListFileKeepsIt) {
  ASSERT_EQ(kl570("vplayer add --kind disk --letter E").status, 0);
  CommandRun run = RunInterrupted({KL570_TOOL, "--machine", folder_.string(), "player", "download", "--all"});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("interrupted"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 added, 0 skipped (cancelled)"), std::string::npos) << run.out;
  Decoded player = decode(ReadAll(data() / "SYSTEM/VIRELO.LST"));
  ASSERT_EQ(player.records.size(), 1u);
  EXPECT_EQ(player.records[0].fileNumber, 1);
  EXPECT_TRUE(fs::exists(data() / "SYSTEM/MP3/1"));
  EXPECT_FALSE(fs::exists(data() / "SYSTEM/MP3/2"));
}

// An ID3v2 tag with a compressed frame whose declared size is 4 GiB, in
// front of a good song: id3lib must never see it.
std::string WithCompressedFrameTag(const std::string& song) {
  std::string frame("TIT2\x00\x00\x00\x0D\x00\x80\xFF\xFF\xFF\xFF" "x\x9c\x63\x00\x00\x00\x01\x00\x01", 23);
  return std::string("ID3\x03\x00\x00\x00\x00\x00\x17", 10) + frame + song;
}

// A valid MP3 whose tag id3lib cannot read safely goes everywhere the others
// go: into the library with the good songs, onto a flash player, and off it.
TEST_F(PlayerTransfers, ASongWithACompressedFrameIsAddedShownAndDeleted) {
  std::ofstream(folder_ / "drives/C/Music/z.mp3", std::ios::binary)
      << WithCompressedFrameTag(ReadAll(folder_ / "drives/C/Music/d.mp3"));
  CommandRun add = kl570("library add 'C:\\Music'");
  ASSERT_EQ(add.status, 0) << add.out;
  EXPECT_EQ(pcList().records.size(), 5u) << add.out;

  ASSERT_EQ(kl570("vplayer add --kind flash --letter E").status, 0);
  fs::copy_file(folder_ / "drives/C/Music/z.mp3", data() / "z.mp3");
  CommandRun detect = kl570("player detect");
  ASSERT_EQ(detect.status, 0) << detect.out;
  CommandRun show = kl570("player show");
  EXPECT_NE(show.out.find("z.mp3"), std::string::npos) << show.out;
  CommandRun clear = kl570("player delete --all --yes");
  ASSERT_EQ(clear.status, 0) << clear.out;
  EXPECT_FALSE(fs::exists(data() / "z.mp3"));
}

TEST_F(PlayerTransfers, AFlashPlayerGetsTheSongsUnderTheirNamesAndNoListFile) {
  ASSERT_EQ(kl570("vplayer add --kind flash --letter E").status, 0);
  CommandRun all = kl570("player download --all");
  ASSERT_EQ(all.status, 0) << all.out;
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
    EXPECT_EQ(ReadAll(data() / name), ReadAll(folder_ / "drives/C/Music" / name)) << name;
  EXPECT_EQ(kl570("attrib 'E:\\a.mp3' 'E:\\a.LRC'").out, "---A E:\\a.mp3\n---A E:\\a.LRC\n");
  EXPECT_FALSE(fs::exists(data() / "SYSTEM/VIRELO.LST"));
}

TEST_F(PlayerTransfers, AddFilesDeleteAndUploadWorkOnTheDetectedPlayer) {
  ASSERT_EQ(kl570("vplayer add --kind disk --letter E").status, 0);
  CommandRun add = kl570("player add-files --list Walk 'C:\\Music\\c.mp3' 'C:\\Music\\nothing.mp3' 'C:\\Music\\d.mp3'");
  ASSERT_EQ(add.status, 0) << add.out;
  EXPECT_NE(add.out.find("2 added, 1 skipped"), std::string::npos) << add.out;
  Decoded player = decode(ReadAll(data() / "SYSTEM/VIRELO.LST"));
  ASSERT_EQ(player.lists.size(), 1u);
  EXPECT_EQ(player.lists[0].members, (std::vector<int>{0, 1}));

  EXPECT_EQ(kl570("player delete --list Walk c.mp3 --yes").status, 0);
  player = decode(ReadAll(data() / "SYSTEM/VIRELO.LST"));
  EXPECT_EQ(player.records.size(), 2u);
  EXPECT_EQ(player.lists[0].members, std::vector<int>{1});
  EXPECT_NE(kl570("player delete nothing.mp3 --yes").status, 0);
  EXPECT_EQ(kl570("player delete --all --no").status, 1);
  EXPECT_TRUE(fs::exists(data() / "SYSTEM/MP3/1"));
  ASSERT_EQ(kl570("player delete --all --yes").status, 0);
  EXPECT_TRUE(fs::is_empty(data() / "SYSTEM/MP3"));
  EXPECT_TRUE(decode(ReadAll(data() / "SYSTEM/VIRELO.LST")).records.empty());

  // A recording in the player's own recordings folder, as the player leaves it.
  fs::create_directories(data() / "REC");
  fs::copy_file(folder_ / "drives/C/Music/d.mp3", data() / "REC/V001.MP3");
  fs::create_directories(folder_ / "drives/C/Voice");
  CommandRun upload = kl570("player upload-recordings 'C:\\Voice'");
  ASSERT_EQ(upload.status, 0) << upload.out;
  EXPECT_NE(upload.out.find("1 added"), std::string::npos) << upload.out;
  EXPECT_EQ(ReadAll(folder_ / "drives/C/Voice/V001.MP3"), ReadAll(folder_ / "drives/C/Music/d.mp3"));

  // Unplugged: nothing to work on.
  ASSERT_EQ(kl570("vplayer set vanished 1").status, 0);
  CommandRun gone = kl570("player download --all");
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.out.find("no player found"), std::string::npos) << gone.out;
}

// Off a terminal the progress is a line per file with the name whole, in
// UTF-8 from the machine's code page: a long Chinese name is never cut,
// and nothing meant for a terminal (carriage returns, escapes) is in it.
TEST_F(PlayerTransfers, DownloadOffATerminalShowsALongChineseNameWhole) {
  fs::remove_all(folder_);
  ASSERT_EQ(kl570_test::Run(std::string(KL570_TOOL) + " machine init " + ShellQuoted(folder_.string()) +
                            " --os xp --lang 0804")
                .status,
            0);
  const std::string name = "周杰伦 - 七里香（电影《头文字D》插曲）完整版.mp3";
  ASSERT_EQ(kl570("make-mp3 'C:\\音乐\\" + name + "' --seconds 1 --title 七里香").status, 0);
  ASSERT_EQ(kl570("library add 'C:\\音乐'").status, 0);
  ASSERT_EQ(kl570("vplayer add --kind flash --letter E").status, 0);
  CommandRun download = kl570("player download --all");
  ASSERT_EQ(download.status, 0) << download.out;
  EXPECT_NE(download.out.find("\n[####################] 1/1 " + name + "\n"), std::string::npos) << download.out;
  EXPECT_EQ(download.out.find('\r'), std::string::npos) << download.out;
  EXPECT_EQ(download.out.find('\033'), std::string::npos) << download.out;
}

}  // namespace
