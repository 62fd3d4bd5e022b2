// The mini player (form 130): a 315 x 64 strip with its buttons, song
// display and volume bars, drawn from the skin. Dragging its background
// moves the frame; where it is dropped it keeps clear of the taskbar.
#pragma once

#include <QPoint>
#include <QWidget>
#include <map>

#include "music/core/virelo_app.h"
#include "music/playback/playback_frame.h"

namespace virelo {

class CMainFrame;
class MiniVolume;
class SkinButton;
class SongDisplay;

class CPlayerView : public QWidget {
  Q_OBJECT
 public:
  CPlayerView(CMainFrame& frame, VireloApp& app);

  int volumeLevel() const;
  void setVolumeLevel(int level);
  void setPanel(const PanelState& panel);
  SongDisplay& songDisplay() { return *songDisplay_; }
  QWidget* control(int id) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  CMainFrame& frame_;
  VireloApp& app_;
  std::map<int, SkinButton*> buttons_;
  SongDisplay* songDisplay_ = nullptr;
  MiniVolume* volume_ = nullptr;
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace virelo
