/*
 * Builds the library window's child widgets and wires their signals to the main frame, which
 * checks and runs every command. Skin buttons come from a table and are kept by command id in
 * buttons_, which later calls index directly. The tree's selection drives selectionChanged and
 * ShowGroup, which pick the song list or the summary list and keep the playing mark and the
 * frame's panel in step. applyLayout recomputes all positions from the window size on each resize.
 */
#include "music/ui/c_list_view.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "music/core/open_request.h"
#include "music/ui/c_main_frame.h"
#include "music/ui/frame_ids.h"
#include "music/ui/frame_layout.h"
#include "music/ui/library_commands.h"
#include "music/ui/size_grip.h"
#include "music/ui/skin_button.h"
#include "music/ui/skin_menu_bar.h"
#include "music/ui/skin_pictures.h"
#include "music/ui/song_display.h"
#include "music/ui/song_list.h"
#include "music/ui/status_line.h"
#include "music/ui/status_line_text.h"
#include "music/ui/volume_knob.h"
#include "platform/ui/ansi_qt.h"

namespace virelo {
namespace {

// The buttons of the caption bar and the panel: their pictures (base
// look, then the looks 1 and 2) and set-up flags.
struct PanelButton {
  int id;
  int image;
  int flags;
  int look1 = 0;
  int look2 = 0;
};
// Each entry becomes one SkinButton in the constructor. setPanel, initialUpdate, toggleShuffle,
// cycleRepeat and frameStateChanged index buttons_ by these ids, so those entries must stay here.
constexpr PanelButton kPanelButtons[] = {
    {kExitCommand, 136, 0},
    {kMaximiseCommand, 137, 0, 139},
    {kSwitchToMiniCommand, 140, 0},
    {kMinimiseCommand, 138, 0},
    {kPreviousCommand, 166, 0x25},
    {kPlayPauseCommand, 135, 0x25, 169, 168},
    {kNextCommand, 165, 0x25},
    {kAddCommand, 150, 0x31},
    {kShuffleCommand, 151, 0x31, 152},
    {kRepeatCommand, 154, 0x31, 156, 157},
    {kLogoButtonId, 170, 0x11},
};

}  // namespace

CListView::CListView(CMainFrame& frame, VireloApp& app, LibraryServices& services, CdManager& cd)
    : QWidget(&frame), frame_(frame), app_(app) {
  setObjectName("131");
  setAutoFillBackground(false);
  const ControlLayout layout = LayoutLibraryWindow(size());
  for (const PanelButton& b : kPanelButtons) {
    SkinButton* button = addButton(b.id);
    button->setup(layout.at(b.id), b.image, b.flags);
    button->setLooks(b.look1, b.look2);
  }

  menuBar_ = new SkinMenuBar(kMenuBarId, this);

  // The song display takes the frame's playback controller, so the frame must have created its
  // controller before this view.
  songDisplay_ = new SongDisplay(kLibrarySongDisplayId, true, frame_.playback(), app_.texts(), this);

  volume_ = new VolumeKnob(kLibraryVolumeId, this);
  if (const char* tip = app_.LanguageText(kLibraryVolumeId)) volume_->setToolTip(ui::FromAnsi(tip));

  statusLine_ = new StatusLine(kStatusLineId, this);
  sizeGrip_ = new SizeGrip(kSizeGripId, this);

  tree_ = new LibraryTree(services, cd, this);
  songList_ = new SongList(app_.texts(), this);
  summaryList_ = new SummaryList(app_.texts(), this);
  summaryList_->hide();
  // The commands hold the tree and the song list by reference, so they are made after both; their
  // callback forces a refill of the shown group.
  commands_ = new LibraryCommands(frame_, services, *tree_, *songList_, [this] { selectionChanged(true); });
  // A plain selection move is not forced, so reselecting the group already shown does not refill
  // the list.
  connect(tree_, &LibraryTree::selectionMoved, this, [this] { selectionChanged(); });
  connect(tree_, &LibraryTree::contextMenuWanted, commands_, &LibraryCommands::showTreePopup);
  connect(tree_, &LibraryTree::listRenameRequested, commands_, &LibraryCommands::renameList);
  connect(tree_, &LibraryTree::deletePressed, this, [this] {
    NodeRole role = tree_->selectedNodeRole();
    // Only the two user-list roles map to a command; any other selected node ignores the Delete
    // key.
    int command = role == NodeRole::PcUserList ? 32781 : role == NodeRole::PlayerUserList ? 32792 : 0;
    if (command != 0 && frame_.commandEnabled(command)) frame_.onCommand(command);
  });
  connect(songList_, &SongList::contextMenuWanted, commands_, &LibraryCommands::showSongListPopup);
  connect(songList_, &SongList::deletePressed, this, [this] {
    if (frame_.commandEnabled(32804)) frame_.onCommand(32804);
  });
  connect(songList_, &SongList::playWanted, this, [this] {
    if (frame_.commandEnabled(32799)) frame_.onCommand(32799);
  });
  connect(songList_, &SongList::filesDropped, commands_, &LibraryCommands::dropFiles);
  connect(songList_, &SongList::dragStarting, commands_, &LibraryCommands::dragStarting);
  connect(&songList_->songs(), &SongListModel::renameRequested, commands_, &LibraryCommands::renameSong);
  connect(summaryList_, &SummaryList::itemWanted, tree_, [this](TreeItem item) { tree_->selectTreeItem(item); });
  connect(volume_, &VolumeKnob::levelStepped, this, [this](int level) { frame_.applyVolumeLevel(level); });
  // Nothing can play until the playback controller says otherwise.
  setPanel(PanelState{});
  applyLayout();
}

// commands_ is created without a parent, so it is deleted here; the child widgets are destroyed
// afterwards by QWidget's destructor.
CListView::~CListView() {
  // The commands go before the tree they point at.
  delete commands_;
  commands_ = nullptr;
}

SkinButton* CListView::addButton(int id) {
  auto* button = new SkinButton(id, this);
  // The maximise button starts with the restore tooltip text, which is what frameStateChanged
  // gives it while the frame is not maximised.
  const char* tip = app_.LanguageText(id == kMaximiseCommand ? kRestoreTooltipText : id);
  if (tip) button->setToolTip(ui::FromAnsi(tip));
  int command = id == kLogoButtonId ? kAboutCommand : id;
  // A button's command goes where the menu's would, with the same rules.
  connect(button, &SkinButton::clicked, this, [this, command] {
    if (frame_.commandEnabled(command)) frame_.onCommand(command);
  });
  buttons_[id] = button;
  return button;
}

// Buttons are found in buttons_. Any other control is found as a child whose object name is the id
// in decimal, or nullptr when none matches.
QWidget* CListView::control(int id) const {
  auto it = buttons_.find(id);
  if (it != buttons_.end()) return it->second;
  return findChild<QWidget*>(QString::number(id));
}

void CListView::initialUpdate(const std::optional<XData>& stored, const std::string& commandLine) {
  XData data = stored.value_or(XData{});
  repeatMode_ = static_cast<int>(data.repeatMode);
  shuffle_ = data.shuffle != 0;
  // A stored repeat mode outside 0..2 is pulled in (7 becomes 2), so it is a valid look index; any
  // nonzero shuffle value counts as on.
  repeatMode_ = std::clamp(repeatMode_, 0, 2);
  buttons_[kShuffleCommand]->SetLook(shuffle_ ? 1 : 0);
  buttons_[kRepeatCommand]->SetLook(repeatMode_);
  setVolumeLevel(static_cast<int>(data.volumeStep));
  // The frame is given the knob's level as read back after setting it, and clamps it to 0..15
  // before writing the sound card.
  frame_.applyVolumeLevel(volumeLevel());
  menuBar_->setMenu(frame_.mainMenu(), frame_);
  // applyLayout sizes the menu bar from its size hint, so it runs again once the menu is set.
  applyLayout();
  tree_->loadPcLibrary();
  tree_->selectTreeItem(tree_->pcLibrary().allSongsItem());
  selectionChanged(true);
  // The open request runs last because the frame adds its file to the PC library loaded above and
  // selects its all-songs node.
  if (!commandLine.empty()) frame_.runOpenRequest(commandLine);
}

int CListView::volumeLevel() const { return volume_->level(); }

void CListView::setVolumeLevel(int level) { volume_->setLevel(level); }

void CListView::toggleShuffle() {
  shuffle_ = !shuffle_;
  buttons_[kShuffleCommand]->SetLook(shuffle_ ? 1 : 0);
}

void CListView::cycleRepeat() {
  // The mode steps 0, 1, 2, then back to 0; the mode is also the button's look index.
  repeatMode_ = (repeatMode_ + 1) % 3;
  buttons_[kRepeatCommand]->SetLook(repeatMode_);
}

void CListView::selectionChanged(bool force) {
  statusLine_->setText(ui::FromAnsi(StatusLineFor(*tree_, app_.texts())));
  ShowGroup(tree_->selectedGroup(), force);
}

void CListView::ShowGroup(SongGroup* group, bool force) {
  // The refill is skipped only when the same non-null group is already visible and no refill is
  // forced. A null group always rebuilds the summary rows.
  if (group && group == songList_->songs().group() && !force && songList_->isVisible()) return;
  songList_->setUpdatesEnabled(false);
  songList_->songs().showGroup(group);
  // Files from the desktop go into an all-songs group or a user list of
  // the PC or the player.
  songList_->setFilesAccepted(group && group->ownerKind() != CollectionKind::AudioCd &&
                              (group->kind() == GroupKind::AllSongs || group->kind() == GroupKind::UserList));
  PlaybackController& playback = frame_.playback();
  // A song is marked only when the controller is playing the group now shown.
  songList_->markPlaying(group && playback.playingGroup() == group ? playback.currentSong() : nullptr, true);
  songList_->setUpdatesEnabled(true);
  if (!group) summaryList_->rows().showRows(SummaryRowsFor(*tree_, tree_->selectedTreeItem(), app_.texts()));
  songList_->setVisible(group != nullptr);
  summaryList_->setVisible(group == nullptr);
  // The controller reads the shown group back through the frame, so the panel is recomputed after
  // every change here.
  frame_.groupShown();
}

SongGroup* CListView::shownGroup() const { return songList_->songs().group(); }

QString CListView::statusText() const { return statusLine_->text(); }

void CListView::setPanel(const PanelState& panel) {
  buttons_[kPlayPauseCommand]->SetLook(static_cast<int>(panel.look));
  buttons_[kPlayPauseCommand]->Enable(panel.playEnabled);
  buttons_[kPreviousCommand]->Enable(panel.navEnabled);
  buttons_[kNextCommand]->Enable(panel.navEnabled);
  songDisplay_->setShowing(panel.showing);
}

void CListView::markPlaying(const SongRecord* record) {
  SongGroup* shown = shownGroup();
  // When the shown group is not the playing group, nothing is marked, even if a record is given.
  bool playingShown = shown && frame_.playback().playingGroup() == shown;
  songList_->markPlaying(playingShown ? record : nullptr, playingShown);
}

bool CListView::playButtonEnabled() const { return buttons_.at(kPlayPauseCommand)->enabled(); }

void CListView::frameStateChanged() {
  bool maximised = frame_.isMaximized();
  // While maximised, the tooltip comes from the maximise command's text; otherwise it comes from
  // the restore text. Look 1 marks the maximised state, and the size grip shows only in the normal
  // state.
  const char* tip = app_.LanguageText(maximised ? kMaximiseCommand : kRestoreTooltipText);
  buttons_[kMaximiseCommand]->setToolTip(tip ? ui::FromAnsi(tip) : QString());
  buttons_[kMaximiseCommand]->SetLook(maximised ? 1 : 0);
  sizeGrip_->setVisible(!maximised);
}

void CListView::setActiveCaption(bool active) {
  activeCaption_ = active;
  update(0, 0, width(), kCaptionBarHeight);
}

void CListView::applyLayout() {
  ControlLayout layout = LayoutLibraryWindow(size());
  for (auto& [id, button] : buttons_) button->move(layout[id].topLeft());
  songDisplay_->setGeometry(layout[kLibrarySongDisplayId]);
  volume_->setGeometry(layout[kLibraryVolumeId]);
  statusLine_->setGeometry(layout[kStatusLineId]);
  sizeGrip_->setGeometry(layout[kSizeGripId]);
  tree_->setGeometry(layout[kLibraryTreeId]);
  songList_->setGeometry(layout[kSongListId]);
  summaryList_->setGeometry(layout[kSummaryListId]);
  QSize bar = menuBar_->sizeHint();
  // The menu bar sits 4 pixels in, below the caption, at its hinted width but no wider than the
  // window less 8, and never negative. A 300-wide window with a 400 hint gives 292.
  menuBar_->setGeometry(4, kCaptionBarHeight, std::min(bar.width(), std::max(0, width() - 8)), bar.height());
}

void CListView::resizeEvent(QResizeEvent*) { applyLayout(); }

void CListView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The background picture scaled to the window; of a smaller window only
  // the part that fits is used.
  QImage background = SkinBitmap(174);
  // For example, a 600×400 window on an 800×600 picture draws the picture's top-left 600×400 part,
  // while a 900×400 window stretches the whole picture over itself.
  if (width() <= background.width() && height() <= background.height())
    p.drawImage(QPoint(0, 0), background, QRect(0, 0, width(), height()));
  else
    p.drawImage(rect(), background);
  QRect caption(0, 0, width(), kCaptionBarHeight);
  p.drawImage(caption, SkinBitmap(activeCaption_ ? 141 : 142));
  p.setPen(activeCaption_ ? Qt::black : QColor(0x80, 0x80, 0x80));
  p.drawText(QRect(width() / 2 - 30, 2, 120, kCaptionBarHeight - 4), Qt::AlignLeft | Qt::AlignVCenter, "Virelo");
  if (!frame_.isMaximized()) {
    // The frame's border with its highlight along the top and the left.
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(QColor(0xE4, 0xE4, 0xE4));
    p.drawLine(1, 1, width() - 2, 1);
    p.drawLine(1, 1, 1, height() - 2);
  }
}

// A left press that reaches the view itself, and is not taken by a child, drags the window. This
// does not happen while maximised or while the window has no QWindow.
void CListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !frame_.isMaximized() && window()->windowHandle())
    window()->windowHandle()->startSystemMove();
}

void CListView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Only double-clicks in the caption strip toggle maximise; the frame's handler ignores the
  // command in mini-player mode.
  if (event->button() == Qt::LeftButton && event->position().y() < kCaptionBarHeight) frame_.onCommand(kMaximiseCommand);
}

}  // namespace virelo
