/*
 * A lyric editor window with the text, a play position in seconds, and buttons to play the song,
 * stamp the current line and save. Files are read and written in the machine's ANSI code page with
 * CR LF line ends, at host paths resolved from the arguments. Playing renders the song through the
 * current media backend once, and a 100 ms timer copies its position into the spin box until it
 * pauses or ends. The document's modified flag drives the title's star and the save question on
 * close.
 */
#include "components/versopad/versopad_window.h"

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "components/versopad/lrc_stamp.h"
#include "platform/win/codepage.h"
#include "platform/win/interaction.h"
#include "platform/win/paths.h"

namespace versopad {
namespace {

constexpr int kFollowMs = 100;
// One day in seconds, the upper bound of the position box.
constexpr double kLongestSongSeconds = 24 * 3600;

// MessageBoxA takes ANSI text, so the UTF-8 message is converted first.
void warn(const std::string& utf8) {
  win::MessageBoxA(nullptr, win::Utf8ToAnsi(utf8).c_str(), "Versopad", win::MB_OK | win::MB_ICONWARNING);
}

}  // namespace

std::string HostPathOfArgument(const std::string& path) {
  // Paths starting with '/' are host paths and pass unchanged; others are made into full Windows
  // paths and then mapped to the host. An empty path stays empty, which makes load and save fail.
  if (path.empty() || path[0] == '/') return path;
  return win::HostPathOf(win::FullWindowsPath(win::Utf8ToAnsi(path)));
}

VersopadWindow::VersopadWindow(const OpenRequest& request, QWidget* parent)
    : QWidget(parent),
      request_(request),
      text_(new QPlainTextEdit(this)),
      position_(new QDoubleSpinBox(this)),
      play_(new QPushButton(tr("&Play"), this)),
      song_(new QLabel(this)),
      follow_(new QTimer(this)) {
  // Two decimals match the hundredths of a time tag.
  position_->setRange(0, kLongestSongSeconds);
  position_->setDecimals(2);
  position_->setSuffix(tr(" s"));
  auto* stamp = new QPushButton(tr("&Stamp line"), this);
  auto* saveButton = new QPushButton(tr("Sa&ve"), this);
  stamp->setShortcut(QKeySequence(Qt::Key_F5));
  new QShortcut(QKeySequence::Save, this, [this] { save(); });

  song_->setText(request_.songFile.empty() ? tr("No song to play")
                                           : QString::fromStdString(request_.songFile));
  // Without a song, the play button stays disabled.
  play_->setEnabled(!request_.songFile.empty());

  auto* controls = new QHBoxLayout;
  controls->addWidget(play_);
  controls->addWidget(new QLabel(tr("Position:"), this));
  controls->addWidget(position_);
  controls->addWidget(stamp);
  controls->addStretch();
  controls->addWidget(saveButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(song_);
  layout->addWidget(text_);
  layout->addLayout(controls);

  connect(play_, &QPushButton::clicked, this, [this] { playOrPause(); });
  connect(stamp, &QPushButton::clicked, this, [this] { stampCurrentLine(); });
  connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
  // The title's star follows every change of the modified flag.
  connect(text_->document(), &QTextDocument::modificationChanged, this, [this] { showTitle(); });
  connect(follow_, &QTimer::timeout, this, [this] { followSong(); });
  resize(560, 420);
  showTitle();
}

VersopadWindow::~VersopadWindow() = default;

bool VersopadWindow::load() {
  // Cleared first so that a failed read leaves an empty editor.
  text_->clear();
  std::string host = HostPathOfArgument(request_.lyricFile);
  if (host.empty()) return false;
  std::error_code ec;
  // A missing file counts as a new lyric file: empty text, unmodified, and success unless the
  // existence check itself failed.
  if (!std::filesystem::exists(host, ec)) {
    text_->document()->setModified(false);
    return !ec;
  }
  std::ifstream in(host, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string text = win::AnsiToUtf8(bytes.str());
  // Removing CR turns each CR LF into a single line break; save puts a CR back before every LF.
  std::erase(text, '\r');
  text_->setPlainText(QString::fromStdString(text));
  text_->document()->setModified(false);
  return true;
}

bool VersopadWindow::save() {
  std::string host = HostPathOfArgument(request_.lyricFile);
  std::string text = win::Utf8ToAnsi(text_->toPlainText().toStdString());
  std::string bytes;
  // Each LF becomes CR LF, so "a\nb" is written as "a\r\nb".
  for (char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Through a file beside it, so that a failed write leaves the old lyrics.
  std::string scratch = host + ".versopad";
  bool written = false;
  if (!host.empty()) {
    std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
    // Success needs both the write and the flush to leave the stream good.
    written = static_cast<bool>(out << bytes) && static_cast<bool>(out.flush());
  }
  std::error_code ec;
  // The lyric file is replaced only after the whole text is in the scratch file.
  if (written) std::filesystem::rename(scratch, host, ec);
  if (!written || ec) {
    // The scratch file is removed on any failure; this reuses ec, so a failed removal is not
    // reported.
    std::filesystem::remove(scratch, ec);
    warn("The lyrics could not be saved to " + request_.lyricFile + ".");
    return false;
  }
  text_->document()->setModified(false);
  return true;
}

void VersopadWindow::stampCurrentLine() {
  QTextCursor cursor = text_->textCursor();
  QTextBlock block = cursor.block();
  // Rounded to the nearest millisecond: 1.5 s gives 1500.
  auto ms = static_cast<std::int64_t>(std::llround(position_->value() * 1000));
  std::string stamped = StampLine(block.text().toStdString(), ms);
  // One edit block, so a single undo reverts both the stamp and any new line.
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::StartOfBlock);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(QString::fromStdString(stamped));
  // On to the next line, made when this was the last.
  if (!cursor.movePosition(QTextCursor::NextBlock)) cursor.insertBlock();
  cursor.endEditBlock();
  // The moved copy of the cursor is set back so that the caret sits on the next line, ready for
  // the next stamp.
  text_->setTextCursor(cursor);
}

void VersopadWindow::playOrPause() {
  // The song is rendered on first play and kept. followSong drops it at the end, so a later play
  // renders it again.
  if (!graph_) {
    graph_ = media::CurrentMediaBackend().renderFile(HostPathOfArgument(request_.songFile));
    if (!graph_) {
      warn(request_.songFile + " cannot be played.");
      return;
    }
  }
  if (playing_) {
    graph_->pause();
    playing_ = false;
    follow_->stop();
  } else {
    // A position typed while paused is where playing goes on.
    graph_->setPositionSeconds(position_->value());
    // If run fails, the timer is not started and the button keeps its Play text.
    playing_ = graph_->run();
    if (playing_) follow_->start(kFollowMs);
  }
  play_->setText(playing_ ? tr("&Pause") : tr("&Play"));
}

void VersopadWindow::followSong() {
  if (!graph_) return;
  // When the backend reports no position, the spin box keeps its value.
  if (auto at = graph_->positionSeconds()) position_->setValue(*at);
  // The end of the song (or an error that ended it): the next play starts
  // again from the position shown.
  if (graph_->nextEvent()) {
    graph_.reset();
    playing_ = false;
    follow_->stop();
    play_->setText(tr("&Play"));
  }
}

void VersopadWindow::showTitle() {
  QString file = request_.lyricFile.empty() ? tr("(no file)") : QString::fromStdString(request_.lyricFile);
  // A leading "*" marks unsaved changes, for example "*C:\Music\song.LRC - Versopad".
  setWindowTitle((text_->document()->isModified() ? "*" : "") + file + " - Versopad");
}

void VersopadWindow::closeEvent(QCloseEvent* event) {
  if (!text_->document()->isModified()) return event->accept();
  int answer = win::MessageBoxA(nullptr, "Save the changed lyrics?", "Versopad", win::MB_YESNOCANCEL | win::MB_ICONQUESTION);
  // Cancel, or Yes followed by a failed save, keeps the window open; No closes it without saving.
  if (answer == win::IDCANCEL || (answer == win::IDYES && !save())) return event->ignore();
  event->accept();
}

}  // namespace versopad
