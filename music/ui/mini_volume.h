// The mini player's volume (control 1123, 16 x 40, shaped by bitmap 195):
// twelve bars from the bottom up, the lowest level × 13 / 16 of them lit.
// A click or a drag sets the level by the pointer's height.
#pragma once

#include <QWidget>

namespace virelo {

// The level of a press at height y: 15 − min(y × 16 / 40, 15), 15 above
// the control.
int MiniVolumeLevelAt(int y);
// How many bars a level lights (at most 12).
int MiniVolumeLitBars(int level);

class MiniVolume : public QWidget {
  Q_OBJECT
 public:
  MiniVolume(int id, QWidget* parent);

  int level() const { return level_; }
  void setLevel(int level);

 signals:
  // The user set a level: apply it.
  void levelChosen(int level);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void choose(int y);

  int level_ = 8;
};

}  // namespace virelo
