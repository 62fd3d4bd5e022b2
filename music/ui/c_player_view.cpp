/*
 * Builds the mini player from a fixed button table and the skin's layout. Button clicks and the
 * volume bars' chosen level go back to CMainFrame, which checks a command's enable rule before
 * running it. The frame pushes playback state back in through setPanel. Dragging the background
 * moves the whole frame, and on release the frame is snapped against the taskbar.
 */
#include "music/ui/c_player_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "music/ui/c_main_frame.h"
#include "music/ui/frame_ids.h"
#include "music/ui/frame_layout.h"
#include "music/ui/mini_player_snap.h"
#include "music/ui/mini_volume.h"
#include "music/ui/skin_button.h"
#include "music/ui/skin_pictures.h"
#include "music/ui/song_display.h"
#include "platform/ui/ansi_qt.h"

namespace virelo {
namespace {

// One row of the button table: id selects both the layout rectangle and the buttons_ entry, and
// look1/look2 stay 0 for buttons with no extra looks.
struct MiniButton {
  int id;
  int command;  // what the frame is asked to do
  int image;
  int flags;
  int look1 = 0;
  int look2 = 0;
};
constexpr MiniButton kMiniButtons[] = {
    {kMiniExitId, kExitCommand, 185, 0},
    {kMiniSwitchId, kSwitchModeCommand, 187, 0},
    {kMiniMinimiseId, kMinimiseCommand, 186, 0},
    {kMiniPlayId, kPlayPauseCommand, 190, 0x25, 193, 220},
    {kMiniPreviousId, kPreviousCommand, 191, 0x25},
    {kMiniNextId, kNextCommand, 192, 0x25},
};

}  // namespace

CPlayerView::CPlayerView(CMainFrame& frame, VireloApp& app) : QWidget(&frame), frame_(frame), app_(app) {
  setObjectName("130");
  resize(kMiniPlayerWidth, kMiniPlayerHeight);
  const ControlLayout& layout = MiniPlayerLayout();
  for (const MiniButton& b : kMiniButtons) {
    auto* button = new SkinButton(b.id, this);
    button->setup(layout.at(b.id), b.image, b.flags);
    button->setLooks(b.look1, b.look2);
    if (const char* tip = app_.LanguageText(b.id)) button->setToolTip(ui::FromAnsi(tip));
    int command = b.command;
    connect(button, &SkinButton::clicked, this, [this, command] {
      // The click reaches the frame only when commandEnabled allows that command.
      if (frame_.commandEnabled(command)) frame_.onCommand(command);
    });
    buttons_[b.id] = button;
  }
  songDisplay_ = new SongDisplay(kMiniSongDisplayId, false, frame_.playback(), app_.texts(), this);
  songDisplay_->setGeometry(layout.at(kMiniSongDisplayId));
  volume_ = new MiniVolume(kMiniVolumeId, this);
  volume_->setGeometry(layout.at(kMiniVolumeId));
  if (const char* tip = app_.LanguageText(kMiniVolumeId)) volume_->setToolTip(ui::FromAnsi(tip));
  connect(volume_, &MiniVolume::levelChosen, this, [this](int level) { frame_.applyVolumeLevel(level); });
  // This runs last because it touches the play, previous and next buttons and the song display
  // created above.
  setPanel(PanelState{});
}

int CPlayerView::volumeLevel() const { return volume_->level(); }
void CPlayerView::setVolumeLevel(int level) { volume_->setLevel(level); }

void CPlayerView::setPanel(const PanelState& panel) {
  buttons_[kMiniPlayId]->SetLook(static_cast<int>(panel.look));
  buttons_[kMiniPlayId]->Enable(panel.playEnabled);
  buttons_[kMiniPreviousId]->Enable(panel.navEnabled);
  buttons_[kMiniNextId]->Enable(panel.navEnabled);
  songDisplay_->setShowing(panel.showing);
}

QWidget* CPlayerView::control(int id) const {
  auto it = buttons_.find(id);
  if (it != buttons_.end()) return it->second;
  // Ids other than the buttons are found only by an object name equal to the decimal id; with no
  // match this gives nullptr.
  return findChild<QWidget*>(QString::number(id));
}

void CPlayerView::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, SkinBitmap(132)); }

void CPlayerView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  // This is the press offset from the frame's top-left. For example, a press at (500,300) with the
  // frame at (400,280) gives (100,20), and moving to (650,310) then puts the frame at (550,290).
  dragOffset_ = event->globalPosition().toPoint() - frame_.frameGeometry().topLeft();
}

void CPlayerView::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) frame_.move(event->globalPosition().toPoint() - dragOffset_);
}

void CPlayerView::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  QRect dropped(event->globalPosition().toPoint() - dragOffset_, frame_.frameGeometry().size());
  // The rectangle the frame would take at the drop point, at its current size, is snapped against
  // its screen's desktop.
  frame_.move(SnapToTaskbar(dropped, CurrentDesktop(frame_.screen())));
}

}  // namespace virelo
