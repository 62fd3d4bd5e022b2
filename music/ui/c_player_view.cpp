#include "music/ui/c_player_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QToolButton>

#include "music/ui/c_main_frame.h"
#include "music/ui/frame_ids.h"
#include "music/ui/frame_layout.h"
#include "platform/ui/ansi_qt.h"

namespace virelo {
namespace {

struct MiniButton {
  int id;
  int command;  // what the frame is asked to do
  const char* text;
};
constexpr MiniButton kMiniButtons[] = {
    {kMiniExitId, kExitCommand, "\u2715"},          {kMiniSwitchId, kSwitchModeCommand, "Z"},
    {kMiniMinimiseId, kMinimiseCommand, "_"},       {kMiniPlayId, kPlayPauseCommand, "\u25b6"},
    {kMiniPreviousId, kPreviousCommand, "\u25c0\u25c0"},  {kMiniNextId, kNextCommand, "\u25b6\u25b6"},
};

}  // namespace

CPlayerView::CPlayerView(CMainFrame& frame, VireloApp& app) : QWidget(&frame), frame_(frame), app_(app) {
  setObjectName("130");
  resize(kMiniPlayerWidth, kMiniPlayerHeight);
  const ControlLayout& layout = MiniPlayerLayout();
  for (const MiniButton& b : kMiniButtons) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::number(b.id));
    button->setText(QString::fromUtf8(b.text));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(b.id == kMiniExitId || b.id == kMiniSwitchId || b.id == kMiniMinimiseId);
    button->setGeometry(layout.at(b.id));
    if (const char* tip = app_.LanguageText(b.id)) button->setToolTip(ui::FromAnsi(tip));
    int command = b.command;
    connect(button, &QToolButton::clicked, this, [this, command] { frame_.onCommand(command); });
    buttons_[b.id] = button;
  }
  songDisplay_ = new QLabel("Virelo", this);
  songDisplay_->setObjectName(QString::number(kMiniSongDisplayId));
  songDisplay_->setAlignment(Qt::AlignCenter);
  songDisplay_->setStyleSheet("QLabel { background: #d6dbbd; color: #40201c; border-radius: 6px; }");
  songDisplay_->setGeometry(layout.at(kMiniSongDisplayId));
  volume_ = new QSlider(Qt::Vertical, this);
  volume_->setObjectName(QString::number(kMiniVolumeId));
  volume_->setRange(0, 15);
  volume_->setValue(8);
  volume_->setGeometry(layout.at(kMiniVolumeId));
  if (const char* tip = app_.LanguageText(kMiniVolumeId)) volume_->setToolTip(ui::FromAnsi(tip));
  connect(volume_, &QSlider::valueChanged, this, [this](int level) { frame_.applyVolumeLevel(level); });
  setPanel(PanelState{});
}

int CPlayerView::volumeLevel() const { return volume_->value(); }
void CPlayerView::setVolumeLevel(int level) { volume_->setValue(std::clamp(level, 0, 15)); }

void CPlayerView::setPanel(const PanelState& panel) {
  buttons_[kMiniPlayId]->setText(QString::fromUtf8(PlayLookGlyph(panel.look)));
  buttons_[kMiniPlayId]->setEnabled(panel.playEnabled);
  buttons_[kMiniPreviousId]->setEnabled(panel.navEnabled);
  buttons_[kMiniNextId]->setEnabled(panel.navEnabled);
  if (!panel.showing) songDisplay_->setText("Virelo");
}

void CPlayerView::showSong(const SongDisplayLines& lines) {
  songDisplay_->setText(ui::FromAnsi(lines.name) + "\n" + ui::FromAnsi(lines.row));
}

QWidget* CPlayerView::control(int id) const {
  auto it = buttons_.find(id);
  if (it != buttons_.end()) return it->second;
  return findChild<QWidget*>(QString::number(id));
}

void CPlayerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient shade(0, 0, 0, height());
  shade.setColorAt(0, QColor(0xF0, 0xEC, 0xDC));
  shade.setColorAt(1, QColor(0xC4, 0xBC, 0x9C));
  p.fillRect(rect(), shade);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 8, 8);
}

void CPlayerView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  dragOffset_ = event->globalPosition().toPoint() - frame_.frameGeometry().topLeft();
}

void CPlayerView::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) frame_.move(event->globalPosition().toPoint() - dragOffset_);
}

void CPlayerView::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

}  // namespace virelo
