// Where a dragged mini player comes to rest: within the screen, clear of
// the taskbar.
#pragma once

#include <QPoint>
#include <QRect>

class QScreen;

namespace virelo {

struct DesktopArea {
  QRect screen;
  QRect taskbar;  // empty when there is none
};

// The desktop the windows live on: on a simulated machine its screen with
// its taskbar along the bottom; on this computer the screen and the strip
// its work area leaves out (the desktop's panel), if any.
DesktopArea CurrentDesktop(const QScreen* screen);

// The top-left corner for a window dropped at `window`. A taskbar touching
// the screen's left edge and narrower than the screen limits the left
// side to its right edge; one as wide as the screen limits the top to its
// bottom edge when that lies inside the screen (a top taskbar), else the
// bottom to its top edge; one away from the left edge limits the right
// side to its left edge. A window crossing the right or bottom limit is
// placed against it, else one crossing the left or top limit against that.
QPoint SnapToTaskbar(const QRect& window, const DesktopArea& desktop);

}  // namespace virelo
