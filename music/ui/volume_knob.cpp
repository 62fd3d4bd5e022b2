/*
 * Draws the volume knob and turns it towards the level the pointer picks. A press or drag sets
 * `target_` through `KnobLevelAt` and starts the knob timer. Each tick, `step` moves `level_` one
 * towards the target and emits `levelStepped`. The timer stops once the target is reached and the
 * button is up. `setLevel` jumps straight to a level with no steps and no signal.
 */
#include "music/ui/volume_knob.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "music/ui/skin_pictures.h"

namespace virelo {
namespace {

constexpr int kKnobWidth = 50;
constexpr QPoint kCentre(25, 24);
constexpr int kDeadRadius = 5;
constexpr int kMaxLevel = 15;

}  // namespace

std::optional<int> KnobLevelAt(QPoint point) {
  const int dx = point.x() - kCentre.x(), dy = point.y() - kCentre.y();
  // The dead zone includes its edge: (3, 4) from the centre, 9 + 16 = 25, picks nothing.
  if (dx * dx + dy * dy <= kDeadRadius * kDeadRadius) return std::nullopt;
  // Screen y grows downwards: straight down is (0, 1), and clockwise on
  // screen goes down, left, up, right.
  double angle = std::atan2(-static_cast<double>(dx), static_cast<double>(dy)) * 180.0 / std::numbers::pi;
  if (angle < 0) angle += 360.0;
  // t runs 0..16, and both t 0 and t 1 give level 0. Straight left (dx −10, dy 0): angle 90, t =
  // 4, level 3. Up: angle 180, t = 8, level 7. Right: angle 270, t = 12, level 11.
  int t = static_cast<int>(angle * 17.0 / 360.0);
  return std::clamp(t == 0 ? 0 : t - 1, 0, kMaxLevel);
}

VolumeKnob::VolumeKnob(int id, QWidget* parent) : QWidget(parent), timers_(new ui::MachineTimers(this)) {
  setObjectName(QString::number(id));
  connect(timers_, &ui::MachineTimers::timeout, this, [this](win::UINT id) {
    if (id == kKnobTimer) step();
  });
}

void VolumeKnob::setLevel(int level) {
  // Stops any turning in progress, so a running timer cannot step away from the new level.
  level_ = target_ = std::clamp(level, 0, kMaxLevel);
  timers_->KillTimer(kKnobTimer);
  update();
}

void VolumeKnob::aimAt(QPoint point) {
  std::optional<int> level = KnobLevelAt(point);
  if (!level) return;
  target_ = *level;
  // The timer is only started when not already running, so dragging moves the target without
  // restarting it.
  if (!timers_->running(kKnobTimer)) timers_->SetTimer(kKnobTimer, kKnobTimerMs);
}

void VolumeKnob::step() {
  if (level_ != target_) {
    level_ += level_ < target_ ? 1 : -1;
    update();
    emit levelStepped(level_);
  }
  // While the button is held the timer keeps running even at the target, so a drag elsewhere is
  // followed at once.
  if (level_ == target_ && !buttonDown_) timers_->KillTimer(kKnobTimer);
}

void VolumeKnob::paintEvent(QPaintEvent*) {
  QPainter(this).drawPixmap(0, 0, WithoutRed(SkinFrame(SkinBitmap(161), level_, kKnobWidth)));
}

void VolumeKnob::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  buttonDown_ = true;
  aimAt(event->position().toPoint());
}

void VolumeKnob::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) aimAt(event->position().toPoint());
}

void VolumeKnob::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  buttonDown_ = false;
  // A release before the target is reached leaves the timer running; `step` stops it once the
  // target is reached, since `buttonDown_` is now false.
  if (level_ == target_) timers_->KillTimer(kKnobTimer);
}

}  // namespace virelo
