// The progress display on a terminal and off one, over a stream and a clock
// of the test's own.
#include "platform/terminal/progress_display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/terminal/text_columns.h"

namespace {

using terminal::ProgressDisplay;
using terminal::ProgressState;
using terminal::ProgressUnit;

// A display writing into memory, on a terminal or not, with a clock the
// test moves.
class Captured {
 public:
  // clockMs reads the member now through this, so the display must not outlive the Captured that
  // holds it.
  Captured(bool onTerminal, int columns) {
    stream_ = ::open_memstream(&buffer_, &size_);
    terminal::TerminalOutput out;
    out.stream = stream_;
    out.terminal = onTerminal;
    out.columns = [columns] { return columns; };
    out.clockMs = [this] { return now; };
    display.emplace(out);
  }
  // The display goes first because its destructor calls end(), which may still write to the
  // stream.
  ~Captured() {
    display.reset();
    std::fclose(stream_);
    std::free(buffer_);
  }
  std::string text() {
    std::fflush(stream_);
    // After fflush, open_memstream's buffer and size describe everything written so far.
    return std::string(buffer_, size_);
  }

  std::uint64_t now = 5000;
  std::optional<ProgressDisplay> display;

 private:
  std::FILE* stream_ = nullptr;
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
};

// Off a terminal, begin() with an empty name and update() print nothing, and each step() prints a
// line with the name set before it. The bars hold 1*20/3 = 6, 2*20/3 = 13 and 20 '#', and the long
// name is not cut at 20 columns.
TEST(ProgressDisplay, OffATerminalEachStepIsOnePlainLineWithTheNameWhole) {
  Captured c(false, 20);
  ProgressDisplay& d = *c.display;
  d.message("Downloading");
  d.begin("", 3, ProgressUnit::Items);
  d.setName("a.mp3");
  d.update(0);
  c.now += 2000;
  d.step(1);
  d.setName("周杰伦 - 七里香（完整版）.mp3");
  d.step(2);
  d.setName("b.mp3");
  d.step(3);
  d.end();
  EXPECT_EQ(c.text(),
            "Downloading\n"
            "[######..............] 1/3 a.mp3\n"
            "[#############.......] 2/3 周杰伦 - 七里香（完整版）.mp3\n"
            "[####################] 3/3 b.mp3\n");
}

// Only the two begin() lines appear. Updates and end() print nothing off a terminal, and a done of
// 0 at begin() leaves out the bar.
TEST(ProgressDisplay, OffATerminalATaskWithANameStartsWithItsLine) {
  Captured c(false, 20);
  ProgressDisplay& d = *c.display;
  d.setJob(1, 2);
  d.begin("Track 01.wav", 1000, ProgressUnit::Bytes);
  d.update(500);
  d.setJob(2, 2);
  d.update(1000);  // the place changes with the next task, not this one's end
  d.begin("Track 02.wav", 1000, ProgressUnit::Bytes);
  d.update(1000);
  d.end();
  EXPECT_EQ(c.text(), "1/2 Track 01.wav\n2/2 Track 02.wav\n");
}

TEST(ProgressDisplay, PlainLinesForEveryKindOfTask) {
  struct Case {
    ProgressState state;
    std::string line;
  };
  // The rows cover no work done (no bar), 42336000 bytes shown as 40.4 MiB, plain bytes, items
  // with a job place, a size of 0 (name only), and a newline in the name, expected as '?'.
  const Case cases[] = {
      {{"Track 01.wav", ProgressUnit::Bytes, 42336000, 0, 1, 3}, "1/3 Track 01.wav"},
      {{"Track 01.wav", ProgressUnit::Bytes, 42336000, 42336000, 1, 3},
       "1/3 [####################] 40.4/40.4 MiB Track 01.wav"},
      {{"small", ProgressUnit::Bytes, 1000, 500, 0, 0}, "[##########..........] 500/1000 B small"},
      {{"Erasing", ProgressUnit::Items, 4, 1, 3, 10}, "3/10 [#####...............] 1/4 Erasing"},
      {{"The update is done.", ProgressUnit::Items, 0, 0, 10, 10}, "10/10 The update is done."},
      {{"bad\nname", ProgressUnit::Items, 2, 2, 0, 0}, "[####################] 2/2 bad?name"},
  };
  for (const Case& c : cases) EXPECT_EQ(terminal::PlainProgressLine(c.state), c.line);
}

TEST(ProgressDisplay, OnATerminalTheBarIsRedrawnInPlaceAtMostEveryInterval) {
  Captured c(true, 80);
  ProgressDisplay& d = *c.display;
  d.begin("song.mp3", 10, ProgressUnit::Items);
  std::string first = c.text();
  EXPECT_EQ(first.substr(0, 1), "\r");
  EXPECT_NE(first.find("0/10"), std::string::npos) << first;
  EXPECT_EQ(first.substr(first.size() - 3), "\033[K");
  // Within the interval nothing is drawn, not even a step.
  c.now += ProgressDisplay::kRedrawIntervalMs - 1;
  d.update(1);
  d.step(2);
  EXPECT_EQ(c.text(), first);
  // One more millisecond makes kRedrawIntervalMs since begin()'s forced draw, so update(3)
  // redraws.
  c.now += 1;
  d.update(3);
  EXPECT_NE(c.text().find(" 3/10"), std::string::npos) << c.text();
  // The end draws the bar as it stands, whenever it comes, and leaves it.
  d.update(10);
  d.end();
  std::string all = c.text();
  EXPECT_NE(all.find("10/10"), std::string::npos) << all;
  EXPECT_EQ(all.back(), '\n');
  // The only newline is the one written by end()'s breakLine.
  EXPECT_EQ(all.find('\n'), all.size() - 1) << "one line";
}

TEST(ProgressDisplay, OnATerminalEachTaskLeavesItsOwnBar) {
  Captured c(true, 80);
  ProgressDisplay& d = *c.display;
  d.setJob(1, 2);
  d.begin("first", 2, ProgressUnit::Items);
  d.update(2);
  d.setJob(2, 2);
  d.begin("second", 3, ProgressUnit::Items);
  std::string all = c.text();
  std::size_t lineEnd = all.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << all;
  std::string first = all.substr(0, lineEnd);
  // The first task's last draw, forced by end() when the second task begins, shows 2/2 before the
  // newline.
  EXPECT_NE(first.rfind("\r1/2 [####################] 2/2 first\033[K"), std::string::npos) << first;
  std::size_t second = all.find("\r2/2 [....................] 0/3 ", lineEnd);
  ASSERT_NE(second, std::string::npos) << all;
  EXPECT_NE(all.find(" second\033[K", second), std::string::npos) << all;
}

TEST(ProgressDisplay, AMessageEndsTheBarWhichComesBack) {
  Captured c(true, 80);
  ProgressDisplay& d = *c.display;
  d.begin("song.mp3", 10, ProgressUnit::Items);
  d.message("a question");
  // message() closed the line, so this draw is not held back.
  d.update(1);  // within the interval, but the bar is gone from the line
  std::string all = c.text();
  std::size_t question = all.find("\na question\n");
  ASSERT_NE(question, std::string::npos) << all;
  EXPECT_NE(all.find(" 1/10", question), std::string::npos) << all;
}

TEST(ProgressDisplay, SpeedAndTimeLeftComeFromTheClock) {
  ProgressState s{"album/track.wav", ProgressUnit::Bytes, 10u << 20, 5u << 20, 2, 4};
  // At 500 ms the task has not reached kSettleMs, so there is no speed and no time left.
  std::string early = terminal::TerminalProgressLine(s, {500}, 100);
  EXPECT_EQ(early.find("/s"), std::string::npos) << early;
  EXPECT_EQ(early.find("left"), std::string::npos) << early;
  std::string line = terminal::TerminalProgressLine(s, {2000}, 100);
  // 5 MiB in 2 s is 2.5 MiB/s, which leaves 0:02. The counts carry one pad space, and the speed
  // and time fields fill 11 and 12 columns.
  EXPECT_EQ(line, "2/4 [##########..........]  5.0/10.0 MiB   2.5 MiB/s    0:02 left album/track.wav");
  s.done = s.size;
  EXPECT_EQ(terminal::TerminalProgressLine(s, {4000}, 100).find("left"), std::string::npos);
  ProgressState items{"x", ProgressUnit::Items, 100, 1, 0, 0};
  // One item in 3 s leaves 99 items at 3 s each, which is 297 s. After an hour it is 356400 s,
  // shown as 99:00:00.
  EXPECT_NE(terminal::TerminalProgressLine(items, {3000}, 100).find("4:57 left"), std::string::npos);
  EXPECT_NE(terminal::TerminalProgressLine(items, {3600 * 1000}, 100).find("99:00:00 left"), std::string::npos);
}

TEST(ProgressDisplay, TheLineFitsTheTerminalWhateverItsWidth) {
  ProgressState s{"周杰伦 - 七里香（完整版）- 很长很长的名字.mp3", ProgressUnit::Bytes, 9u << 20, 3u << 20, 12, 15};
  for (int columns : {8, 20, 40, 60, 80, 200}) {
    std::string line = terminal::TerminalProgressLine(s, {5000}, columns);
    EXPECT_LE(terminal::DisplayColumns(line), columns - 1) << columns << ": " << line;
    EXPECT_EQ(line.find("\xef\xbf\xbd"), std::string::npos);
    if (columns >= 40) {
      // At 40 columns the head takes 30 of the 39 usable columns, leaving 8 for the name, which is
      // enough for its first two wide characters.
      EXPECT_NE(line.find("周杰"), std::string::npos) << line;
    }
  }
  std::string wide = terminal::TerminalProgressLine(s, {5000}, 200);
  EXPECT_NE(wide.find(s.name), std::string::npos) << "the whole name where it fits: " << wide;
  // Nothing to show for the clock yet: the name takes its place.
  ProgressState fresh{"Writing Resource Manager...", ProgressUnit::Items, 10, 0, 10, 14};
  // Unsettled at 0 ms, the clock is only blanks. Beside it the name would get 21 of 59 columns,
  // under its 27, so the clock is dropped and the name is shown whole.
  EXPECT_EQ(terminal::TerminalProgressLine(fresh, {0}, 60), "10/14 [..........]  0/10 Writing Resource Manager...");
  std::string narrow = terminal::TerminalProgressLine(s, {5000}, 60);
  EXPECT_NE(narrow.find("\u2026"), std::string::npos) << narrow;
  // Settled at 60 columns, a speed of 614.4 KiB/s and 0:10 left would leave the name 3 columns,
  // under kNameColumnsWanted, so they are dropped.
  EXPECT_EQ(narrow.find("/s"), std::string::npos) << "the speed gives way to the name: " << narrow;
}

}  // namespace
