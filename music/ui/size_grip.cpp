/*
 * Paints skin bitmap 149 and, on a left press, hands a bottom-right resize to the window system.
 * While the top-level window is maximised, a press does nothing and the pointer shows a plain
 * arrow.
 */
#include "music/ui/size_grip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "music/ui/skin_pictures.h"

namespace virelo {

SizeGrip::SizeGrip(int id, QWidget* parent) : QWidget(parent) {
  setObjectName(QString::number(id));
  setCursor(Qt::SizeFDiagCursor);
}

void SizeGrip::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, SkinBitmap(149)); }

void SizeGrip::enterEvent(QEnterEvent*) {
  // The cursor is chosen on each entry because the window can be maximised or restored while the
  // pointer is away.
  setCursor(window()->isMaximized() ? Qt::ArrowCursor : Qt::SizeFDiagCursor);
}

void SizeGrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || window()->isMaximized()) return;
  if (QWindow* handle = window()->windowHandle()) handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
}

}  // namespace virelo
