/*
 * Draws the song list's header from skin bitmaps. Each section gets a white fill, a stretched
 * middle bitmap between its two edge bitmaps, then its elided title. The sort column also gets a
 * filled triangle. SortTriangle computes the triangle's geometry both for shortening the title's
 * area and for drawing, so the text stops before the triangle. sectionSizeFromContents keeps
 * sections at least as tall as the background bitmap.
 */
#include "music/ui/sort_header.h"

#include <QPainter>

#include "music/ui/skin_pictures.h"

namespace virelo {
namespace {

constexpr int kTextInset = 2;

QFont titleFont() {
  QFont font("Arial");
  font.setPixelSize(14);
  return font;
}

}  // namespace

SortHeader::SortHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setHighlightSections(false);
  setFont(titleFont());
}

QPolygon SortHeader::SortTriangle(const QRect& section, Qt::SortOrder order) {
  // Example: a section 20 pixels high gives a 5-pixel triangle; very low sections still get 2.
  const int size = std::max(section.height() / 4, 2);
  // The triangle's right end lies 4 pixels inside the section's right edge, the text inset plus 2.
  const int right = section.right() - kTextInset - 2, left = right - size;
  // Centred vertically: with height 20 and size 5, top is the section's top plus 7.
  const int top = section.top() + (section.height() - size) / 2, bottom = top + size;
  const int apexX = (left + right) / 2;
  if (order == Qt::AscendingOrder) return QPolygon({QPoint(apexX, top), QPoint(right, bottom), QPoint(left, bottom)});
  return QPolygon({QPoint(left, top), QPoint(right, top), QPoint(apexX, bottom)});
}

QSize SortHeader::sectionSizeFromContents(int logicalIndex) const {
  QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
  return size.expandedTo(QSize(0, SkinBitmap(208).height()));
}

void SortHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  if (!rect.isValid()) return;
  painter->save();
  painter->fillRect(rect, Qt::white);
  QImage leftEdge = SkinBitmap(207), background = SkinBitmap(208), rightEdge = SkinBitmap(209);
  // The middle stretches between the two edges; its width is clamped to 0 when the edges are wider
  // than the section.
  painter->drawImage(QRect(rect.left() + leftEdge.width(), rect.top(),
                           std::max(0, rect.width() - leftEdge.width() - rightEdge.width()), rect.height()),
                     background);
  painter->drawImage(QRect(rect.left(), rect.top(), leftEdge.width(), rect.height()), leftEdge);
  // QRect::right() is the last pixel inside, hence the +1 before subtracting the edge's width.
  painter->drawImage(QRect(rect.right() + 1 - rightEdge.width(), rect.top(), rightEdge.width(), rect.height()),
                     rightEdge);
  const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
  QRect textArea = rect.adjusted(kTextInset, 0, -kTextInset, 0);
  // The text area ends kTextInset pixels left of the triangle's bounding box.
  if (sorted) textArea.setRight(SortTriangle(rect, sortIndicatorOrder()).boundingRect().left() - kTextInset);
  QString title = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
  painter->setFont(titleFont());
  painter->setPen(Qt::black);
  painter->drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine,
                    QFontMetrics(titleFont()).elidedText(title, Qt::ElideRight, std::max(0, textArea.width())));
  if (sorted) {
    // Antialiasing, pen and brush change only after the text; save and restore give the caller its
    // painter state back.
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0x40, 0x40, 0x40));
    painter->drawPolygon(SortTriangle(rect, sortIndicatorOrder()));
  }
  painter->restore();
}

}  // namespace virelo
