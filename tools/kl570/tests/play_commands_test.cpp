// kl570 play and lrc as a user runs them on a simulated machine: songs
// heard through the machine's sound card, the keys, the repeat and
// shuffle walks, songs that cannot play, a CD track over the virtual
// drive, and the lyric line the player shows at a position.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "tools/kl570/tests/run_kl570.h"

namespace {

namespace fs = std::filesystem;

using kl570_test::CommandRun;
using kl570_test::JsonValues;
using kl570_test::ShellQuoted;

// The lines of a command's output.
std::vector<std::string> LinesOf(const std::string& out) {
  // Splits on '\n' and stops once start passes the end, so a final newline adds no empty line,
  // while an empty line in the middle stays as "". For example, "a\n\nb\n" gives "a", "", "b", and
  // empty output gives no lines.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The lines that start with one of the prefixes, in order.
std::vector<std::string> Events(const std::string& out) {
  // Each line is tested against every prefix, and no prefix starts another, so a line is kept at
  // most once. An "end of song" line is cut down to the bare phrase, so callers compare it without
  // whatever follows it; every other matching line is kept whole.
  std::vector<std::string> events;
  for (const std::string& line : LinesOf(out))
    for (const char* prefix : {"playing ", "end of song", "stopped", "paused", "resumed", "quit", "cannot play"})
      if (line.rfind(prefix, 0) == 0) events.push_back(line.rfind("end of song", 0) == 0 ? "end of song" : line);
  return events;
}

// Creates any missing parent folders first. The stream is binary, so CR LF endings and high bytes
// in lyric files reach the disk unchanged, and an existing file is replaced.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Each test gets a fresh machine initialised with --lang 0804 inside its own mkdtemp folder, with
// the TimeScale line rewritten before any command runs; TearDown removes the whole folder with
// everything the test left in it.
class PlayCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so the template must be a writable array rather than a
    // string literal.
    char base[] = "/tmp/kl570-play-XXXXXX";
    ASSERT_NE(::mkdtemp(base), nullptr);
    top_ = base;
    // The machine sits one level below top_, so recordings, the key fifo and lyric files can lie
    // beside it and still go in TearDown.
    machine_ = top_ / "machine";
    ASSERT_EQ(kl570_test::Run(std::string(KL570_TOOL) + " machine init " + ShellQuoted(machine_.string()) +
                              " --lang 0804").status,
              0);
    // A tenth of the machine's time passes in the host's.
    fs::path ini = machine_ / "machine.ini";
    std::string text = kl570_test::ReadAll(ini);
    // The pattern takes the rest of each TimeScale= line up to CR or LF, so either line ending
    // survives; a file without such a line is written back unchanged.
    text = std::regex_replace(text, std::regex("TimeScale=[^\r\n]*"), "TimeScale=0.1");
    WriteFile(ini, text);
  }
  void TearDown() override { fs::remove_all(top_); }

  // The prefix shared by run() and the PlaySession commands; it ends in a space so words can be
  // appended directly.
  std::string tool() const { return std::string(KL570_TOOL) + " --machine " + ShellQuoted(machine_.string()) + " "; }
  // Keys come from nowhere: stdin is at its end from the start.
  CommandRun run(const std::string& words) { return kl570_test::Run("timeout 120 " + tool() + words + " </dev/null"); }
  // Maps a path relative to drive C onto the host: host("Music/tone.mp3") is
  // machine/drives/C/Music/tone.mp3, the file that C:\Music\tone.mp3 names inside the machine.
  fs::path host(const std::string& relative) const { return machine_ / "drives" / "C" / relative; }
  // Seconds are passed as text, so fractions such as "0.5" reach make-mp3 as written, and the
  // --title option is left out when the title is empty.
  void makeSong(const std::string& windowsPath, const std::string& seconds, const std::string& title = "") {
    CommandRun made = run("make-mp3 " + ShellQuoted(windowsPath) + " --seconds " + seconds +
                          (title.empty() ? "" : " --title " + title));
    ASSERT_EQ(made.status, 0) << made.out;
  }

