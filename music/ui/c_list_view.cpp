#include "music/ui/c_list_view.h"

#include <QDial>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include "music/core/open_request.h"
#include "music/ui/c_main_frame.h"
#include "music/ui/frame_ids.h"
#include "music/ui/frame_layout.h"
#include "music/ui/qt_menus.h"
#include "music/ui/song_list_model.h"
#include "music/ui/status_line_text.h"
#include "platform/ui/ansi_qt.h"

namespace virelo {
namespace {

// The buttons of the panel and the caption bar, with the text they carry
// until the skin's pictures take their place.
struct PanelButton {
  int id;
  const char* text;
};
constexpr PanelButton kPanelButtons[] = {
    {kExitCommand, "\u2715"},       {kMaximiseCommand, "\u25a1"}, {kSwitchToMiniCommand, "S"},
    {kMinimiseCommand, "\u2013"},   {kPreviousCommand, "\u25c0\u25c0"}, {kPlayPauseCommand, "\u25b6"},
    {kNextCommand, "\u25b6\u25b6"},       {kAddCommand, "+"},           {kShuffleCommand, "\u21c4"},
    {kRepeatCommand, "\u21bb"},     {kLogoButtonId, "Virelo"},
};

const char* kRepeatTexts[] = {"\u21bb", "\u21bb1", "\u21bb\u2217"};

}  // namespace

CListView::CListView(CMainFrame& frame, VireloApp& app, LibraryServices& services, CdManager& cd)
    : QWidget(&frame), frame_(frame), app_(app) {
  setObjectName("131");
  setAutoFillBackground(false);
  for (const PanelButton& b : kPanelButtons) addButton(b.id, QString::fromUtf8(b.text));
  buttons_[kShuffleCommand]->setCheckable(true);

  menuBar_ = new QMenuBar(this);
  menuBar_->setObjectName(QString::number(kMenuBarId));
  menuBar_->setNativeMenuBar(false);

  songDisplay_ = new QLabel(this);
  songDisplay_->setObjectName(QString::number(kLibrarySongDisplayId));
  songDisplay_->setAlignment(Qt::AlignCenter);
  songDisplay_->setFrameShape(QFrame::StyledPanel);
  songDisplay_->setStyleSheet("QLabel { background: #d6dbbd; color: #40201c; border-radius: 6px; }");
  songDisplay_->setText("Virelo");

  volume_ = new QDial(this);
  volume_->setObjectName(QString::number(kLibraryVolumeId));
  volume_->setRange(0, 15);
  volume_->setValue(8);
  volume_->setToolTip(ui::FromAnsi(app_.LanguageText(kLibraryVolumeId)));

  statusLine_ = new QLabel(this);
  statusLine_->setObjectName(QString::number(kStatusLineId));
  statusLine_->setAlignment(Qt::AlignCenter);
  statusLine_->setStyleSheet("QLabel { color: #40201c; }");

  sizeGrip_ = new QSizeGrip(this);
  sizeGrip_->setObjectName(QString::number(kSizeGripId));

  tree_ = new LibraryTree(services, cd, this);
  songModel_ = new SongListModel(app_.texts(), this);
  songList_ = new QTreeView(this);
  songList_->setObjectName(QString::number(kSongListId));
  songList_->setRootIsDecorated(false);
  songList_->setUniformRowHeights(true);
  songList_->setAllColumnsShowFocus(true);
  songList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  songList_->setModel(songModel_);
  for (int c = 0; c < SongListModel::kColumns; ++c) songList_->header()->resizeSection(c, SongListModel::kWidths[c]);
  summaryList_ = new QTreeView(this);
  summaryList_->setObjectName(QString::number(kSummaryListId));
  summaryList_->setRootIsDecorated(false);
  summaryList_->hide();
  connect(tree_, &LibraryTree::selectionMoved, this, [this] { selectionChanged(); });
  connect(volume_, &QDial::valueChanged, this, [this](int level) { frame_.applyVolumeLevel(level); });
  // Nothing can play until the playback controller says otherwise.
  setPanel(PanelState{});
  applyLayout();
}

CListView::~CListView() = default;

QAbstractButton* CListView::addButton(int id, const QString& text) {
  auto* button = new QToolButton(this);
  button->setObjectName(QString::number(id));
  button->setText(text);
  button->setAutoRaise(id == kExitCommand || id == kMaximiseCommand || id == kSwitchToMiniCommand ||
                       id == kMinimiseCommand);
  button->setFocusPolicy(Qt::NoFocus);
  const char* tip = app_.LanguageText(id == kMaximiseCommand ? kRestoreTooltipText : id);
  if (tip) button->setToolTip(ui::FromAnsi(tip));
  int command = id == kLogoButtonId ? kAboutCommand : id;
  connect(button, &QToolButton::clicked, this, [this, command] { frame_.onCommand(command); });
  buttons_[id] = button;
  return button;
}

QWidget* CListView::control(int id) const {
  auto it = buttons_.find(id);
  if (it != buttons_.end()) return it->second;
  return findChild<QWidget*>(QString::number(id));
}

void CListView::initialUpdate(const std::optional<XData>& stored, const std::string& commandLine) {
  XData data = stored.value_or(XData{});
  repeatMode_ = static_cast<int>(data.repeatMode);
  shuffle_ = data.shuffle != 0;
  buttons_[kShuffleCommand]->setChecked(shuffle_);
  buttons_[kRepeatCommand]->setText(QString::fromUtf8(kRepeatTexts[repeatMode_ % 3]));
  setVolumeLevel(static_cast<int>(data.volumeStep));
  frame_.applyVolumeLevel(volumeLevel());
  FillMenuBar(*menuBar_, frame_.mainMenu(), frame_);
  applyLayout();
  tree_->loadPcLibrary();
  tree_->selectTreeItem(tree_->pcLibrary().allSongsItem());
  selectionChanged(true);
  if (!commandLine.empty()) frame_.runOpenRequest(commandLine);
}

int CListView::volumeLevel() const { return volume_->value(); }

void CListView::setVolumeLevel(int level) { volume_->setValue(std::clamp(level, 0, 15)); }

void CListView::toggleShuffle() {
  shuffle_ = !shuffle_;
  buttons_[kShuffleCommand]->setChecked(shuffle_);
}

void CListView::cycleRepeat() {
  repeatMode_ = (repeatMode_ + 1) % 3;
  buttons_[kRepeatCommand]->setText(QString::fromUtf8(kRepeatTexts[repeatMode_]));
}

void CListView::selectionChanged(bool force) {
  statusLine_->setText(ui::FromAnsi(StatusLineFor(*tree_, app_.texts())));
  ShowGroup(tree_->selectedGroup(), force);
}

void CListView::ShowGroup(SongGroup* group, bool force) {
  if (group && group == songModel_->group() && !force && songList_->isVisible()) return;
  songModel_->showGroup(group);
  songList_->setVisible(group != nullptr);
  summaryList_->setVisible(group == nullptr);
  frame_.groupShown();
}

SongGroup* CListView::shownGroup() const { return songModel_->group(); }

QString CListView::statusText() const { return statusLine_->text(); }

void CListView::setPanel(const PanelState& panel) {
  buttons_[kPlayPauseCommand]->setText(QString::fromUtf8(PlayLookGlyph(panel.look)));
  buttons_[kPlayPauseCommand]->setEnabled(panel.playEnabled);
  buttons_[kPreviousCommand]->setEnabled(panel.navEnabled);
  buttons_[kNextCommand]->setEnabled(panel.navEnabled);
  if (!panel.showing) songDisplay_->setText("Virelo");
}

void CListView::showSong(const SongDisplayLines& lines) {
  songDisplay_->setText(ui::FromAnsi(lines.name) + "\n" + ui::FromAnsi(lines.row));
}

void CListView::markPlaying(const SongRecord* record) { songModel_->setPlaying(record); }

bool CListView::playButtonEnabled() const { return buttons_.at(kPlayPauseCommand)->isEnabled(); }

void CListView::frameStateChanged() {
  bool maximised = frame_.isMaximized();
  const char* tip = app_.LanguageText(maximised ? kMaximiseCommand : kRestoreTooltipText);
  buttons_[kMaximiseCommand]->setToolTip(tip ? ui::FromAnsi(tip) : QString());
  buttons_[kMaximiseCommand]->setText(QString::fromUtf8(maximised ? "\u2750" : "\u25a1"));
  sizeGrip_->setVisible(!maximised);
}

void CListView::setActiveCaption(bool active) {
  activeCaption_ = active;
  update(0, 0, width(), kCaptionBarHeight);
}

void CListView::applyLayout() {
  ControlLayout layout = LayoutLibraryWindow(size());
  for (auto& [id, button] : buttons_) button->setGeometry(layout[id]);
  songDisplay_->setGeometry(layout[kLibrarySongDisplayId]);
  volume_->setGeometry(layout[kLibraryVolumeId]);
  statusLine_->setGeometry(layout[kStatusLineId]);
  sizeGrip_->setGeometry(layout[kSizeGripId]);
  tree_->setGeometry(layout[kLibraryTreeId]);
  songList_->setGeometry(layout[kSongListId]);
  summaryList_->setGeometry(layout[kSummaryListId]);
  QSize bar = menuBar_->sizeHint();
  // At least as tall as its titles, or the bar hides them all behind its
  // extension button.
  menuBar_->setGeometry(4, kCaptionBarHeight, std::min(bar.width(), std::max(0, width() - 8)), std::max(17, bar.height()));
}

void CListView::resizeEvent(QResizeEvent*) { applyLayout(); }

void CListView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xE6, 0xE4, 0xD8));
  QRect caption(0, 0, width(), kCaptionBarHeight);
  QLinearGradient shade(caption.topLeft(), caption.bottomLeft());
  shade.setColorAt(0, activeCaption_ ? QColor(0xF4, 0xF1, 0xE4) : QColor(0xE8, 0xE8, 0xE8));
  shade.setColorAt(1, activeCaption_ ? QColor(0xC9, 0xC2, 0xA4) : QColor(0xC8, 0xC8, 0xC8));
  p.fillRect(caption, shade);
  p.setPen(activeCaption_ ? Qt::black : QColor(0x80, 0x80, 0x80));
  p.drawText(QRect(width() / 2 - 30, 2, 120, 19), Qt::AlignLeft | Qt::AlignVCenter, "Virelo");
  // The panel behind the player controls.
  p.fillRect(QRect(0, kCaptionBarHeight + 17, width(), 55), QColor(0xD8, 0xD3, 0xBE));
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !frame_.isMaximized() && window()->windowHandle())
    window()->windowHandle()->startSystemMove();
}

void CListView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && event->position().y() < kCaptionBarHeight) frame_.onCommand(kMaximiseCommand);
}

}  // namespace virelo
