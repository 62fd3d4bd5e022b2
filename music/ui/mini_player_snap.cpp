#include "music/ui/mini_player_snap.h"

#include <QScreen>

#include "platform/win/machine.h"
#include "platform/win/system.h"

namespace virelo {
namespace {

// A simulated machine's taskbar: along the bottom of its screen, as tall
// as Windows XP draws it.
constexpr int kSimulatedTaskbarHeight = 30;

// The strip of the screen that the work area leaves out, or an empty rect.
QRect panelOf(const QRect& screen, const QRect& work) {
  if (work.isEmpty() || work == screen) return {};
  if (work.left() > screen.left()) return QRect(screen.left(), screen.top(), work.left() - screen.left(), screen.height());
  if (work.top() > screen.top()) return QRect(screen.left(), screen.top(), screen.width(), work.top() - screen.top());
  if (work.bottom() < screen.bottom()) return QRect(screen.left(), work.bottom() + 1, screen.width(), screen.bottom() - work.bottom());
  if (work.right() < screen.right()) return QRect(work.right() + 1, screen.top(), screen.right() - work.right(), screen.height());
  return {};
}

// One axis: against the far limit when crossing it, else the near one.
int limited(int start, int length, int nearLimit, int farLimit) {
  if (start + length > farLimit) return farLimit - length;
  if (start < nearLimit) return nearLimit;
  return start;
}

}  // namespace

DesktopArea CurrentDesktop(const QScreen* screen) {
  if (win::CurrentMachine().simulated()) {
    const int width = win::GetSystemMetrics(win::SM_CXSCREEN), height = win::GetSystemMetrics(win::SM_CYSCREEN);
    return {QRect(0, 0, width, height), QRect(0, height - kSimulatedTaskbarHeight, width, kSimulatedTaskbarHeight)};
  }
  if (!screen) return {QRect(0, 0, 1024, 768), {}};
  return {screen->geometry(), panelOf(screen->geometry(), screen->availableGeometry())};
}

QPoint SnapToTaskbar(const QRect& window, const DesktopArea& desktop) {
  const QRect& s = desktop.screen;
  const QRect& t = desktop.taskbar;
  // Edges as Windows keeps them: right and bottom one past the last pixel.
  int left = s.left(), top = s.top(), right = s.left() + s.width(), bottom = s.top() + s.height();
  if (!t.isEmpty()) {
    const int taskbarRight = t.left() + t.width(), taskbarBottom = t.top() + t.height();
    if (t.left() <= s.left()) {
      if (t.width() < s.width()) left = taskbarRight;
      else if (taskbarBottom < bottom) top = taskbarBottom;
      else bottom = t.top();
    } else {
      right = t.left();
    }
  }
  return QPoint(limited(window.left(), window.width(), left, right), limited(window.top(), window.height(), top, bottom));
}

}  // namespace virelo
