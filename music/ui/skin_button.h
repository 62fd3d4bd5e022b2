// The image button of both views' panels and the caption bar: a strip of
// frames, one per state (0 normal, 1 pressed, 2 hover, 3 disabled), up to
// three looks (play, pause, stop ...), optionally shaped and drawn through
// a mask made from one of its frames. A click posts its command.
#pragma once

#include <QBitmap>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <array>

namespace virelo {

// Set-up flags: the low four bits give the 1-based frame the mask is made
// from (0: no mask).
inline constexpr int kSkinMaskFrameBits = 0x0F;
inline constexpr int kSkinDrawThroughMask = 0x10;
inline constexpr int kSkinRegionFromMask = 0x20;

class SkinButton : public QWidget {
  Q_OBJECT
 public:
  enum State { Normal = 0, Pressed = 1, Hover = 2, Disabled = 3 };

  SkinButton(int id, QWidget* parent);

  // Position and size, the base image (bitmap number) and the flags; pure
  // red is what the mask frame leaves out.
  void setup(const QRect& rect, int image, int flags);
  // The alternative looks 1 and 2 (bitmap numbers, 0 for none).
  void setLooks(int look1, int look2);
  void SetLook(int look);
  void Enable(bool enable);

  int id() const { return id_; }
  int state() const { return state_; }
  int look() const { return look_; }
  bool enabled() const { return state_ != Disabled; }
  // Where the button takes the mouse, in its own coordinates.
  QRegion hitRegion() const { return region_; }

 signals:
  // Posted: it arrives through the event loop after the release.
  void clicked(int id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void press();
  void setState(int state);
  void pointerAt(const QPoint& position, bool buttonHeld);

  int id_;
  int flags_ = 0;
  std::array<QImage, 3> looks_;
  int look_ = 0;
  int state_ = Normal;
  bool armed_ = false;
  QBitmap mask_;
  QRegion region_;
};

}  // namespace virelo
