// Versopad's one window: the lyric text, the song's play position (it
// follows the song while it plays, and can be typed), a button that stamps
// the line under the cursor with the position and moves to the next line,
// and save. The text is kept in the machine's code page on disk.
#pragma once

#include <QWidget>
#include <memory>

#include "components/versopad/versopad_command_line.h"
#include "platform/media/media_backend.h"

class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace versopad {

class VersopadWindow : public QWidget {
  Q_OBJECT
 public:
  explicit VersopadWindow(const OpenRequest& request, QWidget* parent = nullptr);
  ~VersopadWindow() override;

  // The lyric file's text into the editor; false (the editor empty) when
  // it cannot be read. A file that does not exist yet is an empty text.
  bool load();
  // The editor's text to the lyric file, lines ending in CR LF; false when
  // it cannot be written.
  bool save();
  void stampCurrentLine();
  void playOrPause();

  QPlainTextEdit* editor() const { return text_; }
  QDoubleSpinBox* position() const { return position_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void followSong();
  void showTitle();

  OpenRequest request_;
  QPlainTextEdit* text_;
  QDoubleSpinBox* position_;
  QPushButton* play_;
  QLabel* song_;
  QTimer* follow_;
  std::unique_ptr<media::PlaybackGraph> graph_;
  bool playing_ = false;
};

// The host path of a path as the machine names it (a Windows path in its
// code page, given in UTF-8, or already a host path).
std::string HostPathOfArgument(const std::string& path);

}  // namespace versopad
