/*
 * Shows the current song on a glass panel between two caps. Redraw gathers the song, window kind,
 * time mode and position into a SongDisplayInput, ComposeSongDisplay turns that into lines, and
 * paintEvent draws them. While the engines play or pause, the position comes from the engine, or
 * from seekMs_ during a seek-bar drag; otherwise the last known position is kept. A press on the
 * seek bar starts a drag whose release seeks the engine. A press on the time row, when no lyrics
 * are loaded, cycles the time mode.
 */
#include "music/ui/song_display.h"

#include <QMouseEvent>
#include <QPainter>

#include "music/ui/skin_pictures.h"
#include "platform/ui/ansi_qt.h"
#include "platform/ui/skin_mask.h"
#include "platform/win/system.h"

namespace virelo {
namespace {

constexpr int kCapWidth = 8;
const QColor kTextColour(0x40, 0x20, 0x1C);
const QColor kLogoColour(0xB8, 0xB8, 0xA4);
const QColor kLyricBackground(0xD6, 0xDB, 0xBD);
const QColor kSeekBarColour(0xA0, 0xA0, 0xA0);
// Rows of the glass.
constexpr int kSongLineTop = 2, kSongLineBottom = 17;
constexpr int kTimeLineTop = 16, kTimeLineBottom = 31;
constexpr int kAlbumLineTop = 30, kAlbumLineBottom = 45;
constexpr int kLogoTop = 11, kLogoBottom = 36;
constexpr int kSeekBarTop = 34, kSeekBarBottom = 40, kSeekHitBottom = 42;
constexpr int kThumbWidth = 7;

QFont textFont() {
  QFont font("Arial");
  font.setPixelSize(12);
  return font;
}

QFont logoFont() {
  QFont font("Comic Sans MS");
  font.setPixelSize(15);
  font.setWeight(QFont::ExtraBold);
  font.setItalic(true);
  return font;
}

QRect row(int width, int top, int bottom) { return QRect(0, top, width, bottom - top); }

// The hand cursor shows over the seek bar on Windows NT and its heirs, not
// on Windows 95, 98 and ME.
bool handCursorOverSeekBar() {
  win::OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  // A failed version query counts as a system that shows the hand.
  return !win::GetVersionExA(&info) || info.dwPlatformId != win::VER_PLATFORM_WIN32_WINDOWS;
}

}  // namespace

SongDisplay::SongDisplay(int id, bool libraryWindow, PlaybackController& playback, const LanguageTexts& texts,
                         QWidget* parent)
    : QWidget(parent), libraryWindow_(libraryWindow), playback_(playback), texts_(texts) {
  setObjectName(QString::number(id));
}

// The glass leaves kCapWidth pixels at each end. For example, a width of 200 gives x = 8 and width
// 184, and a width under 16 gives 0.
QRect SongDisplay::middle() const { return QRect(kCapWidth, 0, std::max(0, width() - 2 * kCapWidth), height()); }

void SongDisplay::setShowing(const SongRecord* record) {
  showing_ = record;
  // Clearing the song also ends any drag, so a later release will not seek.
  if (!record) seekMs_ = -1;
  Redraw();
}

bool SongDisplay::playing() {
  EngineState state = playback_.engines().state();
  return state == kEnginePlaying || state == kEnginePaused;
}

void SongDisplay::Redraw() {
  SongDisplayInput input;
  input.song = showing_;
  input.libraryWindow = libraryWindow_;
  input.timeMode = timeMode_;
  input.positionMs = lastPositionMs_;
  // When nothing is showing or the engines are stopped, the input keeps lastPositionMs_.
  if (showing_ && playing()) {
    input.playing = true;
    // During a drag, the display follows the pointer rather than the engine.
    input.positionMs = seekMs_ >= 0 ? seekMs_ : playback_.engines().position();
    lastPositionMs_ = input.positionMs;
    input.row = songRowAt(playback_.lyrics(), input.positionMs);
    lineTimeMs_ = playback_.lyrics().currentLineTime();
  }
  // Painting takes the thumb position and the lyric scroll from shownPositionMs_, whether or not
  // the song is playing.
  shownPositionMs_ = input.positionMs;
  lines_ = ComposeSongDisplay(input, texts_);
  update();
}

void SongDisplay::resizeEvent(QResizeEvent*) {
  // The caps' outlines at both ends, the glass between them.
  QImage left = SkinBitmap(178), right = SkinBitmap(179);
  // The widget's shape is the glass rectangle plus the non-red pixels of each cap, with the right
  // cap moved to the right edge.
  QRegion shape(middle());
  if (!left.isNull()) shape += ui::RegionFromMask(ui::MaskFromPureRed(left));
  if (!right.isNull()) shape += ui::RegionFromMask(ui::MaskFromPureRed(right)).translated(width() - right.width(), 0);
  setMask(shape);
}

void SongDisplay::paintEvent(QPaintEvent*) {
  // The glass is composed apart and copied in one block.
  const QRect glass = middle();
  // The pixmap is kept at least 1×1 even when the glass is 0 wide.
  QPixmap picture(glass.size().expandedTo(QSize(1, 1)));
  {
    QPainter p(&picture);
    QImage background = SkinBitmap(180);
    if (background.isNull()) p.fillRect(picture.rect(), kLyricBackground);
    else p.drawImage(picture.rect(), background);
    const int w = glass.width();
    if (lines_.logo) {
      p.setFont(logoFont());
      p.setPen(kLogoColour);
      p.drawText(row(w, kLogoTop, kLogoBottom), Qt::AlignCenter, "Virelo");
    } else {
      p.setFont(textFont());
      p.setPen(kTextColour);
      QFontMetrics metrics(p.font());
      QString song = metrics.elidedText(ui::FromAnsi(lines_.songLine), Qt::ElideRight, w);
      p.drawText(row(w, kSongLineTop, kSongLineBottom), Qt::AlignCenter, song);
      QRect second = row(w, kTimeLineTop, kTimeLineBottom);
      QString text = ui::FromAnsi(lines_.secondLine);
      if (lines_.lyricLine) {
        p.fillRect(second, kLyricBackground);
        int lineWidth = metrics.horizontalAdvance(text);
        // A lyric line wider than the glass is drawn left-aligned in a rectangle widened to its
        // full width and shifted left by the scroll offset.
        int shift = lyricScrollOffset(shownPositionMs_, lineTimeMs_, lineWidth, w);
        if (lineWidth <= w) p.drawText(second, Qt::AlignCenter, text);
        else p.drawText(second.translated(-shift, 0).adjusted(0, 0, lineWidth - w, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
      } else {
        p.drawText(second, Qt::AlignCenter, text);
      }
      if (!lines_.albumLine.empty())
        p.drawText(row(w, kAlbumLineTop, kAlbumLineBottom), Qt::AlignCenter,
                   metrics.elidedText(ui::FromAnsi(lines_.albumLine), Qt::ElideRight, w));
      if (lines_.seekBar) {
        p.setPen(kSeekBarColour);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(0, kSeekBarTop), QPoint(w - 1, kSeekBarBottom)));
        std::int32_t durationMs = showing_ ? showing_->durationMs : 0;
        // With w = 200 the thumb has 193 pixels of travel. At 60000 of 240000 ms, x =
        // 60000×193/240000 = 48. The product is computed in 64 bits.
        std::int64_t x = durationMs > 0 ? shownPositionMs_ * (w - kThumbWidth) / durationMs : 0;
        // Clamped for a position past the duration and for a glass narrower than the thumb.
        x = std::clamp<std::int64_t>(x, 0, std::max(0, w - kThumbWidth));
        p.drawPixmap(static_cast<int>(x), kSeekBarTop, WithoutRed(SkinIcon(184)));
      }
    }
  }
  QPainter p(this);
  QImage left = SkinBitmap(178), right = SkinBitmap(179);
  p.drawImage(0, 0, left);
  p.drawImage(width() - right.width(), 0, right);
  p.drawPixmap(glass.topLeft(), picture);
}

std::int64_t SongDisplay::seekPositionAt(int x) const {
  // Uses the same travel as painting, so a press lands where the thumb would be drawn. With w =
  // 200, a press 96 pixels into the glass seeks to 96×240000/193 ms.
  const int span = middle().width() - kThumbWidth;
  std::int32_t durationMs = showing_ ? showing_->durationMs : 0;
  // With no duration or no room to travel, the result is 0.
  if (span <= 0 || durationMs <= 0) return 0;
  std::int64_t along = std::clamp(x - middle().left(), 0, span);
  return along * durationMs / span;
}

void SongDisplay::mousePressEvent(QMouseEvent* event) {
  if (!showing_ || event->button() != Qt::LeftButton) return;
  QPoint at = event->position().toPoint();
  int y = at.y() - middle().top();
  // The press area runs two rows below the drawn bar, to row 42, and counts only while the engines
  // play or pause.
  if (y >= kSeekBarTop && y <= kSeekHitBottom && playing()) {
    seekMs_ = seekPositionAt(at.x());
    if (handCursorOverSeekBar()) setCursor(SkinCursor(kHandCursor));
    Redraw();
    return;
  }
  // When lyrics are loaded, that row shows them, so a press there does not change the mode.
  if (y >= kTimeLineTop && y < kTimeLineBottom && !playback_.lyrics().lyricsLoaded()) {
    // Cycles through modes 0, 1 and 2, then back to 0.
    timeMode_ = (timeMode_ + 1) % 3;
    Redraw();
  }
}

void SongDisplay::mouseMoveEvent(QMouseEvent* event) {
  // Moves matter only during a drag that a seek-bar press started.
  if (seekMs_ < 0) return;
  seekMs_ = seekPositionAt(event->position().toPoint().x());
  Redraw();
}

void SongDisplay::mouseReleaseEvent(QMouseEvent* event) {
  if (seekMs_ < 0 || event->button() != Qt::LeftButton) return;
  std::int64_t target = seekPositionAt(event->position().toPoint().x());
  seekMs_ = -1;
  unsetCursor();
  // The engine gets the target in whole milliseconds as a 32-bit value. lastPositionMs_ takes the
  // same value, so a display that is not playing still shows it.
  playback_.engines().seek(static_cast<std::int32_t>(target));
  lastPositionMs_ = target;
  Redraw();
}

}  // namespace virelo
