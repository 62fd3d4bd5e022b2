/*
 * Lays out the menu's popups as title cells from left to right, each with its own menu built from
 * the model. Three indexes track the bar: open_ is the popup showing, hot_ is the highlighted
 * title and next_ is the popup to open once the showing one hides. switchTo records next_ and
 * hides the open popup. popupHidden clears open_ and opens next_ on a zero-delay timer, so two
 * popups are never shown together. A filter on the open popup turns pointer moves, presses over
 * titles and Left/Right keys into such switches.
 */
#include "music/ui/skin_menu_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>

#include "music/ui/qt_menus.h"
#include "platform/ui/ansi_qt.h"

namespace virelo {
namespace {

constexpr int kCellPadding = 12;
constexpr int kCellHeight = 17;

}  // namespace

SkinMenuBar::SkinMenuBar(int id, QWidget* parent) : QWidget(parent) {
  setObjectName(QString::number(id));
  setMouseTracking(true);
}

void SkinMenuBar::setMenu(const Menu& menu, CMainFrame& frame) {
  // The popups are children of this bar, so they are deleted here; otherwise the old ones would
  // stay alive until the bar itself goes.
  for (QMenu* popup : popups_) delete popup;
  titles_.clear();
  cells_.clear();
  popups_.clear();
  open_ = hot_ = next_ = -1;
  int x = 0;
  const QFontMetrics metrics(font());
  for (const MenuItem& item : menu.items) {
    if (item.kind != MenuItem::Kind::Popup) continue;
    QString title = ui::FromAnsi(item.caption);
    const int index = static_cast<int>(popups_.size());
    QMenu* popup = PopupMenu(item, frame, this);
    // Every popup is filtered, but eventFilter acts only for the one that is open.
    popup->installEventFilter(this);
    // The captured index lets popupHidden ignore a popup that is not the open one.
    connect(popup, &QMenu::aboutToHide, this, [this, index] { popupHidden(index); });
    // The cell's width is the text's as shown, without the '&' marks.
    QString shown = QString(title).remove(QRegularExpression("&(?!&)"));
    // A title 30 pixels wide gets a cell 42 pixels wide, and the next cell starts 42 pixels
    // further right.
    const int width = metrics.horizontalAdvance(shown) + kCellPadding;
    titles_.push_back(title);
    cells_.emplace_back(x, 0, width, kCellHeight);
    popups_.push_back(popup);
    x += width;
  }
  updateGeometry();
  update();
}

QSize SkinMenuBar::sizeHint() const {
  // QRect::right() is x + width − 1, so adding 1 gives the total width.
  return QSize(cells_.empty() ? 0 : cells_.back().right() + 1, kCellHeight);
}

int SkinMenuBar::titleAt(QPoint position) const {
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i].contains(position)) return static_cast<int>(i);
  return -1;
}

void SkinMenuBar::openPopup(int index) {
  if (index < 0 || index >= titleCount()) return;
  // When a popup is already open, the request goes through switchTo, so the old popup closes
  // first.
  if (open_ >= 0) {
    switchTo(index);
    return;
  }
  open_ = hot_ = index;
  update();
  // The popup opens one row below the cell's bottom edge.
  popups_[index]->popup(mapToGlobal(cells_[index].bottomLeft() + QPoint(0, 1)));
}

void SkinMenuBar::switchTo(int index) {
  if (open_ < 0 || index == open_) return;
  next_ = index;
  popups_[open_]->hide();
}

void SkinMenuBar::popupHidden(int index) {
  if (index != open_) return;
  open_ = -1;
  const int next = next_;
  next_ = -1;
  // The pointer may have moved while the popup held the mouse, so the hot title is found again
  // from the cursor.
  hot_ = titleAt(mapFromGlobal(QCursor::pos()));
  update();
  // The next popup opens once this one has let the mouse go.
  if (next >= 0) QTimer::singleShot(0, this, [this, next] { openPopup(next); });
}

void SkinMenuBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int i = 0; i < titleCount(); ++i) {
    const QRect& cell = cells_[i];
    // The open title stays lit whatever the pointer does; hover lights a title only when no popup
    // is open.
    const bool hot = i == open_ || (open_ < 0 && i == hot_);
    if (hot) {
      p.setPen(QColor(0xA0, 0xA0, 0xA0));
      p.setBrush(i == open_ ? QColor(0x80, 0x80, 0x80) : QColor(0x94, 0x94, 0x94));
      p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
    p.setPen(hot ? Qt::white : Qt::black);
    p.drawText(cell, Qt::AlignCenter | Qt::TextShowMnemonic, titles_[i]);
  }
}

void SkinMenuBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  int title = titleAt(event->position().toPoint());
  if (title >= 0) openPopup(title);
}

void SkinMenuBar::mouseMoveEvent(QMouseEvent* event) {
  int title = titleAt(event->position().toPoint());
  if (title != hot_) {
    hot_ = title;
    update();
  }
}

void SkinMenuBar::leaveEvent(QEvent*) {
  if (open_ < 0 && hot_ >= 0) {
    hot_ = -1;
    update();
  }
}

// The hook on the open popup: the pointer over another title or Left and
// Right move to another popup; a press on the open title closes it.
bool SkinMenuBar::eventFilter(QObject* watched, QEvent* event) {
  // Events for closed popups pass through unchanged.
  if (open_ < 0 || watched != popups_[open_]) return false;
  switch (event->type()) {
    case QEvent::MouseMove: {
      // Popup events carry global positions, which are mapped into the bar. Any position outside
      // every cell gives −1 and is left to the popup.
      int title = titleAt(mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
      if (title >= 0 && title != open_) {
        switchTo(title);
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      QPoint at = mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      int title = titleAt(at);
      if (title < 0) return false;
      // The press is consumed, so the popup does not also handle it.
      if (title == open_) popups_[open_]->hide();
      else switchTo(title);
      return true;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      QAction* active = popups_[open_]->activeAction();
      if (key->key() == Qt::Key_Left) {
        // Left on the first title is consumed but does nothing.
        if (open_ > 0) switchTo(open_ - 1);
        return true;
      }
      // Right over an item with a submenu passes through, so the popup can open that submenu.
      if (key->key() == Qt::Key_Right && !(active && active->menu())) {
        if (open_ + 1 < titleCount()) switchTo(open_ + 1);
        return true;
      }
      return false;
    }
    default: return false;
  }
}

}  // namespace virelo
