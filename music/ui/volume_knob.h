// The library window's volume knob (control 1116, 50 x 47): frame n of
// strip 161 shows level n. A press or a drag picks a target level by the
// pointer's angle; timer 1974 turns the knob one step every 30 ms towards
// it, applying each step.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "platform/ui/machine_timers.h"

namespace virelo {

inline constexpr win::UINT kKnobTimer = 1974;
inline constexpr win::UINT kKnobTimerMs = 30;

// The level a press at this point of the knob picks: none within 5 pixels
// of the centre (25, 24); else by the angle around it, from straight down
// (0) clockwise (left 90, up 180, right 270): t = angle × 17 / 360, level
// t − 1, and 0 for t = 0. The lowest level lies just left of the bottom,
// the highest just right of it.
std::optional<int> KnobLevelAt(QPoint point);

class VolumeKnob : public QWidget {
  Q_OBJECT
 public:
  VolumeKnob(int id, QWidget* parent);

  int level() const { return level_; }
  int target() const { return target_; }
  // Shown at once, without turning.
  void setLevel(int level);

 signals:
  // Each step the knob turns: the level to apply.
  void levelStepped(int level);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void aimAt(QPoint point);
  void step();

  ui::MachineTimers* timers_;
  int level_ = 8;
  int target_ = 8;
  bool buttonDown_ = false;
};

}  // namespace virelo
