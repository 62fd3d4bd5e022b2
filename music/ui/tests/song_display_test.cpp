#include "music/ui/song_display.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cstring>

#include "music/playback/tests/recording_frame.h"
#include "music/ui/tests/kit_machine.h"
#include "platform/media/fake_backend.h"
#include "platform/testing/temp_machine.h"
#include "platform/win/paths.h"

namespace {

using namespace virelo;

// The library window's display, 171 pixels wide: a glass of 155 between
// its caps, the seek bar's thumb moving over 148 of them.
class SongDisplayTest : public testing::Test {
 protected:
  SongDisplayTest() : selectBackend(backend), controller(frame, 1252, nullptr) {
    const char path[] = "C:\\Music\\Harbour.mp3";
    std::memcpy(record.path, path, sizeof path);
    record.nameOffset = 9;
    record.durationMs = 200'000;
    backend.setDuration(win::HostPathOf(path), 200.0);
    group.add(&record);
    frame.shown = &group;
    display = new SongDisplay(1117, true, controller, texts, &parent);
    display->setGeometry(0, 0, 171, 48);
    parent.show();
  }

  void play() {
    ASSERT_EQ(controller.startSong(&group, &record), 1);
    display->setShowing(frame.panel.showing);
  }
  void clickAt(QPoint at) { QTest::mouseClick(display, Qt::LeftButton, {}, at); }

  QApplication& application = uitest::Application();
  kltest::TempMachine machine;
  media::FakeMediaBackend backend;
  media::ScopedMediaBackend selectBackend;
  playbacktest::RecordingFrame frame;
  SongGroup group{CollectionKind::PcLibrary, GroupKind::UserList, "one"};
  SongRecord record{};
  PlaybackController controller;
  LanguageTexts texts;
  QWidget parent;
  SongDisplay* display = nullptr;
};

TEST_F(SongDisplayTest, AClickOnTheTimeLineCyclesTheTimeModeWhileNoLyricsAreLoaded) {
  const QPoint timeLine(80, 22);
  clickAt(timeLine);
  EXPECT_EQ(display->timeMode(), kTimeElapsed) << "without a song the display takes no clicks";
  play();
  EXPECT_FALSE(display->lines().logo);
  for (int expected : {kTimeRemaining, kTimeTotal, kTimeElapsed}) {
    clickAt(timeLine);
    EXPECT_EQ(display->timeMode(), expected);
  }
  controller.lyrics().loadLyricBytes("[00:00.00]Morning light upon the harbour\n");
  clickAt(timeLine);
  EXPECT_EQ(display->timeMode(), kTimeElapsed) << "with lyrics loaded the click does nothing";
  display->Redraw();
  EXPECT_TRUE(display->lines().lyricLine);
  EXPECT_EQ(display->lines().secondLine, "Morning light upon the harbour");
}

TEST_F(SongDisplayTest, DraggingTheThumbSeeksWithinTheBar) {
  play();
  ASSERT_TRUE(display->lines().seekBar);
  const int seekY = 37;
  QTest::mousePress(display, Qt::LeftButton, {}, QPoint(8 + 74, seekY));
  EXPECT_TRUE(display->seeking());
  EXPECT_EQ(display->lastPositionMs(), 74 * 200'000 / 148) << "the display follows the thumb while seeking";
  // Past the right end: the thumb stops at the bar's end, the song's end.
  QTest::mouseMove(display, QPoint(400, seekY));
  QTest::mouseRelease(display, Qt::LeftButton, {}, QPoint(400, seekY));
  EXPECT_FALSE(display->seeking());
  EXPECT_EQ(display->lastPositionMs(), 200'000);
  ASSERT_TRUE(backend.playing());
  EXPECT_DOUBLE_EQ(backend.playing()->position, 200.0);
  // Before the left end: the start.
  QTest::mousePress(display, Qt::LeftButton, {}, QPoint(2, seekY));
  QTest::mouseRelease(display, Qt::LeftButton, {}, QPoint(2, seekY));
  EXPECT_DOUBLE_EQ(backend.playing()->position, 0.0);
}

// The columns of the lyric row (y 16 to 31) between the caps where text is
// drawn, as the widget shows them: first and last, or {-1, -1} when there
// is none.
std::pair<int, int> lyricInk(SongDisplay& display) {
  QImage picture = display.grab().toImage();
  int first = -1, last = -1;
  for (int x = 8; x < picture.width() - 8; ++x)
    for (int y = 17; y < 30; ++y)
      if (qGray(picture.pixel(x, y)) < 110) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

// The display as wide as the mini player's: a line that fits its glass (8 to 163) shows
// whole and centred from its first moment; a longer one begins at the
// glass's left edge, stands still for 960 ms and then scrolls until its
// end is in view.
TEST_F(SongDisplayTest, ALyricLineShowsWholeWhereItFitsAndScrollsOnlyWhereItDoesNot) {
  play();
  const int glassLeft = 8, glassRight = 171 - 8 - 1;
  controller.lyrics().loadLyricBytes("[00:00.00]Morning light\n[00:10.00]" + std::string(60, 'W') + "\n");
  display->Redraw();
  ASSERT_TRUE(display->lines().lyricLine);
  auto [first, last] = lyricInk(*display);
  ASSERT_GE(first, 0);
  EXPECT_GT(first, glassLeft + 4) << "nothing of a short line is cut";
  EXPECT_LT(last, glassRight - 4);
  EXPECT_LE(std::abs((first - glassLeft) - (glassRight - last)), 3) << "centred";

  auto rowAt = [&](double seconds) {
    EXPECT_TRUE(backend.setPosition(seconds));
    display->Redraw();
    return display->grab().toImage().copy(QRect(0, 16, 171, 15));
  };
  const QImage atLine = rowAt(10.0);
  auto [from, to] = lyricInk(*display);
  EXPECT_LE(from, glassLeft + 2) << "a long line begins at the glass's left edge";
  EXPECT_GE(to, glassRight - 2);
  EXPECT_EQ(rowAt(10.9), atLine) << "it stands still for 960 ms";
  EXPECT_NE(rowAt(12.0), atLine) << "then it moves";
  EXPECT_EQ(rowAt(60.0), rowAt(70.0)) << "and stops once its end is in view";
}

}  // namespace
