// kl570 as a user runs it: a machine, MP3 files made by the kit, the PC
// library saved through `kl570 library add`, and its VIRELO.LST read back
// here field by field and checked against ffprobe.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/kl570/tests/run_kl570.h"

namespace {

namespace fs = std::filesystem;

using kl570_test::CommandRun;
using kl570_test::ReadAll;
using kl570_test::ShellQuoted;

// Reads four bytes little-endian, starting from the highest byte, and returns them as signed. For
// example, FF FF FF FF gives -1, which is how a missing genre reads.
std::int32_t le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(v);
}
// Reads two bytes little-endian as a signed 16-bit value.
int le16(const std::string& b, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
// Takes a fixed-width field and cuts it at its first NUL. A field with no NUL is returned whole,
// because find gives npos.
std::string cText(const std::string& b, std::size_t at, std::size_t width) {
  std::string s = b.substr(at, width);
  return s.substr(0, s.find('\0'));
}

// The audio bytes of an MP3 file: all but its ID3v2 tag in front and its
// ID3v1 tag at the end.
std::int64_t audioBytes(const std::string& file) {
  // The ID3v2 size is four bytes at offsets 6 to 9 with seven bits each, plus the 10-byte header.
  // For example, size bytes 00 00 02 01 give 2*128+1 = 257, so front is 267.
  std::int64_t size = static_cast<std::int64_t>(file.size());
  std::int64_t front = 0;
  if (file.compare(0, 3, "ID3") == 0) {
    front = 10;
    for (int i = 6; i < 10; ++i) front += static_cast<std::int64_t>(file[static_cast<std::size_t>(i)] & 0x7F) << (7 * (9 - i));
  }
  // Only a file of at least 128 bytes can end in an ID3v1 tag; "TAG" there takes 128 bytes off the
  // end.
  std::int64_t back = size >= 128 && file.compare(file.size() - 128, 3, "TAG") == 0 ? 128 : 0;
  return size - front - back;
}

class LibraryEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so each test gets its own machine folder.
    folder_ = fs::temp_directory_path() / ("kl570-e2e-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  CommandRun kl570(const std::string& args) {
    return kl570_test::Run(std::string(KL570_TOOL) + " --machine " + ShellQuoted(folder_.string()) + " " + args);
  }

  fs::path folder_;
};

