// The library window's status line (control 1147): one text, centred and
// cut with an ellipsis, in the status colour over the window's background.
#pragma once

#include <QWidget>

namespace virelo {

class StatusLine : public QWidget {
  Q_OBJECT
 public:
  StatusLine(int id, QWidget* parent);
  void setText(const QString& text);
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace virelo
