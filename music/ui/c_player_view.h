// The mini player (form 130): a 315 x 64 strip with its buttons, song
// display and volume bars. Dragging its background moves the frame.
#pragma once

#include <QPoint>
#include <QWidget>
#include <map>

#include "music/core/virelo_app.h"
#include "music/playback/playback_frame.h"
#include "music/ui/song_display_text.h"

class QAbstractButton;
class QLabel;
class QSlider;

namespace virelo {

class CMainFrame;

class CPlayerView : public QWidget {
  Q_OBJECT
 public:
  CPlayerView(CMainFrame& frame, VireloApp& app);

  int volumeLevel() const;
  void setVolumeLevel(int level);
  void setPanel(const PanelState& panel);
  void showSong(const SongDisplayLines& lines);
  QWidget* control(int id) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  CMainFrame& frame_;
  VireloApp& app_;
  std::map<int, QAbstractButton*> buttons_;
  QLabel* songDisplay_ = nullptr;
  QSlider* volume_ = nullptr;
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace virelo
