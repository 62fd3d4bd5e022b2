/*
 * Owns the frameless main window with its playback controller, timers and CD access, and switches
 * between the library view and the mini-player view, creating each on first use. Native and posted
 * messages, device changes, timers and accelerators arrive in windowProc, onTimer or onCommand.
 * Commands are checked by commandEnabled, then routed to the library commands or handled here. The
 * controller calls back through the frame's overrides to update whichever views exist. Shutdown
 * reads the view state, releases playback, timers and the CD once, then stores settings and the
 * placement of the current mode.
 */
#include "music/ui/c_main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QScreen>
#include <QShortcut>
#include <QThread>

#include "music/core/agent_auto_start.h"
#include "music/core/help_file.h"
#include "music/core/open_request.h"
#include "music/core/record_builder.h"
#include "music/core/transfer_messages.h"
#include "music/core/translate_menu.h"
#include "music/playback/volume_level.h"
#include "music/ui/c_list_view.h"
#include "music/ui/library_commands.h"
#include "music/ui/c_player_view.h"
#include "music/ui/menu_resources.h"
#include "music/ui/refresh_command.h"
#include "music/ui/skin_pictures.h"
#include "music/ui/song_display.h"
#include "platform/ui/skin_mask.h"
#include "platform/ui/device_change_watcher.h"
#include "platform/ui/top_level_window.h"
#include "platform/win/codepage.h"
#include "platform/win/internet.h"
#include "platform/win/system.h"
#include "platform/win/window_directory.h"

