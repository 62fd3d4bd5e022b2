/*
 * Checks the skinned controls in two ways. Pure rules are driven through tables of cases: the
 * knob's angle-to-level rule, the mini volume's click height and lit bars, and the mini player's
 * snap position. Widget tests instead put a control on a shown parent QWidget, drive it with QTest
 * mouse events and read back its state, signals and grabbed pixels. Each widget test calls
 * uitest::Application() first, since Qt needs an application object before any widget exists.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "music/ui/mini_player_snap.h"
#include "music/ui/mini_volume.h"
#include "music/ui/skin_button.h"
#include "music/ui/skin_pictures.h"
#include "music/ui/tests/kit_machine.h"
#include "music/ui/volume_knob.h"

namespace {

using namespace virelo;

// Read together, the cases put the knob's centre at (25, 24) and give no level within 5 pixels of
// it, 5 included. The angle is measured from straight down round through left, up and right, and t
// is its slice among 17. The level is t - 1, except that t = 0 also gives 0: 90 degrees gives t =
// 4, level 3, and a point just right of the bottom, t = 16, gives 15.
TEST(VolumeKnob, AngleRule) {
  struct Case {
    QPoint at;
    std::optional<int> level;
  } cases[] = {
      {{25, 24}, std::nullopt},  // the centre
      {{27, 26}, std::nullopt},  // within 5 pixels of it
      {{30, 24}, std::nullopt},  // 5 pixels away
      {{25, 40}, 0},             // straight down
      {{24, 40}, 0},             // just left of the bottom: the lowest level
      {{26, 40}, 15},            // just right of it: the highest
      {{10, 39}, 1},             // 45 degrees: t = 2
      {{5, 24}, 3},              // straight left, 90 degrees: t = 4
      {{25, 4}, 7},              // straight up, 180 degrees: t = 8
      {{45, 24}, 11},            // straight right, 270 degrees: t = 12
      {{46, 3}, 9},              // up and right, 225 degrees: t = 10
  };
  for (const Case& c : cases) EXPECT_EQ(KnobLevelAt(c.at), c.level) << c.at.x() << "," << c.at.y();
  // The slices are 360 / 17 degrees wide: t turns 1 just past 21.18 degrees.
  EXPECT_EQ(KnobLevelAt({25 - 38, 24 + 100}), 0);  // 20.8 degrees
  // atan(40 / 100) is 21.8 degrees, just past one slice of 21.18, so t = 1, which still maps to
  // level 0.
  EXPECT_EQ(KnobLevelAt({25 - 40, 24 + 100}), 0);  // 21.8 degrees: t = 1, level 0 too
  EXPECT_EQ(KnobLevelAt({25 - 100, 24 + 100}), 1);  // 45 degrees
}

// A click sets only the target; the level then moves one step per timer tick and levelStepped
// reports each step, so the test waits up to 15 s for the level rather than checking it at once.
TEST(VolumeKnob, TurnsOneStepPerTickToTheLevelPressed) {
  uitest::Application();
  QWidget parent;
  auto* knob = new VolumeKnob(1116, &parent);
  knob->setGeometry(0, 0, 50, 47);
  parent.show();
  knob->setLevel(8);
  std::vector<int> steps;
  QObject::connect(knob, &VolumeKnob::levelStepped, [&](int level) { steps.push_back(level); });
  QTest::mouseClick(knob, Qt::LeftButton, {}, QPoint(26, 40));
  EXPECT_EQ(knob->target(), 15);
  EXPECT_EQ(knob->level(), 8) << "the knob turns on its timer, not at once";
  ASSERT_TRUE(uitest::WaitUntil([&] { return knob->level() == 15; }, 15000));
  EXPECT_EQ(steps, (std::vector<int>{9, 10, 11, 12, 13, 14, 15}));
  QTest::mouseClick(knob, Qt::LeftButton, {}, QPoint(25, 24));
  EXPECT_EQ(knob->target(), 15) << "a click on the centre does nothing";
  QTest::mouseClick(knob, Qt::LeftButton, {}, QPoint(5, 24));
  ASSERT_TRUE(uitest::WaitUntil([&] { return knob->level() == 3; }, 15000));
  EXPECT_EQ(steps.back(), 3);
  // Seven steps up from 8 to 15, then twelve down from 15 to the 3 that the point straight left
  // gives.
  EXPECT_EQ(steps.size(), 7u + 12u);
}

// The cases clamp: any y of 2 or less, negatives too, gives 15 and any y of 38 or more gives 0,
// with 3 giving 14, 20 giving 7 and 37 giving 1 in between; the lit-bar count tops out at 12 for
// level 15, and levels 0 and 1 light none.
TEST(MiniVolume, ClickRule) {
  struct Case {
    int y, level;
  } cases[] = {{-5, 15}, {-1, 15}, {0, 15}, {2, 15}, {3, 14}, {20, 7}, {37, 1}, {38, 0}, {39, 0}, {40, 0}, {99, 0}};
  for (const Case& c : cases) EXPECT_EQ(MiniVolumeLevelAt(c.y), c.level) << c.y;
  struct Lit {
    int level, bars;
  } lit[] = {{0, 0}, {1, 0}, {2, 1}, {8, 6}, {14, 11}, {15, 12}};
  for (const Lit& l : lit) EXPECT_EQ(MiniVolumeLitBars(l.level), l.bars) << l.level;
}

TEST(MiniVolume, AClickSetsAndAppliesTheLevel) {
  uitest::Application();
  QWidget parent;
  auto* volume = new MiniVolume(1123, &parent);
  volume->setGeometry(0, 0, 16, 40);
  parent.show();
  QSignalSpy chosen(volume, &MiniVolume::levelChosen);
  QTest::mouseClick(volume, Qt::LeftButton, {}, QPoint(12, 3));
  EXPECT_EQ(volume->level(), 14);
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toInt(), 14);
  // The lit bars are drawn in amber, the others pale.
  QImage drawn = volume->grab().toImage();
  // Level 14 lights 11 of the 12 bars, so the bottom bar is amber while the topmost, at y 2, stays
  // pale.
  EXPECT_EQ(drawn.pixelColor(12, 35), QColor(0xC6, 0x9E, 0x10)) << "the lowest bar";
  EXPECT_EQ(drawn.pixelColor(12, 2), QColor(0xDE, 0xCB, 0xCE)) << "the highest bar";
}

// Leaving while the button is held shows Normal but returning restores Pressed; only a release
// inside emits clicked, and it carries the id given to the constructor.
TEST(SkinButton, StateMachine) {
  uitest::Application();
  QWidget parent;
  parent.resize(100, 60);
  auto* button = new SkinButton(1108, &parent);
  button->setup(QRect(10, 10, 33, 25), 150, 0x31);
  parent.show();
  QSignalSpy clicked(button, &SkinButton::clicked);
  const QPoint inside(16, 12), outside(60, 40);

  QTest::mouseMove(button, inside);
  EXPECT_EQ(button->state(), SkinButton::Hover);
  QTest::mousePress(button, Qt::LeftButton, {}, inside);
  EXPECT_EQ(button->state(), SkinButton::Pressed);
  QTest::mouseMove(button, outside);
  EXPECT_EQ(button->state(), SkinButton::Normal) << "moved out with the button held";
  QTest::mouseMove(button, inside);
  EXPECT_EQ(button->state(), SkinButton::Pressed) << "and back in";
  QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
  EXPECT_EQ(button->state(), SkinButton::Normal);
  EXPECT_EQ(clicked.count(), 0) << "the command is posted, not sent";
  QCoreApplication::processEvents();
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked.at(0).at(0).toInt(), 1108);

  // Released outside: no command.
  QTest::mousePress(button, Qt::LeftButton, {}, inside);
  QTest::mouseMove(button, outside);
  QTest::mouseRelease(button, Qt::LeftButton, {}, outside);
  QCoreApplication::processEvents();
  EXPECT_EQ(clicked.count(), 1);

  // Disabled: the mouse is ignored.
  button->Enable(false);
  EXPECT_EQ(button->state(), SkinButton::Disabled);
  QTest::mouseMove(button, inside);
  QTest::mouseClick(button, Qt::LeftButton, {}, inside);
  QCoreApplication::processEvents();
  EXPECT_EQ(button->state(), SkinButton::Disabled);
  EXPECT_EQ(clicked.count(), 1);
  button->Enable(true);
  EXPECT_EQ(button->state(), SkinButton::Normal);
}

// Look 0 draws the image given to setup and looks 1 and 2 the two given to setLooks; a disabled
// button draws frame 3 of its look, an enabled idle one frame 0, and only the centre pixel is
// compared.
TEST(SkinButton, DrawsTheFrameOfItsStateAndLookShapedByItsMask) {
  uitest::Application();
  QWidget parent;
  parent.resize(100, 60);
  auto* play = new SkinButton(1107, &parent);
  play->setup(QRect(0, 0, 39, 39), 135, 0x25);
  play->setLooks(169, 168);
  parent.show();
  // The region comes from the fifth frame: its red corners are cut off.
  EXPECT_FALSE(play->hitRegion().contains(QPoint(0, 0)));
  EXPECT_TRUE(play->hitRegion().contains(QPoint(19, 19)));
  const QPoint centre(19, 19);
  struct Case {
    int look, image;
    bool enabled;
    int frame;
  } cases[] = {{0, 135, true, 0}, {1, 169, true, 0}, {2, 168, true, 0}, {1, 169, false, 3}};
  for (const Case& c : cases) {
    play->SetLook(c.look);
    play->Enable(c.enabled);
    QImage drawn = play->grab().toImage();
    QImage expected = SkinFrame(SkinBitmap(c.image), c.frame, 39);
    EXPECT_EQ(drawn.pixelColor(centre), expected.pixelColor(centre)) << "look " << c.look << " frame " << c.frame;
  }
}

// Each case drops a 315 x 64 mini player on a 1024 x 768 screen and expects it pushed off the
// taskbar and inside the screen: a bottom taskbar at y 738 gives 738 - 64 = 674, the right edge
// gives 1024 - 315 = 709, and a right taskbar at x 964 gives 964 - 315 = 649. On the second screen
// the corner moves to x 1024 and up to 994 - 64 = 930.
TEST(MiniPlayerSnap, KeepsClearOfTheTaskbar) {
  const QRect screen(0, 0, 1024, 768);
  struct Case {
    const char* what;
    QRect taskbar;
    QPoint dropped;
    QPoint placed;
  } cases[] = {
      {"half below a bottom taskbar", {0, 738, 1024, 30}, {100, 720}, {100, 674}},
      {"clear of a bottom taskbar", {0, 738, 1024, 30}, {100, 300}, {100, 300}},
      {"off the left edge", {0, 738, 1024, 30}, {-40, 300}, {0, 300}},
      {"off the right edge", {0, 738, 1024, 30}, {900, 300}, {709, 300}},
      {"under a top taskbar", {0, 0, 1024, 30}, {100, 10}, {100, 30}},
      {"at the bottom with a top taskbar", {0, 0, 1024, 30}, {100, 740}, {100, 704}},
      {"over a left taskbar", {0, 0, 60, 768}, {20, 100}, {60, 100}},
      {"over a right taskbar", {964, 0, 60, 768}, {800, 100}, {649, 100}},
      {"without a taskbar", {}, {-50, -20}, {0, 0}},
      {"without a taskbar, past the corner", {}, {900, 740}, {709, 704}},
  };
  // An empty QRect as the taskbar leaves only the screen edges to keep within.
  for (const Case& c : cases)
    EXPECT_EQ(SnapToTaskbar(QRect(c.dropped, QSize(315, 64)), {screen, c.taskbar}), c.placed) << c.what;
  // A second screen to the right of the first, its taskbar along its bottom.
  EXPECT_EQ(SnapToTaskbar(QRect(1000, 990, 315, 64), {QRect(1024, 0, 1280, 1024), QRect(1024, 994, 1280, 30)}),
            QPoint(1024, 930));
}

// Creating a KitMachine gives CurrentDesktop the same screen and bottom taskbar that the first
// snap cases assume.
TEST(MiniPlayerSnap, ASimulatedMachineHasItsScreenAndATaskbarAlongItsBottom) {
  uitest::Application();
  uitest::KitMachine machine;
  DesktopArea desktop = CurrentDesktop(nullptr);
  EXPECT_EQ(desktop.screen, QRect(0, 0, 1024, 768));
  EXPECT_EQ(desktop.taskbar, QRect(0, 738, 1024, 30));
}

}  // namespace
