/*
 * A button that draws one frame of a bitmap strip, chosen by its state, from the current look or
 * from look 0 when that look has no image. A press arms the button, moves switch it among Normal,
 * Hover and Pressed, and a release inside the hit region while armed posts clicked(id). Enable
 * moves it to or from Disabled and drops any arm.
 */
#include "music/ui/skin_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "music/ui/skin_pictures.h"
#include "platform/ui/skin_mask.h"

namespace virelo {

SkinButton::SkinButton(int id, QWidget* parent) : QWidget(parent), id_(id) {
  setObjectName(QString::number(id));
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
}

void SkinButton::setup(const QRect& rect, int image, int flags) {
  setGeometry(rect);
  flags_ = flags;
  looks_[0] = SkinBitmap(image);
  // The low nibble is 1-based: a value of 2 builds the mask from frame index 1 of the base strip,
  // cut to the button's width.
  int maskFrame = flags & kSkinMaskFrameBits;
  mask_ = QBitmap();
  if (maskFrame != 0) {
    mask_ = ui::MaskFromPureRed(SkinFrame(looks_[0], maskFrame - 1, rect.width()));
  }
  if ((flags & kSkinRegionFromMask) && !mask_.isNull()) {
    region_ = QRegion(mask_);
    setMask(region_);
  } else {
    // Without kSkinRegionFromMask the whole rectangle takes the mouse, even when painting draws
    // through the mask.
    region_ = QRegion(0, 0, rect.width(), rect.height());
    clearMask();
  }
  update();
}

void SkinButton::setLooks(int look1, int look2) {
  looks_[1] = look1 ? SkinBitmap(look1) : QImage();
  looks_[2] = look2 ? SkinBitmap(look2) : QImage();
}

void SkinButton::SetLook(int look) {
  // Looks other than 0, 1 and 2 are ignored.
  if (look < 0 || look > 2 || look == look_) return;
  look_ = look;
  update();
}

void SkinButton::Enable(bool enable) {
  if (enable == enabled()) return;
  // The arm is dropped so that a release arriving after the change cannot click.
  armed_ = false;
  setState(enable ? Normal : Disabled);
  if (!enable) {
    unsetCursor();
    if (QWidget::mouseGrabber() == this) releaseMouse();
  }
}

void SkinButton::setState(int state) {
  if (state == state_) return;
  state_ = state;
  update();
}

void SkinButton::paintEvent(QPaintEvent*) {
  const QImage& strip = looks_[look_].isNull() ? looks_[0] : looks_[look_];
  if (strip.isNull()) return;
  QPixmap frame = QPixmap::fromImage(SkinFrame(strip, state_, width()));
  if ((flags_ & kSkinDrawThroughMask) && !mask_.isNull()) frame.setMask(mask_);
  QPainter(this).drawPixmap(0, 0, frame);
}

void SkinButton::press() {
  if (!enabled()) return;
  setState(Pressed);
  armed_ = true;
  setFocus(Qt::MouseFocusReason);
  setCursor(SkinCursor(kHandCursor));
}

void SkinButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) press();
}

void SkinButton::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) press();
}

void SkinButton::pointerAt(const QPoint& position, bool buttonHeld) {
  if (!enabled()) return;
  bool inside = region_.contains(position);
  // Holding the button after a press that began elsewhere changes nothing.
  if (buttonHeld && !armed_) return;
  if (inside) {
    // While armed and held, the button shows Pressed inside and Normal outside. Dragging out and
    // back in shows Pressed again, and only a release inside clicks.
    setState(buttonHeld ? Pressed : Hover);
    setCursor(SkinCursor(kHandCursor));
  } else {
    setState(Normal);
    unsetCursor();
  }
}

void SkinButton::mouseMoveEvent(QMouseEvent* event) {
  pointerAt(event->position().toPoint(), event->buttons() & Qt::LeftButton);
}

void SkinButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !enabled()) return;
  bool post = armed_ && region_.contains(event->position().toPoint());
  armed_ = false;
  setState(Normal);
  if (post) {
    // Posted, as a WM_COMMAND to the parent: the command may hide or
    // replace this very button.
    QMetaObject::invokeMethod(this, [this] { emit clicked(id_); }, Qt::QueuedConnection);
  }
}

void SkinButton::leaveEvent(QEvent*) {
  // An armed button keeps its state on leaving, so a drag back inside still resolves in pointerAt
  // and on release.
  if (enabled() && !armed_) {
    setState(Normal);
    unsetCursor();
  }
}

}  // namespace virelo