namespace virelo {
namespace {

// Win32 rectangles exclude their right and bottom edges, while QRect's corners are inclusive. So
// left 10 and right 110 give a width of 100, and placement() adds the 1 back.
QRect normalRectOf(const win::WINDOWPLACEMENT& p) {
  const win::RECT& r = p.rcNormalPosition;
  return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// A stored rectangle that no screen shows any more (a monitor gone, a
// damaged value) comes back centred on the primary screen.
QRect onScreen(QRect rect, QSize fallback) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  // Sizes outside 1..16384 take the fallback first. A rectangle touching any screen's available
  // area is kept as it is; otherwise it is shrunk to the primary area and centred there, with
  // 1024×768 assumed when there is no primary screen.
  if (rect.width() <= 0 || rect.height() <= 0 || rect.width() > 16384 || rect.height() > 16384) rect.setSize(fallback);
  for (QScreen* screen : screens)
    if (screen->availableGeometry().intersects(rect)) return rect;
  QRect area = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                : QRect(0, 0, 1024, 768);
  rect.setSize(rect.size().boundedTo(area.size()));
  rect.moveCenter(area.center());
  return rect;
}

}  // namespace

CMainFrame::CMainFrame(VireloApp& app, std::string commandLine)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      app_(app),
      services_(app),
      commandLine_(std::move(commandLine)) {
  setObjectName("CMainFrame");
  setWindowTitle(kFrameTitle);
  setAttribute(Qt::WA_DeleteOnClose, false);
  timers_ = new ui::MachineTimers(this);
  connect(timers_, &ui::MachineTimers::timeout, this, [this](win::UINT id) { onTimer(id); });
  // The CD is initialised before the controller, which is given its address. The controller exists
  // before any view, since views reach it through playback().
  cd_.initCd();
  playback_ = std::make_unique<PlaybackController>(*this, win::GetACP(), &cd_);
  timers_->SetTimer(kDetectionTimer, kDetectionAtStartMs);
  // Both menus are loaded and translated here, before the list view's initialUpdate hands
  // mainMenu() to its menu bar.
  mainMenu_ = MainMenuResource();
  TranslateMenu(mainMenu_, kMainMenuResource, app_.texts());
  contextMenus_ = ContextMenuResource();
  TranslateMenu(contextMenus_, kContextMenuResource, app_.texts());
  topLevel_ = new ui::TopLevelWindow(this, kFrameWindowClass, kFrameTitle,
                                     [this](win::UINT m, win::WPARAM w, win::LPARAM l) { return windowProc(m, w, l); });
  devices_ = new ui::DeviceChangeWatcher(this);
  // Device notices are fed to windowProc as WM_DEVICECHANGE, the same path as native messages.
  connect(devices_, &ui::DeviceChangeWatcher::deviceChange, this,
          [this](win::WPARAM event) { windowProc(win::WM_DEVICECHANGE, event, 0); });
  for (const Accelerator& a : FrameAccelerators()) {
    auto* shortcut = new QShortcut(QKeySequence(a.keys), this);
    int command = a.command;
    // A disabled command's accelerator does nothing, as its menu item.
    connect(shortcut, &QShortcut::activated, this, [this, command] {
      if (commandEnabled(command)) onCommand(command);
    });
  }
}

CMainFrame::~CMainFrame() {
  release();
  // The views go while the frame they call is still whole, and the tree no
  // longer tells it anything.
  if (listView_) listView_->tree().disconnect(this);
  delete listView_;
  listView_ = nullptr;
  delete playerView_;
  playerView_ = nullptr;
}

win::HWND CMainFrame::hwnd() const { return topLevel_ ? topLevel_->hwnd() : nullptr; }

QWidget* CMainFrame::activeView() const {
  return windowMode_ == kMiniPlayerMode ? static_cast<QWidget*>(playerView_) : static_cast<QWidget*>(listView_);
}

void CMainFrame::ShowView(int mode) {
  windowMode_ = mode == kMiniPlayerMode ? kMiniPlayerMode : kLibraryWindowMode;
  bool created = false;
  if (windowMode_ == kLibraryWindowMode && !listView_) {
    listView_ = new CListView(*this, app_, services_, cd_);
    created = true;
  } else if (windowMode_ == kMiniPlayerMode && !playerView_) {
    playerView_ = new CPlayerView(*this, app_);
  }
  const char* title = windowMode_ == kMiniPlayerMode ? kMiniPlayerTitle : kLibraryWindowTitle;
  setWindowTitle(title);
  topLevel_->setTitle(title);
  if (windowMode_ == kMiniPlayerMode) {
    setFixedSize(kMiniPlayerWidth, kMiniPlayerHeight);
  } else {
    setMinimumSize(kLibraryMinWidth, kLibraryMinHeight);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  // Both views show the same volume step.
  if (listView_ && playerView_) {
    // The view now shown takes the volume step of the other one.
    if (windowMode_ == kMiniPlayerMode) playerView_->setVolumeLevel(listView_->volumeLevel());
    else listView_->setVolumeLevel(playerView_->volumeLevel());
  }
  QWidget* shown = activeView();
  QWidget* other = windowMode_ == kMiniPlayerMode ? static_cast<QWidget*>(listView_) : playerView_;
  if (other) other->hide();
  fitActiveView();
  shown->show();
  updateWindowShape();
  if (created) {
    // This is connected before initialUpdate loads the tree, so notices from that load already
    // reach the frame.
    connect(&listView_->tree(), &LibraryTree::collectionGoing, this,
            [this](MusicCollection* collection) { collectionGoing(collection); });
    listView_->initialUpdate(ReadXData(), commandLine_);
    // initialUpdate reads repeat and shuffle from XDATA, so the controller gets them only
    // afterwards and then redraws the panel.
    playback_->setRepeatMode(listView_->repeatMode());
    playback_->setShuffle(listView_->shuffle());
    playback_->refreshPanel();
  }
}

void CMainFrame::SwitchWindowMode(int mode) {
  if (windowMode_ == mode) return;
  // A switch started while another is under way waits, pumping events every 10 ms, until the first
  // one clears switching_.
  while (switching_) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    win::Sleep(10);
  }
  switching_ = true;
  if (mode == kMiniPlayerMode) {
    WritePlacement(PlacementSlot::List, placement());
    ShowView(kMiniPlayerMode);
    if (auto stored = ReadPlacement(PlacementSlot::Player)) {
      applyPlacement(*stored);
    } else {
      // Without a stored placement, the mini player is centred on the current screen, or on
      // 1024×768 when no screen is known.
      QRect area = screen() ? screen()->geometry() : QRect(0, 0, 1024, 768);
      QRect centred(0, 0, kMiniPlayerWidth, kMiniPlayerHeight);
      centred.moveCenter(area.center());
      setGeometry(centred);
      showNormal();
    }
  } else {
    win::WINDOWPLACEMENT player = placement();
    player.showCmd = win::SW_SHOWNORMAL;
    // The mini player is stored at its fixed size with a normal show state, whatever the window
    // reports.
    player.rcNormalPosition.right = player.rcNormalPosition.left + kMiniPlayerWidth;
    player.rcNormalPosition.bottom = player.rcNormalPosition.top + kMiniPlayerHeight;
    WritePlacement(PlacementSlot::Player, player);
    ShowView(kLibraryWindowMode);
    if (auto stored = ReadPlacement(PlacementSlot::List)) applyPlacement(*stored);
    else showNormal();
  }
  update();
  switching_ = false;
}

win::WINDOWPLACEMENT CMainFrame::placement() const {
  win::WINDOWPLACEMENT p{};
  p.length = sizeof p;
  Qt::WindowStates state = windowState();
  if (state & Qt::WindowMinimized) {
    p.showCmd = win::SW_SHOWMINIMIZED;
    if (state & Qt::WindowMaximized) p.flags = win::WPF_RESTORETOMAXIMIZED;
  } else {
    p.showCmd = state & Qt::WindowMaximized ? win::SW_SHOWMAXIMIZED : win::SW_SHOWNORMAL;
  }
  // While maximised or minimised, the normal rectangle comes from normalGeometry when that is
  // valid; otherwise the current geometry is used.
  QRect normal = (state & (Qt::WindowMaximized | Qt::WindowMinimized)) && normalGeometry().isValid() ? normalGeometry()
                                                                                                      : geometry();
  p.ptMinPosition = {-1, -1};
  p.ptMaxPosition = {-1, -1};
  p.rcNormalPosition = {normal.left(), normal.top(), normal.right() + 1, normal.bottom() + 1};
  return p;
}

void CMainFrame::applyPlacement(const win::WINDOWPLACEMENT& p) {
  QSize fallback = windowMode_ == kMiniPlayerMode ? QSize(kMiniPlayerWidth, kMiniPlayerHeight) : QSize(640, 480);
  QRect rect = onScreen(normalRectOf(p), fallback);
  // The mini player always takes its fixed size; the library window keeps at least its minimum
  // size.
  if (windowMode_ == kMiniPlayerMode) rect.setSize(QSize(kMiniPlayerWidth, kMiniPlayerHeight));
  else rect.setSize(rect.size().expandedTo(QSize(kLibraryMinWidth, kLibraryMinHeight)));
  // The state is cleared first so the geometry applies to the normal rectangle before the stored
  // show command is replayed.
  setWindowState(Qt::WindowNoState);
  setGeometry(rect);
  switch (p.showCmd) {
    case win::SW_SHOWMAXIMIZED: showMaximized(); break;
    case win::SW_SHOWMINIMIZED: showMinimized(); break;
    case win::SW_HIDE: hide(); break;
    default: showNormal(); break;
  }
}

void CMainFrame::fitActiveView() {
  if (QWidget* view = activeView()) view->setGeometry(rect());
}

void CMainFrame::updateWindowShape() {
  // geometry() includes position, so a move also rebuilds the region, and an empty region is
  // always rebuilt.
  if (geometry() == regionFor_ && !region_.isEmpty()) return;
  regionFor_ = geometry();
  if (windowMode_ == kMiniPlayerMode) {
    // Every set pixel of the skin's mask (bitmap 189) is cut out.
    region_ = ui::RegionCuttingSetPixels(SkinBitmap(kMiniPlayerMask));
  } else {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), kCornerEllipse / 2.0, kCornerEllipse / 2.0);
    region_ = QRegion(path.toFillPolygon().toPolygon());
  }
  setMask(region_);
}

