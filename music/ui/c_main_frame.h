// The music manager's one top-level window. It shows one of two views at a
// time, the library window (CListView) or the mini player (CPlayerView),
// swaps them with their sizes, shapes and placements, runs the timers 1975
// and 1978, takes the private messages and device changes, and routes
// every command: the tree's and the song list's ranges to those controls,
// the rest to itself, the views or the application.
#pragma once

#include <QRegion>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "music/cd/cd_manager.h"
#include "music/core/menu_model.h"
#include "music/core/settings_store.h"
#include "music/core/virelo_app.h"
#include "music/core/virelo_library_services.h"
#include "music/playback/playback_controller.h"
#include "music/ui/frame_commands.h"
#include "music/ui/frame_ids.h"
#include "platform/ui/machine_timers.h"
#include "platform/win/window_messages.h"

namespace ui {
class DeviceChangeWatcher;
class TopLevelWindow;
}  // namespace ui

namespace virelo {

class CListView;
class CPlayerView;

class CMainFrame : public QWidget, public PlaybackFrame {
  Q_OBJECT
 public:
  // Frame creation: CD access, the playback controller, timer 1978 at
  // 800 ms, menus 171 and 221 loaded and translated, the window in the
  // window directory.
  explicit CMainFrame(VireloApp& app, std::string commandLine = {});
  ~CMainFrame() override;

  VireloApp& app() { return app_; }
  const Menu& mainMenu() const { return mainMenu_; }
  const Menu& contextMenus() const { return contextMenus_; }
  CdManager& cd() { return cd_; }
  PlaybackController& playback() { return *playback_; }
  win::HWND hwnd() const;

  int windowMode() const { return windowMode_; }
  CListView* libraryView() const { return listView_; }
  CPlayerView* playerView() const { return playerView_; }

  void ShowView(int mode);
  void SwitchWindowMode(int mode);

  // The window procedure of the directory: WM_COPYDATA, the private
  // messages, WM_COMMAND, WM_DEVICECHANGE, WM_CLOSE.
  win::LRESULT windowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

  void onCommand(int id);
  bool commandEnabled(int id);
  FrameCommandState commandState() const;

  // The open request: "/open" and an mp3 or wma file that can be read
  // goes into the PC library, its all-songs node is selected and the song
  // plays.
  bool runOpenRequest(const std::string& commandLine);
  // Player detection, then the audio-CD check; the views follow.
  void runDetection();
  // Refresh (32815).
  void refresh();

  win::WINDOWPLACEMENT placement() const;
  void applyPlacement(const win::WINDOWPLACEMENT& placement);
  // The region the window has now (the rounded rectangle, the mini player's
  // shape), empty when none is set.
  QRegion windowRegion() const { return region_; }

  ui::MachineTimers& timers() { return *timers_; }
  // The song list shows another group (or the summary): the panel follows.
  void groupShown();
  // The volume step of a view's control, on the sound card.
  void applyVolumeLevel(int level);

  // What the playback controller asks of its window.
  SongGroup* shownGroup() override;
  // Timer 1975 runs while a song plays.
  void startSongTimer() override;
  void stopSongTimer() override;
  void postMessage(win::UINT message, std::intptr_t parameter) override;
  void removeQueuedMessages(win::UINT message) override;
  void panelChanged(const PanelState& panel) override;
  void redrawSongDisplay() override;
  void markPlaying(const SongRecord* record) override;
  void songCannotStart(SongGroup& group, SongRecord* record) override;
  bool autoPlayLyrics() override { return app_.autoPlayLyrics != 0; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void onTimer(win::UINT id);
  void onDeviceChange(win::WPARAM event);
  // Closing: timers, playback, CD access, the library, then XDATA and the
  // placement written.
  void shutDown();
  // What the frame holds goes, and nothing is written: also the end of a
  // second copy's frame, whose settings are the running copy's.
  void release();
  // A player's or a CD's branch is about to go: playback from it stops.
  void collectionGoing(MusicCollection* collection);
  void updateWindowShape();
  void fitActiveView();
  bool hasHandler(int id) const;
  void refreshViews();
  QWidget* activeView() const;
  int volumeOfMode() const;

  VireloApp& app_;
  VireloLibraryServices services_;
  std::string commandLine_;
  CdManager cd_;
  // After the CD manager, so that it goes first.
  std::unique_ptr<PlaybackController> playback_;
  // Posted playback messages older than the last removeQueuedMessages are
  // dropped when they arrive.
  std::atomic<unsigned> postedGeneration_{0};
  Menu mainMenu_;
  Menu contextMenus_;
  ui::MachineTimers* timers_ = nullptr;
  ui::DeviceChangeWatcher* devices_ = nullptr;
  ui::TopLevelWindow* topLevel_ = nullptr;
  CListView* listView_ = nullptr;
  CPlayerView* playerView_ = nullptr;
  int windowMode_ = kLibraryWindowMode;
  bool switching_ = false;
  bool shutDown_ = false;
  bool active_ = false;
  bool navEnabled_ = false;
  bool released_ = false;
  QRegion region_;
  QRect regionFor_;
};

}  // namespace virelo
