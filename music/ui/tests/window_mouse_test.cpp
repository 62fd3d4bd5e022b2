// The library window's menu bar and the mini player under the mouse, as a
// person uses them: popups that switch as the pointer moves along the
// titles and close on Escape or a click elsewhere; the mini player dragged
// by its background and coming to rest clear of the taskbar.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "music/ui/c_list_view.h"
#include "music/ui/c_main_frame.h"
#include "music/ui/c_player_view.h"
#include "music/ui/frame_ids.h"
#include "music/ui/skin_menu_bar.h"
#include "music/ui/tests/kit_machine.h"
#include "music/ui/virelo_startup.h"

namespace {

using namespace virelo;

constexpr int kWaitMs = 15000;

// A mouse event as the window system delivers it: to the open popup while
// there is one (it has the mouse), else to the widget under the pointer.
void mouseAt(QEvent::Type type, QWidget* widget, QPoint global, Qt::MouseButtons buttons = Qt::NoButton) {
  QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : widget;
  Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

void pressAt(QWidget* widget, QPoint global) {
  mouseAt(QEvent::MouseButtonPress, widget, global, Qt::LeftButton);
  if (QWidget* popup = QApplication::activePopupWidget()) mouseAt(QEvent::MouseButtonRelease, popup, global);
  else mouseAt(QEvent::MouseButtonRelease, widget, global);
}

QPoint titleCentre(SkinMenuBar& bar, int title) { return bar.mapToGlobal(bar.cell(title).center()); }

// The title that is open once the popups have settled (one closes and the
// next opens on the following turn of the event loop).
bool openIs(SkinMenuBar& bar, int title) {
  return uitest::WaitUntil(
      [&] {
        int visible = 0;
        for (int i = 0; i < bar.titleCount(); ++i) visible += bar.popup(i)->isVisible();
        bool shown = title < 0 ? visible == 0 : visible == 1 && bar.popup(title)->isVisible();
        return shown && bar.openTitle() == title;
      },
      kWaitMs);
}

TEST(MenuBar, OnePopupAtATimeSwitchingAlongTheTitlesAndClosingOnEscapeOrAClickAway) {
  uitest::KitMachine machine;
  VireloApp app;
  auto frame = StartVirelo(app, {});
  ASSERT_TRUE(frame);
  SkinMenuBar& bar = frame->libraryView()->menuBar();
  ASSERT_GE(bar.titleCount(), 3);

  pressAt(&bar, titleCentre(bar, 0));
  ASSERT_TRUE(openIs(bar, 0));
  // Along the titles with the popup open: each title's popup takes over.
  for (int title : {1, 2, 0}) {
    mouseAt(QEvent::MouseMove, &bar, titleCentre(bar, title));
    EXPECT_TRUE(openIs(bar, title)) << "pointer over title " << title;
  }
  // Moving within the open title's cell or over its popup changes nothing.
  mouseAt(QEvent::MouseMove, &bar, titleCentre(bar, 0) + QPoint(2, 0));
  mouseAt(QEvent::MouseMove, &bar, bar.popup(0)->mapToGlobal(bar.popup(0)->rect().center()));
  EXPECT_TRUE(openIs(bar, 0));
  // Right and Left walk the titles too.
  QTest::keyClick(bar.popup(0), Qt::Key_Right);
  EXPECT_TRUE(openIs(bar, 1));
  QTest::keyClick(bar.popup(1), Qt::Key_Left);
  EXPECT_TRUE(openIs(bar, 0));

  QTest::keyClick(bar.popup(0), Qt::Key_Escape);
  EXPECT_TRUE(openIs(bar, -1)) << "Escape closes the popup";
  pressAt(&bar, titleCentre(bar, 1));
  ASSERT_TRUE(openIs(bar, 1));
  pressAt(&bar, titleCentre(bar, 1));
  EXPECT_TRUE(openIs(bar, -1)) << "a press on the open title closes it";
  pressAt(&bar, titleCentre(bar, 2));
  ASSERT_TRUE(openIs(bar, 2));
  QWidget* songs = frame->libraryView()->control(kSongListId);
  ASSERT_NE(songs, nullptr);
  pressAt(songs, songs->mapToGlobal(songs->rect().center()));
  EXPECT_TRUE(openIs(bar, -1)) << "a click elsewhere closes it";
  // With no popup open, passing over the titles opens nothing.
  mouseAt(QEvent::MouseMove, &bar, titleCentre(bar, 1));
  EXPECT_TRUE(openIs(bar, -1));
}

// A point of the mini player's background, away from its controls.
QPoint backgroundPoint(CPlayerView& view) {
  for (int y = 2; y < view.height(); y += 2)
    for (int x = 2; x < view.width(); x += 2)
      if (!view.childAt(x, y)) return {x, y};
  return {-1, -1};
}

TEST(MiniPlayer, DraggedByItsBackgroundItFollowsThePointerAndRestsClearOfTheTaskbar) {
  uitest::KitMachine machine;
  VireloApp app;
  auto frame = StartVirelo(app, {});
  ASSERT_TRUE(frame);
  frame->onCommand(kSwitchModeCommand);
  CPlayerView* view = frame->playerView();
  ASSERT_TRUE(view && view->isVisible());
  const QPoint grip = backgroundPoint(*view);
  ASSERT_GE(grip.x(), 0);
  // The simulated machine's screen is 1024 x 768 with a 30-pixel taskbar
  // along its bottom; the mini player is 315 x 64.
  struct Case {
    const char* what;
    QPoint dropped;  // where the window's corner is when the button comes up
    QPoint placed;
  } cases[] = {
      {"in the open", {300, 200}, {300, 200}},
      {"over the taskbar", {300, 700}, {300, 674}},
      {"past the right edge", {800, 200}, {709, 200}},
      {"past the top left corner", {-30, -20}, {0, 0}},
  };
  for (const Case& c : cases) {
    frame->move(100, 100);
    const QPoint pressed = frame->pos() + grip;
    mouseAt(QEvent::MouseButtonPress, view, pressed, Qt::LeftButton);
    // While the button is held the window follows the pointer as it is.
    for (QPoint step : {QPoint(40, 30), QPoint(c.dropped - QPoint(100, 100))}) {
      mouseAt(QEvent::MouseMove, view, pressed + step, Qt::LeftButton);
      EXPECT_EQ(frame->pos(), QPoint(100, 100) + step) << c.what;
    }
    mouseAt(QEvent::MouseButtonRelease, view, pressed + c.dropped - QPoint(100, 100));
    EXPECT_EQ(frame->pos(), c.placed) << c.what;
    // The pointer moving on without the button moves nothing.
    mouseAt(QEvent::MouseMove, view, pressed + QPoint(5, 5));
    EXPECT_EQ(frame->pos(), c.placed) << c.what;
  }
  // A press on a control is the control's: the window stays.
  QWidget* play = view->control(kMiniPlayId);
  ASSERT_NE(play, nullptr);
  frame->move(100, 100);
  QTest::mousePress(play, Qt::LeftButton, {}, play->rect().center());
  QTest::mouseMove(play, play->rect().center() + QPoint(30, 30));
  QTest::mouseRelease(play, Qt::LeftButton, {}, play->rect().center() + QPoint(30, 30));
  EXPECT_EQ(frame->pos(), QPoint(100, 100));
}

}  // namespace