void CMainFrame::resizeEvent(QResizeEvent*) {
  fitActiveView();
  updateWindowShape();
}

void CMainFrame::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && listView_) listView_->frameStateChanged();
  if (event->type() == QEvent::ActivationChange) {
    // The active state is kept and passed to the list view, which repaints its caption with the
    // matching picture and title colour.
    active_ = isActiveWindow();
    if (listView_) listView_->setActiveCaption(active_);
  }
  QWidget::changeEvent(event);
}

win::LRESULT CMainFrame::windowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  switch (message) {
    case win::WM_COPYDATA: {
      auto* copy = reinterpret_cast<const win::COPYDATASTRUCT*>(lParam);
      // Only copy data tagged as a command line is accepted; the reply is 1 when runOpenRequest
      // reports success.
      if (!copy || copy->dwData != kCommandLineCopyData) return 0;
      return runOpenRequest(CommandLineFromCopyData(copy->lpData, copy->cbData)) ? 1 : 0;
    }
    case kBuildSongRecordMessage: {
      // A transfer worker's record, built here where id3lib is used alone.
      auto* path = reinterpret_cast<const char*>(wParam);
      // wParam carries the path and lParam the record to fill. The reply is 1 only when both are
      // present and the build succeeds.
      auto* record = reinterpret_cast<SongRecord*>(lParam);
      return path && record && BuildSongRecord(path, *record) ? 1 : 0;
    }
    case kGraphEventMessage: playback_->graphEvents(lParam); return 0;
    case kCdLookupEndMessage:
      // Only an end message carrying the lookup tag is taken, and only while the list view exists.
      if (lParam == kCdLookupEndTag && listView_) {
        listView_->tree().cdLookupFinished(static_cast<int>(wParam));
        refreshViews();
      }
      return 0;
    case win::WM_DEVICECHANGE: onDeviceChange(wParam); return 1;
    case win::WM_COMMAND:
      // The end-of-song command is told apart from a menu command by its tag in lParam.
      if (wParam == kEndOfSongCommand && lParam == kEndOfSongTag) {
        playback_->endOfSong();
        return 0;
      }
      // Other commands count only with a zero lParam and an id that fits in 16 bits, and only when
      // they are enabled.
      if (lParam == 0 && wParam <= 0xFFFF && commandEnabled(static_cast<int>(wParam)))
        onCommand(static_cast<int>(wParam));
      return 0;
    case win::WM_CLOSE: close(); return 0;
    default: return 0;
  }
}