TEST_F(LibraryEndToEnd, ListFileDecodesToWhatFfprobeReports) {
  ASSERT_EQ(kl570_test::Run(std::string(KL570_TOOL) + " machine init " + ShellQuoted(folder_.string()) + " --os xp").status, 0);
  // Forty characters, so the 30-byte title limit can be seen at work below.
  const std::string longTitle(40, 'T');
  ASSERT_EQ(kl570("make-mp3 'C:\\Music\\a.mp3' --seconds 2 --bitrate 128 --title " + longTitle +
                  " --artist 'Anna Vale' --album First --genre 13")
                .status,
            0);
  ASSERT_EQ(kl570("make-mp3 'C:\\Music\\b.mp3' --seconds 3 --bitrate 64 --rate 22050 --title Second")
                .status,
            0);
  // Only a.mp3 has a lyrics file next to it, which is why the lyrics flag is 1 for a and 0 for b.
  std::ofstream(folder_ / "drives/C/Music/a.LRC") << "[00:00.00]la\r\n";
  CommandRun added = kl570("library add 'C:\\Music'");
  ASSERT_EQ(added.status, 0) << added.out;

  std::string lst = ReadAll(folder_ / "drives/C/Program Files/Virelo/DATA/VIRELO.LST");
  // A 116-byte header followed by two 386-byte records.
  ASSERT_GE(lst.size(), 116u + 2 * 386u);
  EXPECT_EQ(lst.substr(0, 4), "LIST");
  EXPECT_EQ(le16(lst, 4), 1);
  EXPECT_EQ(le16(lst, 6), 116);
  EXPECT_EQ(le16(lst, 8), 386);
  EXPECT_EQ(lst.substr(10, 12), std::string("KFZ DEFINED\0", 12));
  // The record count is at offset 74.
  ASSERT_EQ(le16(lst, 74), 2);

  for (int i = 0; i < 2; ++i) {
    std::size_t at = 116 + static_cast<std::size_t>(i) * 386;
    std::string path = cText(lst, at, 260);
    ASSERT_TRUE(path == "C:\\Music\\a.mp3" || path == "C:\\Music\\b.mp3") << path;
    // The character before ".mp3" tells the two songs apart. In "C:\Music\a.mp3" (14 bytes) index
    // 9 is 'a'.
    bool first = path.back() == '3' && path[path.size() - 5] == 'a';
    fs::path host = folder_ / "drives/C/Music" / (first ? "a.mp3" : "b.mp3");
    std::string file = ReadAll(host);
    // Byte 264 holds where the file name starts in the path: "C:\Music\" is 9 bytes.
    EXPECT_EQ(lst[at + 264], 9) << "name offset";
    EXPECT_EQ(le32(lst, at + 260), 0);
    // The bit rate is at record offset 369 and the sample rate at 373.
    std::int32_t bitRate = le32(lst, at + 369), sampleRate = le32(lst, at + 373);
    CommandRun probe = kl570_test::Run("ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate,sample_rate -of "
                    "default=nw=1:nk=1 " + ShellQuoted(host.string()));
    ASSERT_EQ(probe.status, 0) << probe.out;
    int probedRate = 0;
    long probedBits = 0;
    // Both numbers must be read: the sample rate first, then the bit rate.
    ASSERT_EQ(std::sscanf(probe.out.c_str(), "%d %ld", &probedRate, &probedBits), 2) << probe.out;
    EXPECT_EQ(sampleRate, probedRate);
    EXPECT_EQ(bitRate, probedBits);
    // The whole file size, tags included, is at offset 377.
    EXPECT_EQ(le32(lst, at + 377), static_cast<std::int32_t>(file.size()));
    // The duration in milliseconds is audio bytes times 1000 divided by bytes per second, with
    // integer division. For example, at 128000 bit/s that is 16000 bytes a second, so 32000 audio
    // bytes give 2000.
    EXPECT_EQ(le32(lst, at + 365), static_cast<std::int32_t>(audioBytes(file) * 1000 / (bitRate / 8)));
    EXPECT_EQ(cText(lst, at + 265, 32), first ? longTitle.substr(0, 30) : "Second");
    // The title is cut to 30 bytes, and a NUL follows it inside the 32-byte field.
    EXPECT_EQ(lst[at + 265 + 30], '\0');
    EXPECT_EQ(cText(lst, at + 297, 32), first ? "Anna Vale" : "");
    EXPECT_EQ(cText(lst, at + 329, 32), first ? "First" : "");
    // The genre is 13 for a; b has none and stores -1.
    EXPECT_EQ(le32(lst, at + 361), first ? 13 : -1);
    EXPECT_EQ(lst[at + 381], first ? 1 : 0) << "lyrics";
    EXPECT_EQ(lst[at + 385], 0);
  }

  // Adding the same folder again adds nothing; removing a song drops it.
  CommandRun again = kl570("library add 'C:\\Music'");
  // Songs already in the list are not added twice.
  EXPECT_NE(again.out.find("0 added"), std::string::npos) << again.out;
  ASSERT_EQ(kl570("library remove 'C:\\Music\\b.mp3'").status, 0);
  lst = ReadAll(folder_ / "drives/C/Program Files/Virelo/DATA/VIRELO.LST");
  // After the remove, the count at offset 74 drops to 1.
  EXPECT_EQ(le16(lst, 74), 1);
}

TEST_F(LibraryEndToEnd, ChineseTagsKeepCodePage936Bytes) {
  // --lang 0804 must give code page 936, which the next check confirms.
  ASSERT_EQ(kl570_test::Run(std::string(KL570_TOOL) + " machine init " + ShellQuoted(folder_.string()) + " --lang 0804").status, 0);
  CommandRun shown = kl570("machine show --json");
  EXPECT_NE(shown.out.find("\"codePage\":936"), std::string::npos) << shown.out;
  // 中文歌 in UTF-8 on the command line; D6 D0 CE C4 B8 E8 in the tag.
  ASSERT_EQ(kl570("make-mp3 'C:\\音乐\\歌.mp3' --seconds 1 --title 中文歌").status, 0);
  ASSERT_TRUE(fs::exists(folder_ / "drives/C/音乐/歌.mp3"));
  ASSERT_EQ(kl570("library add 'C:\\音乐'").status, 0);
  std::string lst = ReadAll(folder_ / "drives/C/Program Files/Virelo/DATA/VIRELO.LST");
  ASSERT_GE(lst.size(), 116u + 386u);
  // The stored path is in code page bytes, not UTF-8.
  EXPECT_EQ(cText(lst, 116, 260), "C:\\\xD2\xF4\xC0\xD6\\\xB8\xE8.mp3");
  EXPECT_EQ(cText(lst, 116 + 265, 32), "\xD6\xD0\xCE\xC4\xB8\xE8");
  CommandRun dump = kl570("lst dump 'C:\\Program Files\\Virelo\\DATA\\VIRELO.LST' --json");
  // lst dump turns the stored bytes back into UTF-8.
  EXPECT_NE(dump.out.find("\"title\":\"中文歌\""), std::string::npos) << dump.out;
  CommandRun attrib = kl570("attrib 'C:\\音乐\\歌.mp3'");
  EXPECT_EQ(attrib.out, "---A C:\\音乐\\歌.mp3\n");
}