  fs::path top_, machine_;
};

// kl570 play with keys typed by the test: it reads the output line by
// line and types a key once the line it waits for has come.
class PlaySession {
 public:
  // The fifo name is fixed, so two sessions in one folder share the path; the repeat-mode test
  // removes it between cases. Because keys_ stays open for writing until finish, the child never
  // reads end of input, unlike run(), whose stdin is /dev/null.
  PlaySession(const fs::path& folder, const std::string& command) : fifo_(folder / "keys") {
    ::mkfifo(fifo_.c_str(), 0600);
    // Opened for reading and writing, the pipe never waits for its other end.
    keys_ = ::open(fifo_.c_str(), O_RDWR | O_CLOEXEC);
    // popen goes through the shell, so the command may carry quoting and redirection, and stderr
    // is merged into the stream read here. timeout ends a player that never quits, and the session
    // then gets timeout's status rather than the player's.
    out_ = ::popen(("timeout 120 " + command + " <" + ShellQuoted(fifo_.string()) + " 2>&1").c_str(), "r");
  }
  // Finishing in the destructor lets a test that leaves early through a failed ASSERT still drain
  // the output, reap the child and close the key pipe.
  ~PlaySession() { finish(); }

  // Reads lines until one starts with the prefix; false at the end of output.
  bool waitFor(const std::string& prefix) {
    // Every line read is appended to text_, so failure messages show all output so far. Lines
    // passed over while waiting are consumed, so a later waitFor sees only lines after the match.
    // A line longer than 4095 bytes arrives in pieces, and each piece is tested on its own.
    char line[4096];
    while (out_ && std::fgets(line, sizeof line, out_)) {
      text_ += line;
      if (std::string(line).rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  // Keys are written raw with no newline. An arrow key is its whole escape sequence in one write,
  // and the write must take every byte at once.
  void type(const std::string& keys) { ASSERT_EQ(::write(keys_, keys.data(), keys.size()), ssize_t(keys.size())); }
  // The exit status once the command has ended.
  int finish() {
    // Only the first call drains, closes and records the status; later calls, including the
    // destructor's, return the stored value. A child ended by a signal gives -1.
    if (out_) {
      char line[4096];
      while (std::fgets(line, sizeof line, out_)) text_ += line;
      int status = ::pclose(out_);
      out_ = nullptr;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The key pipe closes only after pclose has waited, so each session types q before finishing;
    // otherwise the run lasts until timeout stops it.
    if (keys_ >= 0) ::close(keys_);
    keys_ = -1;
    return status_;
  }
  const std::string& text() const { return text_; }

 private:
  // keys_ is -1 once closed, out_ is null after pclose, status_ stays -1 until a normal exit, and
  // text_ holds every byte of output read.
  fs::path fifo_;
  int keys_ = -1;
  FILE* out_ = nullptr;
  int status_ = -1;
  std::string text_;
};

// The recording made through --record is checked against mpg123's decoding of the same file: equal
// sample counts, and a mix of one against the other, inverted, whose peak stays under 0.0001.
TEST_F(PlayCommands, TheCardPlaysTheDecodedSongAndTheEndIsReported) {
  makeSong("C:\\Music\\tone.mp3", "3");
  fs::path heard = top_ / "heard.wav", reference = top_ / "reference.wav";
  CommandRun played = run("play 'C:\\Music\\tone.mp3' --record " + ShellQuoted(heard.string()));
  ASSERT_EQ(played.status, 0) << played.out;
  // Off a terminal: a line per change, no escape codes.
  EXPECT_EQ(played.out.find('\x1B'), std::string::npos) << played.out;
  // Only the playing line is compared whole: index 1/1, the machine path and the length 0:03 of
  // the three-second song.
  EXPECT_EQ(Events(played.out),
            (std::vector<std::string>{"playing 1/1: C:\\Music\\tone.mp3 [0:03]", "end of song", "stopped"}))
      << played.out;

  // The reference is decoded on the host from the file behind C:\Music\tone.mp3, found through
  // host().
  ASSERT_EQ(kl570_test::Run("mpg123 -q -w " + ShellQuoted(reference.string()) + " " +
                            ShellQuoted(host("Music/tone.mp3").string()))
                .status,
            0);
  CommandRun framesHeard = kl570_test::Run("soxi -s " + ShellQuoted(heard.string()));
  CommandRun framesDecoded = kl570_test::Run("soxi -s " + ShellQuoted(reference.string()));
  ASSERT_EQ(framesHeard.status, 0) << framesHeard.out;
  // soxi -s prints the number of samples, so equal output means equal length.
  EXPECT_EQ(framesHeard.out, framesDecoded.out);
  // The difference of the two is silence.
  CommandRun difference = kl570_test::Run("sox -m -v 1 " + ShellQuoted(heard.string()) + " -v -1 " +
                                          ShellQuoted(reference.string()) + " -n stat");
  std::smatch peak;
  // sox -m adds the heard file at volume 1 to the reference at volume -1, which subtracts them,
  // and stat reports the peak; the capture keeps any sign.
  ASSERT_TRUE(std::regex_search(difference.out, peak, std::regex("Maximum amplitude:\\s*([-0-9.]+)"))) << difference.out;
  EXPECT_LE(std::atof(peak[1].str().c_str()), 0.0001) << difference.out;
  // The card records only while the command asked it to.
  EXPECT_EQ(kl570_test::ReadAll(machine_ / "devices/audio/device.ini").find(heard.string()), std::string::npos);
}

// The lyric file shares the song's stem with an upper-case .LRC extension. One text line carries
// two stamps, and the [ti:] tag adds no lyric.
TEST_F(PlayCommands, LyricLinesShowInTimeWhilePlaying) {
  makeSong("C:\\Music\\tone.mp3", "3");
  WriteFile(host("Music/tone.LRC"), "[ti:Tone]\n[00:00.50]first[00:01.50]second\n");
  CommandRun played = run("play 'C:\\Music\\tone.mp3'");
  ASSERT_EQ(played.status, 0) << played.out;
  std::vector<std::string> lyrics;
  for (const std::string& line : LinesOf(played.out))
    if (line.rfind("lyric at ", 0) == 0) lyrics.push_back(line.substr(line.find(": ") + 2));
  // Each "lyric at ...: text" line is reduced to the text after its first ": ", so only the order
  // and the words are compared.
  EXPECT_EQ(lyrics, (std::vector<std::string>{"first", "second"})) << played.out;
}

TEST_F(PlayCommands, KeysPauseResumeWalkTheGroupAndQuit) {
  makeSong("C:\\Music\\a.mp3", "60", "A");
  makeSong("C:\\Music\\b.mp3", "60", "B");
  PlaySession play(top_, tool() + "play 'C:\\Music'");
  ASSERT_TRUE(play.waitFor("playing 1/2: A")) << play.text();
  play.type(" ");
  ASSERT_TRUE(play.waitFor("paused at")) << play.text();
  play.type(" ");
  ASSERT_TRUE(play.waitFor("resumed at")) << play.text();
  play.type("n");
  ASSERT_TRUE(play.waitFor("playing 2/2: B")) << play.text();
  // Next on the last song wraps even with repeat off.
  play.type("n");
  ASSERT_TRUE(play.waitFor("playing 1/2: A")) << play.text();
  // Previous on the first song wraps to the last, just as next on the last wraps to the first.
  play.type("p");
  ASSERT_TRUE(play.waitFor("playing 2/2: B")) << play.text();
  play.type("\x1B[C");  // five seconds on
  play.type("q");
  // The prefix "quit at 0:0" already means under ten seconds. The check below requires the two
  // digits to be at least 05, because the right arrow moved at least five seconds into B.
  ASSERT_TRUE(play.waitFor("quit at 0:0")) << play.text();
  EXPECT_EQ(play.finish(), 0) << play.text();
  std::smatch at;
  ASSERT_TRUE(std::regex_search(play.text(), at, std::regex("quit at 0:(\\d\\d)"))) << play.text();
  EXPECT_GE(std::atoi(at[1].str().c_str()), 5) << play.text();
}

// A runs 20 s and B 1 s, so after n jumps to B it ends almost at once. Repeat 0 stops, 1 starts
// again at the first song, and 2 plays B again.
TEST_F(PlayCommands, TheEndOfTheLastSongFollowsTheRepeatMode) {
  makeSong("C:\\Music\\a.mp3", "20", "A");
  makeSong("C:\\Music\\b.mp3", "1", "B");
  struct Case {
    const char* repeat;
    const char* afterTheEnd;
  };
  for (const Case& c : {Case{"0", "stopped"}, Case{"1", "playing 1/2: A"}, Case{"2", "playing 2/2: B"}}) {
    SCOPED_TRACE(std::string("repeat ") + c.repeat);
    // Each case is a new session in the same folder, so the fifo path is shared; it is removed at
    // the end of every case.
    PlaySession play(top_, tool() + "play 'C:\\Music' --repeat " + c.repeat);
    ASSERT_TRUE(play.waitFor("playing 1/2: A")) << play.text();
    play.type("n");
    ASSERT_TRUE(play.waitFor("playing 2/2: B")) << play.text();
    ASSERT_TRUE(play.waitFor("end of song")) << play.text();
    // Lines read while waiting are consumed, so the expected event must come after "end of song".
    ASSERT_TRUE(play.waitFor(c.afterTheEnd)) << play.text();
    // q is typed even after "stopped", and the exit status must still be 0.
    play.type("q");
    EXPECT_EQ(play.finish(), 0) << play.text();
    fs::remove(top_ / "keys");
  }
}

TEST_F(PlayCommands, ShufflePlaysEverySongOnceThenStops) {
  // Four half-second songs, each titled with one letter, so the whole shuffle finishes without
  // keys.
  for (const char* name : {"a", "b", "c", "d"}) makeSong(std::string("C:\\Music\\") + name + ".mp3", "0.5", name);
  CommandRun played = run("play 'C:\\Music' --shuffle --repeat 0");
  ASSERT_EQ(played.status, 0) << played.out;
  std::multiset<std::string> titles;
  std::vector<std::string> events = Events(played.out);
  for (const std::string& e : events)
    if (e.rfind("playing ", 0) == 0) titles.insert(e.substr(e.find(": ") + 2, 1));
  EXPECT_EQ(titles, (std::multiset<std::string>{"a", "b", "c", "d"})) << played.out;
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "stopped") << played.out;
}

TEST_F(PlayCommands, SongsThatCannotPlayAreLeftOut) {
  makeSong("C:\\Music\\good.mp3", "1", "Good");
  // 4096 bytes of 'x' with an .mp3 name: a file that cannot play.
  WriteFile(host("Music/words.mp3"), std::string(4096, 'x'));
  // The first two kilobytes of a song: it plays what is there and ends.
  std::string whole = kl570_test::ReadAll(host("Music/good.mp3"));
  WriteFile(host("Cut/cut.mp3"), whole.substr(0, 2048));

  CommandRun folder = run("play 'C:\\Music'");
  EXPECT_EQ(folder.status, 0) << folder.out;
  // The folder play names the bad file in its output, but the good song is still 1/1, so the bad
  // one is left out of the count.
  EXPECT_NE(folder.out.find("words.mp3"), std::string::npos) << folder.out;
  EXPECT_NE(folder.out.find("playing 1/1: Good"), std::string::npos) << folder.out;

  CommandRun cut = run("play 'C:\\Cut\\cut.mp3'");
  EXPECT_EQ(cut.status, 0) << cut.out;
  // This ASSERT keeps back() off an empty vector below.
  ASSERT_FALSE(Events(cut.out).empty()) << cut.out;
  EXPECT_EQ(Events(cut.out).back(), "stopped") << cut.out;

  struct Refused {
    const char* words;
    int status;
  };
  // Status 1 is for a file that cannot play or does not exist. Status 2 is for usage: no argument,
  // repeat 3 (the other tests use 0 to 2), a negative seek, and --cd given together with a path.
  for (const Refused& r : {Refused{"play 'C:\\Music\\words.mp3'", 1}, Refused{"play 'C:\\Music\\gone.mp3'", 1},
                           Refused{"play", 2}, Refused{"play 'C:\\Music' --repeat 3", 2},
                           Refused{"play 'C:\\Music' --seek -1", 2}, Refused{"play 'C:\\Music' --cd 1", 2}}) {
    SCOPED_TRACE(r.words);
    CommandRun refused = run(r.words);
    EXPECT_EQ(refused.status, r.status) << refused.out;
  }
}

TEST_F(PlayCommands, ACdTrackPlaysOverTheVirtualDrive) {
  fs::path disc = top_ / "disc";
  // Three tracks of 2, 30 and 1 seconds; vcd add then puts the disc's ini in drive F.
  CommandRun made = run("vcd make-disc " + ShellQuoted(disc.string()) + " --tracks 3 --seconds 2,30,1");
  ASSERT_EQ(made.status, 0) << made.out;
  ASSERT_EQ(run("vcd add " + ShellQuoted((disc / "disc.ini").string()) + " --letter F").status, 0);

  // --seek 3000 starts 3 s in, which is why the quit position checked below must be at least 0:03.
  PlaySession play(top_, tool() + "play --cd 2 --seek 3000");
  // The title and length come from the disc: the second of three tracks, 30 s long.
  ASSERT_TRUE(play.waitFor("playing 2/3: Track 02 [0:30]")) << play.text();
  play.type(" ");
  ASSERT_TRUE(play.waitFor("paused at 0:0")) << play.text();
  play.type(" ");
  ASSERT_TRUE(play.waitFor("resumed at 0:0")) << play.text();
  play.type("q");
  ASSERT_TRUE(play.waitFor("quit at 0:0")) << play.text();
  EXPECT_EQ(play.finish(), 0) << play.text();
  std::smatch at;
  ASSERT_TRUE(std::regex_search(play.text(), at, std::regex("quit at 0:(\\d\\d)"))) << play.text();
  EXPECT_GE(std::atoi(at[1].str().c_str()), 3) << play.text();

  // Track 7 of a three-track disc is a run failure with status 1, not a usage error with status 2.
  CommandRun missing = run("play --cd 7");
  EXPECT_EQ(missing.status, 1) << missing.out;
}

// The lines a lyric file shows, as `kl570 lrc line` tells them.
TEST_F(PlayCommands, LrcLineFollowsTheDisplayRule) {
  // Covers stamps with one, two or three fraction digits (12.5 is 12500 ms, 12.505 is 12505 ms), a
  // minute without fraction (1:02 is 62000 ms), seconds past 59 (70.00 is 70000 ms), one text
  // under two stamps, an overlong minute field and a malformed stamp, neither of which ever shows.
  WriteFile(top_ / "song.lrc",
            "[ti:Title]\n[ar:Artist]\n"
            "[00:05.00]one[00:07.00]two\n"
            "[00:10.00][00:40.00]Chorus\n"
            "[00:12.5]half\n[00:12.505]units\n[1:02]minute\n"
            "[00:70.00]\xCD\xF5\xB7\xC6 \x81[00:80.00]\n"
            "[99999999999999999999:00]never\n[00:xx]bad\n");
  // [offset:+500] makes [00:01.00] show 500 ms early, from 500 ms on. The late file's -500,
  // written after a space, makes it show from 1500 ms, and both files use CR LF.
  WriteFile(top_ / "early.lrc", "[offset:+500]\r\n[00:01.00]x\r\n");
  WriteFile(top_ / "late.lrc", "[offset: -500]\r\n[00:01.00]x\r\n");
  struct Case {
    const char* file;
    const char* position;
    const char* line;
  };
  // The position is in milliseconds, and before the first stamp the output is an empty line. For
  // example, 12499 still shows Chorus from 10000, 39999 still shows units, and 40000 shows Chorus
  // again through its second stamp.
  for (const Case& c : {Case{"song.lrc", "0", ""}, Case{"song.lrc", "4999", ""}, Case{"song.lrc", "5000", "one"},
                        Case{"song.lrc", "6999", "one"}, Case{"song.lrc", "7000", "two"},
                        Case{"song.lrc", "10000", "Chorus"}, Case{"song.lrc", "12499", "Chorus"},
                        Case{"song.lrc", "12500", "half"}, Case{"song.lrc", "12505", "units"},
                        Case{"song.lrc", "39999", "units"}, Case{"song.lrc", "40000", "Chorus"},
                        Case{"song.lrc", "62000", "minute"},
                        // A double-byte character whose second byte is "[" opens no tag.
                        Case{"song.lrc", "90000", "王菲 乕00:80.00]"}, Case{"early.lrc", "499", ""},
                        Case{"early.lrc", "500", "x"}, Case{"late.lrc", "1499", ""}, Case{"late.lrc", "1500", "x"}}) {
    SCOPED_TRACE(std::string(c.file) + " at " + c.position);
    CommandRun shown = run("lrc line " + ShellQuoted((top_ / c.file).string()) + " " + c.position);
    ASSERT_EQ(shown.status, 0) << shown.out;
    // The output must be exactly the line and one newline, with nothing around it.
    EXPECT_EQ(shown.out, std::string(c.line) + "\n");
  }

  CommandRun json = run("lrc line " + ShellQuoted((top_ / "song.lrc").string()) + " 41000 --json");
  // At 41000 the line in effect is the second Chorus, so lineTime reports its stamp, 40000.
  EXPECT_EQ(JsonValues(json.out, "shows"), std::vector<std::string>{"lyric"}) << json.out;
  EXPECT_EQ(JsonValues(json.out, "lineTime"), std::vector<std::string>{"40000"}) << json.out;
  json = run("lrc line " + ShellQuoted((top_ / "song.lrc").string()) + " 100 --json");
  // At 100 ms no stamp has been reached yet, so the player shows the elapsed time instead of a
  // lyric.
  EXPECT_EQ(JsonValues(json.out, "shows"), std::vector<std::string>{"elapsed time"}) << json.out;

  CommandRun dump = run("lrc dump " + ShellQuoted((top_ / "late.lrc").string()) + " --json");
  ASSERT_EQ(dump.status, 0) << dump.out;
  EXPECT_EQ(JsonValues(dump.out, "offset"), std::vector<std::string>{"-500"});
  // dump keeps the raw stamp, 1000, and reports the offset apart from it; the line shows at 1500
  // only because the offset is applied when the line is looked up.
  EXPECT_EQ(JsonValues(dump.out, "time"), std::vector<std::string>{"1000"});
  EXPECT_EQ(JsonValues(dump.out, "text"), std::vector<std::string>{"x"});
  dump = run("lrc dump " + ShellQuoted((top_ / "song.lrc").string()));
  // The text dump writes m:ss.mmm, two spaces, then the text, and gives each stamp its own entry,
  // so the later Chorus appears at 0:40.000.
  EXPECT_NE(dump.out.find("0:40.000  Chorus\n"), std::string::npos) << dump.out;

  WriteFile(top_ / "empty.lrc", "");
  for (const std::string& words : {"lrc line " + ShellQuoted((top_ / "missing.lrc").string()) + " 0",
                                   "lrc dump " + ShellQuoted((top_ / "empty.lrc").string())})
    EXPECT_EQ(run(words).status, 1) << words;
  // x.lrc does not exist, yet these give 2, so usage is checked before any file is opened.
  for (const char* words : {"lrc line x.lrc", "lrc line x.lrc -5", "lrc line x.lrc 12abc", "lrc", "lrc show x"})
    EXPECT_EQ(run(words).status, 2) << words;
}

}  // namespace
