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

}  // namespace