void CMainFrame::onDeviceChange(win::WPARAM event) {
  if (event == win::DBT_DEVICEARRIVAL) {
    // An arrival only rearms the detection timer, so detection runs after a delay; a completed
    // removal is detected at once.
    timers_->SetTimer(kDetectionTimer, kDetectionAfterArrivalMs);
  } else if (event == win::DBT_DEVICEREMOVECOMPLETE) {
    runDetection();
  } else if (event == win::DBT_DEVICEQUERYREMOVE) {
    // The device may go: nothing of it stays open.
    SongGroup* playing = playback_->playingGroup();
    // Only a song from a collection other than the PC library is stopped; PC library playback goes
    // on.
    if (playing && playing->ownerKind() != CollectionKind::PcLibrary && playback_->currentSong())
      playback_->stopPlayback();
  }
}

void CMainFrame::collectionGoing(MusicCollection* collection) {
  SongGroup* playing = playback_ ? playback_->playingGroup() : nullptr;
  // Collections are matched by kind, not by identity. Any going collection of the playing group's
  // kind stops playback, except the PC library.
  if (collection && playing && collection->kind() != CollectionKind::PcLibrary &&
      playing->ownerKind() == collection->kind())
    playback_->stopPlayback();
}

void CMainFrame::onTimer(win::UINT id) {
  if (id == kDetectionTimer) {
    // The detection timer is killed on its first tick, so each arming runs detection once.
    timers_->KillTimer(kDetectionTimer);
    runDetection();
  } else if (id == static_cast<win::UINT>(kSongTimerId)) {
    playback_->timerTick();
  }
}

