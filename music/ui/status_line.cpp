/*
 * Shows one text, centred and elided to the widget's width. setText repaints only when the text
 * changes, and the numeric id becomes the object name.
 */
#include "music/ui/status_line.h"

#include <QPainter>

namespace virelo {

StatusLine::StatusLine(int id, QWidget* parent) : QWidget(parent) { setObjectName(QString::number(id)); }

void StatusLine::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

void StatusLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QColor(0x40, 0x20, 0x1C));
  p.drawText(rect(), Qt::AlignCenter, p.fontMetrics().elidedText(text_, Qt::ElideRight, width()));
}

}  // namespace virelo