// Two `library add` runs at once: each waits for the other's save, so every
// song of both lands in the list file; one that cannot wait long enough
// says so and fails, and never reports success over lost songs.
TEST_F(LibraryEndToEnd, TwoAddsAtOnceLoseNoSong) {
  ASSERT_EQ(kl570_test::Run(std::string(KL570_TOOL) + " machine init " + ShellQuoted(folder_.string()) + " --os xp").status, 0);
  // One seed file is made and copied, so each round has four fresh songs in each of two new
  // folders.
  ASSERT_EQ(kl570("make-mp3 'C:\\Seed\\seed.mp3' --seconds 1").status, 0);
  const fs::path music = folder_ / "drives/C/Music";
  const std::string tool = std::string(KL570_TOOL) + " --machine " + ShellQuoted(folder_.string());
  std::size_t expected = 0;
  for (int round = 0; round < 5; ++round) {
    std::string a = "r" + std::to_string(round) + "a", b = "r" + std::to_string(round) + "b";
    for (const std::string& dir : {a, b}) {
      fs::create_directories(music / dir);
      for (int i = 0; i < 4; ++i)
        fs::copy_file(folder_ / "drives/C/Seed/seed.mp3", music / dir / (std::to_string(i) + ".mp3"));
    }
    // The two adds run in background subshells. Each echoes its exit status, and wait returns once
    // both are done.
    CommandRun both = kl570_test::Run("(" + tool + " library add 'C:\\Music\\" + a + "'; echo \"status a $?\") & (" +
                                      tool + " library add 'C:\\Music\\" + b + "'; echo \"status b $?\") & wait");
    bool aSaved = both.out.find("status a 0") != std::string::npos;
    bool bSaved = both.out.find("status b 0") != std::string::npos;
    // Any add that failed must say that the list was being changed.
    if (!aSaved || !bSaved) {
      EXPECT_NE(both.out.find("being changed by another program"), std::string::npos) << both.out;
    }
    std::string shown = kl570("library show --json").out;
    // Only an add that succeeded counts. expected grows across rounds because the list keeps every
    // earlier round's songs. In the JSON, each backslash of a path appears doubled.
    for (const auto& [dir, saved] : {std::pair{a, aSaved}, std::pair{b, bSaved}}) {
      if (!saved) continue;
      expected += 4;
      for (int i = 0; i < 4; ++i)
        EXPECT_NE(shown.find("C:\\\\Music\\\\" + dir + "\\\\" + std::to_string(i) + ".mp3"), std::string::npos)
            << dir << " " << i << "\n" << both.out;
    }
    // The total must equal the songs of every successful add so far. A failed add may not leave
    // songs behind, and a successful one may not lose any.
    EXPECT_EQ(kl570_test::JsonValues(shown, "fileNumber").size(), expected);
  }
}

// A list file that cannot be read whole is kept before anything replaces
// it, and kl570 says where.
TEST_F(LibraryEndToEnd, ADamagedListFileIsKeptAsBad) {
  ASSERT_EQ(kl570_test::Run(std::string(KL570_TOOL) + " machine init " + ShellQuoted(folder_.string()) + " --os xp").status, 0);
  ASSERT_EQ(kl570("make-mp3 'C:\\Music\\a.mp3' --seconds 1").status, 0);
  const fs::path list = folder_ / "drives/C/Program Files/Virelo/DATA/VIRELO.LST";
  // Content that starts with "LIST" but cannot be read as a whole list file.
  std::ofstream(list, std::ios::binary) << "LIST\x02 a list file of another version";
  CommandRun add = kl570("library add 'C:\\Music\\a.mp3'");
  // The add still succeeds, keeps the old file byte for byte as VIRELO.LST.BAD, and writes a new
  // list holding the one song.
  EXPECT_EQ(add.status, 0) << add.out;
  EXPECT_NE(add.out.find("could not be read whole"), std::string::npos) << add.out;
  EXPECT_NE(add.out.find("VIRELO.LST.BAD"), std::string::npos) << add.out;
  EXPECT_EQ(ReadAll(fs::path(list.string() + ".BAD")), "LIST\x02 a list file of another version");
  EXPECT_EQ(le16(ReadAll(list), 74), 1);
}