SongGroup* CMainFrame::shownGroup() { return listView_ ? listView_->shownGroup() : nullptr; }

void CMainFrame::startSongTimer() { timers_->SetTimer(kSongTimerId, kSongTimerMs); }

void CMainFrame::stopSongTimer() { timers_->KillTimer(kSongTimerId); }

void CMainFrame::postMessage(win::UINT message, std::intptr_t parameter) {
  // The generation is captured when posting, and removeQueuedMessages bumps it. Every post made
  // before that call is dropped on delivery, whatever its message.
  unsigned generation = postedGeneration_.load();
  // Queued to the frame's thread; dropped with the frame when it goes first.
  QMetaObject::invokeMethod(
      this,
      [this, message, parameter, generation] {
        if (generation == postedGeneration_.load()) windowProc(message, 0, parameter);
      },
      Qt::QueuedConnection);
}

void CMainFrame::removeQueuedMessages(win::UINT) { ++postedGeneration_; }

void CMainFrame::panelChanged(const PanelState& panel) {
  // navEnabled_ is kept for commandState, and each existing view gets the panel, whether shown or
  // not.
  navEnabled_ = panel.navEnabled;
  if (listView_) listView_->setPanel(panel);
  if (playerView_) playerView_->setPanel(panel);
}

void CMainFrame::redrawSongDisplay() {
  if (windowMode_ == kMiniPlayerMode && playerView_) playerView_->songDisplay().Redraw();
  else if (listView_) listView_->songDisplay().Redraw();
}

void CMainFrame::markPlaying(const SongRecord* record) {
  if (listView_) listView_->markPlaying(record);
}

void CMainFrame::songCannotStart(SongGroup& group, SongRecord* record) {
  // The PC library forgets the song; a player's song keeps its file there
  // (it may play on the player), and a CD track stays on the disc.
  if (listView_ && group.ownerKind() == CollectionKind::PcLibrary) listView_->tree().pcLibrary().removeSong(record);
  refreshViews();
}

void CMainFrame::groupShown() {
  // Once released, groupShown no longer rebuilds the panel.
  if (playback_ && !released_) playback_->refreshPanel();
}

// A level read back from the device may be 16; it is written as 15.
void CMainFrame::applyVolumeLevel(int level) { setVolumeLevel(std::clamp(level, 0, 15)); }

void CMainFrame::runDetection() {
  if (!listView_) return;
  LibraryTree& tree = listView_->tree();
  DetectionChange player = tree.detectPlayer();
  win::HWND target = hwnd();
  // Only the native handle is captured, and windowProc accepts the result solely with
  // kCdLookupEndTag as lParam.
  DiscChange disc = tree.checkCd([target](int result) {
    // The lookup's own thread: the result reaches the frame as a posted message.
    win::PostMessageA(target, kCdLookupEndMessage, static_cast<win::WPARAM>(result), kCdLookupEndTag);
  });
  if (player != DetectionChange::None || disc != DiscChange::None) refreshViews();
}

void CMainFrame::refreshViews() {
  if (listView_) listView_->selectionChanged(true);
}

