// The library window's size grip (control 1115, bitmap 149): a press
// starts the system's resize from the bottom-right corner. The view hides
// it while the frame is maximised.
#pragma once

#include <QWidget>

namespace virelo {

class SizeGrip : public QWidget {
  Q_OBJECT
 public:
  SizeGrip(int id, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
};

}  // namespace virelo
