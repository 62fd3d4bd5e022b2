/*
 * Draws a volume meter of 12 bars, lit from the bottom up to match the level. A left press or drag
 * turns the pointer's height into a level from 0 to 15, which is stored, repainted and emitted as
 * levelChosen.
 */
#include "music/ui/mini_volume.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "music/ui/skin_pictures.h"
#include "platform/ui/skin_mask.h"

namespace virelo {
namespace {

constexpr int kBars = 12;
constexpr int kHeight = 40;
constexpr int kBarRight = 16;
// Left x of each bar from the bottom. Every bar ends at kBarRight − 1.
constexpr int kBarStart[kBars] = {7, 7, 7, 7, 7, 7, 7, 6, 5, 4, 2, 0};
const QColor kLit(0xC6, 0x9E, 0x10);
const QColor kUnlit(0xDE, 0xCB, 0xCE);

}  // namespace

int MiniVolumeLevelAt(int y) {
  if (y < 0) return 15;
  // The 40 rows are split into 16 bands of 2.5 rows. For example, y = 0 gives 15, y = 20 gives
  // 20×16/40 = 8 and so 7, and y = 39 or any greater y caps at 15 and gives 0.
  return 15 - std::min(y * 16 / kHeight, 15);
}

// Level 15 gives 195/16 = 12 bars, level 8 gives 6 and level 1 gives 0. Negative levels light
// none.
int MiniVolumeLitBars(int level) { return std::min(std::max(level, 0) * 13 / 16, kBars); }

MiniVolume::MiniVolume(int id, QWidget* parent) : QWidget(parent) {
  setObjectName(QString::number(id));
  QImage shape = SkinBitmap(195);
  if (!shape.isNull()) setMask(ui::RegionFromMask(ui::MaskFromPureRed(shape)));
}

void MiniVolume::setLevel(int level) {
  level_ = std::clamp(level, 0, 15);
  update();
}

void MiniVolume::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int lit = MiniVolumeLitBars(level_);
  for (int i = 0; i < kBars; ++i) {
    // Each bar is two rows high with a one-row gap. Bar 0 sits at rows 35–36 and bar 11 at rows
    // 2–3.
    const int y = 35 - 3 * i;
    p.fillRect(QRect(QPoint(kBarStart[i], y), QPoint(kBarRight - 1, y + 1)), i < lit ? kLit : kUnlit);
  }
}

void MiniVolume::choose(int y) {
  setLevel(MiniVolumeLevelAt(y));
  emit levelChosen(level_);
}

void MiniVolume::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) choose(event->position().toPoint().y());
}

void MiniVolume::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) choose(event->position().toPoint().y());
}

}  // namespace virelo