void CMainFrame::refresh() {
  if (!listView_) return;
  LibraryTree& tree = listView_->tree();
  RefreshCollection(tree.pcLibrary());
  if (tree.playerDevice().present) RefreshCollection(tree.playerCollection());
  refreshViews();
  AudioCd& cd = tree.audioCd();
  // A CD lookup starts only for a present disc with no lookup already running; detection follows
  // after its own delay.
  if (cd.present() && !cd.lookup().running()) {
    win::HWND target = hwnd();
    cd.startLookup([target](int result) {
      win::PostMessageA(target, kCdLookupEndMessage, static_cast<win::WPARAM>(result), kCdLookupEndTag);
    });
  }
  timers_->SetTimer(kDetectionTimer, kDetectionAfterRefreshMs);
}

bool CMainFrame::runOpenRequest(const std::string& commandLine) {
  // Returns false when the command line names no file, the list view is absent, no record can be
  // built, or adding fails.
  std::optional<std::string> path = OpenRequestFile(commandLine);
  if (!path || !listView_) return false;
  SongRecord record{};
  if (!BuildSongRecord(*path, record)) return false;
  LibraryTree& tree = listView_->tree();
  MusicCollection& pc = tree.pcLibrary();
  // A song already in the PC library is reused rather than added again.
  SongRecord* song = pc.findDuplicate(record, true);
  if (!song) song = pc.addSong(record, nullptr, false);
  if (!song) return false;
  // All songs is selected and refilled first, so the shown group is the group that then plays.
  tree.selectTreeItem(pc.allSongsItem());
  listView_->selectionChanged(true);
  playback_->startSong(&pc.allSongs(), song);
  return true;
}

FrameCommandState CMainFrame::commandState() const {
  FrameCommandState state;
  state.playButtonEnabled = listView_ && listView_->playButtonEnabled();
  state.navEnabled = navEnabled_;
  state.agentWindowExists = win::FindWindowA(kAgentWindowClass, nullptr) != nullptr;
  state.internetConnected = win::InternetGetConnectedState(nullptr, 0) != win::FALSE;
  return state;
}

// Commands whose window is not part of the music manager yet (the dialogs,
// the update wizard) have no handler here; like a menu item without a
// handler they stay disabled. The library tree and the song list answer
// for their own.
bool CMainFrame::hasHandler(int id) const {
  switch (RouteOfCommand(id)) {
    case CommandRoute::LibraryTree:
    // Tree and song-list commands need the list view, whose commands object answers for them.
    case CommandRoute::SongList: return listView_ != nullptr;
    case CommandRoute::Frame: break;
  }
  switch (id) {
    case kSettingsCommand:
    case kPlayerInformationCommand:
    case kUpdateCommand:
    case kAboutCommand: return false;
    default: return true;
  }
}

bool CMainFrame::commandEnabled(int id) {
  if (!hasHandler(id)) return false;
  // hasHandler has already made sure listView_ exists on this route.
  if (RouteOfCommand(id) != CommandRoute::Frame) return listView_->commands().enabled(id);
  // Only these five depend on panel, agent or connection state; every other frame command with a
  // handler is enabled.
  if (id == kPlayPauseCommand || id == kPreviousCommand || id == kNextCommand || id == kRunAgentCommand ||
      id == kUpdateCommand)
    return FrameCommandEnabled(id, commandState());
  return true;
}

int CMainFrame::volumeOfMode() const {
  if (windowMode_ == kMiniPlayerMode) return playerView_ ? playerView_->volumeLevel() : 8;
  return listView_ ? listView_->volumeLevel() : 8;
}