// Names whose double-byte characters end in 0x5C (運 錦 禱 in GBK, 表 能 in
// Shift-JIS) go through the commands and keep every byte.
TEST_F(LibraryEndToEnd, BackslashTrailBytesKeepTheirNames) {
  struct Case {
    const char* lang;
    const char* folder;
    const char* song;
    const char* list;
    std::string songBytes;  // the song's name in the machine's code page
  } cases[] = {
      {"0804", "運動", "錦", "禱", "\xE5\x5C.mp3"},
      {"0411", "表示", "能", "表", "\x94\x5C.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    // Each case starts a new machine in another language.
    fs::remove_all(folder_);
    ASSERT_EQ(kl570_test::Run(std::string(KL570_TOOL) + " machine init " + ShellQuoted(folder_.string()) +
                              " --lang " + c.lang)
                  .status,
              0);
    const std::string folder = std::string("C:\\") + c.folder, song = folder + "\\" + c.song + ".mp3";
    ASSERT_EQ(kl570("make-mp3 '" + song + "' --seconds 1").status, 0);
    ASSERT_TRUE(fs::exists(folder_ / "drives/C" / c.folder / (std::string(c.song) + ".mp3")));
    std::ofstream(folder_ / "drives/C" / c.folder / (std::string(c.song) + ".LRC")) << "[00:00.00]x";
    CommandRun add = kl570("library add --list " + std::string(c.list) + " '" + folder + "'");
    ASSERT_EQ(add.status, 0) << add.out;
    EXPECT_NE(add.out.find("1 added"), std::string::npos) << add.out;
    std::string lst = ReadAll(folder_ / "drives/C/Program Files/Virelo/DATA/VIRELO.LST");
    std::string path = cText(lst, 116, 260);
    // The name part of the stored path, starting at the offset in byte 264, must equal the song's
    // bytes. This shows the 0x5C trail byte was not taken as a folder separator.
    EXPECT_EQ(path.substr(static_cast<unsigned char>(lst[116 + 264])), c.songBytes);

    // The m3u holds the song's raw code page bytes and a CRLF; reading it must print the full path
    // in UTF-8.
    std::ofstream(folder_ / "drives/C" / c.folder / (std::string(c.list) + ".m3u")) << c.songBytes << "\r\n";
    CommandRun m3u = kl570("m3u read '" + folder + "\\" + c.list + ".m3u'");
    EXPECT_NE(m3u.out.find(song), std::string::npos) << m3u.out;

    // A flash player at E: receives the download; its files appear under devices/player0/data.
    ASSERT_EQ(kl570("vplayer add --kind flash --letter E").status, 0);
    CommandRun download = kl570("player download --all");
    ASSERT_EQ(download.status, 0) << download.out;
    const fs::path data = folder_ / "devices/player0/data";
    EXPECT_TRUE(fs::exists(data / (std::string(c.song) + ".mp3")));
    EXPECT_TRUE(fs::exists(data / (std::string(c.song) + ".LRC")));
    CommandRun remove = kl570("player delete " + std::string(c.song) + ".mp3 --yes");
    ASSERT_EQ(remove.status, 0) << remove.out;
    EXPECT_FALSE(fs::exists(data / (std::string(c.song) + ".mp3")));
  }
}

// A machine folder that is none is an error, never a machine of defaults.
TEST_F(LibraryEndToEnd, AFolderWithoutAMachineIsRefused) {
  // The folder exists but holds no machine. The command must fail with status 1 and leave the
  // folder empty, writing not even machine.ini.
  fs::create_directories(folder_);
  CommandRun show = kl570("library show");
  EXPECT_EQ(show.status, 1);
  EXPECT_NE(show.out.find("is not a simulated machine"), std::string::npos) << show.out;
  EXPECT_FALSE(fs::exists(folder_ / "machine.ini"));
  EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
