// The song display of both views (library control 1117, mini player
// control 1122): the song's line, its lyric or time line and the seek bar
// in a glass panel between two caps. A click on the time line changes the
// time mode; the seek bar seeks.
#pragma once

#include <QWidget>
#include <cstdint>

#include "music/playback/playback_controller.h"
#include "music/ui/song_display_text.h"

namespace virelo {

class SongDisplay : public QWidget {
  Q_OBJECT
 public:
  SongDisplay(int id, bool libraryWindow, PlaybackController& playback, const LanguageTexts& texts,
              QWidget* parent);

  // The record the panel shows (the now-playing copy), or nullptr.
  void setShowing(const SongRecord* record);
  // The position and the lyric line again (timer 1975, panel refreshes).
  void Redraw();

  const SongDisplayLines& lines() const { return lines_; }
  int timeMode() const { return timeMode_; }
  std::int64_t lastPositionMs() const { return lastPositionMs_; }
  bool seeking() const { return seekMs_ >= 0; }
  // The glass between the caps, where the texts and the seek bar go.
  QRect middle() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool playing();
  std::int64_t seekPositionAt(int x) const;

  bool libraryWindow_;
  PlaybackController& playback_;
  const LanguageTexts& texts_;
  const SongRecord* showing_ = nullptr;
  SongDisplayLines lines_;
  int timeMode_ = kTimeElapsed;
  std::int64_t seekMs_ = -1;
  std::int64_t lastPositionMs_ = 0;
  std::int64_t shownPositionMs_ = 0;
  std::int64_t lineTimeMs_ = 0;
};

}  // namespace virelo