void CMainFrame::onCommand(int id) {
  // Only the route is chosen here; callers that need it test commandEnabled first.
  if (RouteOfCommand(id) != CommandRoute::Frame) {
    if (listView_) listView_->commands().run(id);
    return;
  }
  switch (id) {
    case kExitCommand: close(); return;
    case kPlayPauseCommand: playback_->playPause(); return;
    case kPreviousCommand: playback_->previousSong(); return;
    case kNextCommand: playback_->nextSong(); return;
    case kMinimiseCommand: showMinimized(); return;
    case kMaximiseCommand:
      if (windowMode_ != kLibraryWindowMode) return;
      if (isMaximized()) showNormal();
      else showMaximized();
      return;
    case kSwitchToMiniCommand: SwitchWindowMode(kMiniPlayerMode); return;
    case kSwitchModeCommand:
      SwitchWindowMode(windowMode_ == kLibraryWindowMode ? kMiniPlayerMode : kLibraryWindowMode);
      return;
    case kVolumeUpCommand:
    case kVolumeDownCommand: {
      // For example, at 15 volume up gives 16, which is clamped to 15. The view of the current
      // mode shows the level and the sound card gets it.
      int level = std::clamp(volumeOfMode() + (id == kVolumeUpCommand ? 1 : -1), 0, 15);
      if (windowMode_ == kMiniPlayerMode && playerView_) playerView_->setVolumeLevel(level);
      else if (listView_) listView_->setVolumeLevel(level);
      applyVolumeLevel(level);
      return;
    }
    case kShuffleCommand:
      if (listView_) listView_->toggleShuffle();
      // The view flips its state first, and the controller is given the view's new value.
      if (listView_) playback_->setShuffle(listView_->shuffle());
      return;
    case kRepeatCommand:
      if (listView_) listView_->cycleRepeat();
      if (listView_) playback_->setRepeatMode(listView_->repeatMode());
      return;
    case kRefreshCommand: refresh(); return;
    case kRunAgentCommand:
      win::ShellExecuteA(hwnd(), "open", AgentPath(app_.programFolder()).c_str(), nullptr,
                         app_.programFolder().c_str(), win::SW_SHOWNORMAL);
      return;
    case kHelpCommand: ShowHelp(hwnd(), app_.programFolder(), app_.systemLanguage()); return;
    case kAddCommand:
      if (listView_) {
        // The Add button turns into the add command for the selected node's role, if there is one,
        // and runs it only when enabled.
        int command = AddCommandForNode(listView_->tree().selectedNodeRole());
        if (command != 0 && commandEnabled(command)) onCommand(command);
      }
      return;
    default: return;
  }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The shutdown runs once however many close events arrive, and the close is always accepted.
  if (!shutDown_) shutDown();
  event->accept();
}

void CMainFrame::release() {
  if (released_) return;
  released_ = true;
  // Timers stop before playback so no song or detection tick follows it. Playback stops before its
  // engines close, and the CD lookup stops before the CD closes.
  timers_->KillTimer(kSongTimerId);
  timers_->KillTimer(kDetectionTimer);
  clearMask();
  region_ = QRegion();
  playback_->stopPlayback();
  playback_->engines().close();
  if (listView_) listView_->tree().audioCd().lookup().stopLookup();
  cd_.closeCd();
}

void CMainFrame::shutDown() {
  shutDown_ = true;
  // What the views show is read before playback and the CD go.
  std::uint32_t volume = static_cast<std::uint32_t>(volumeOfMode());
  release();
  if (listView_) listView_->tree().pcLibrary().save();
  XData data;
  data.windowMode = static_cast<std::uint32_t>(windowMode_);
  data.volumeStep = volume;
  data.repeatMode = listView_ ? static_cast<std::uint32_t>(listView_->repeatMode()) : 0;
  data.shuffle = listView_ && listView_->shuffle() ? 1 : 0;
  data.autoPlayLyrics = app_.autoPlayLyrics;
  data.autoDownloadLyrics = app_.autoDownloadLyrics;
  WriteXData(data);
  // The placement is stored in the slot of the mode the window is in at shutdown.
  WritePlacement(windowMode_ == kLibraryWindowMode ? PlacementSlot::List : PlacementSlot::Player,
                 PlacementForStorage(placement()));
}

}  // namespace virelo
