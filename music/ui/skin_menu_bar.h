// The library window's menu bar (control 1114): the titles of menu 171 in
// cells as wide as their text plus 12 pixels, drawn over the window's
// background. A press on a title opens its popup below the cell; while a
// popup is open the pointer over another title, or Left and Right, switch
// to that popup, and a press on the open title closes it.
#pragma once

#include <QMenu>
#include <QWidget>
#include <vector>

#include "music/core/menu_model.h"

namespace virelo {

class CMainFrame;

class SkinMenuBar : public QWidget {
  Q_OBJECT
 public:
  SkinMenuBar(int id, QWidget* parent);

  // The menu's popups as titles; their commands go to the frame.
  void setMenu(const Menu& menu, CMainFrame& frame);

  int titleCount() const { return static_cast<int>(popups_.size()); }
  QMenu* popup(int index) const { return popups_.at(index); }
  QRect cell(int index) const { return cells_.at(index); }
  // The title whose popup is open, or -1.
  int openTitle() const { return open_; }
  // Opens a title's popup below its cell (and returns at once).
  void openPopup(int index);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int titleAt(QPoint position) const;
  // Closes the open popup and opens another once it has gone.
  void switchTo(int index);
  void popupHidden(int index);

  std::vector<QString> titles_;
  std::vector<QRect> cells_;
  std::vector<QMenu*> popups_;
  int open_ = -1;
  int hot_ = -1;
  int next_ = -1;
};

}  // namespace virelo
