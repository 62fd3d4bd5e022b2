// The song list's header, drawn from the skin: each column on its
// stretched background (bitmap 208) between its edges (207, 209), its
// title centred in Arial 14 pixels, and the sort column with a triangle at
// its right end pointing up while ascending and down while descending.
#pragma once

#include <QHeaderView>

namespace virelo {

class SortHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit SortHeader(QWidget* parent = nullptr);

  // The triangle's corners in a section's rectangle: a quarter of the
  // header's height, at the right end, apex up when ascending.
  static QPolygon SortTriangle(const QRect& section, Qt::SortOrder order);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  QSize sectionSizeFromContents(int logicalIndex) const override;
};

}  // namespace virelo
