// The library window (form 131): caption bar, menu bar, player panel,
// library tree, song list or summary list, status line. It draws and
// forwards; the frame routes its commands.
#pragma once

#include <QWidget>
#include <map>
#include <optional>
#include <string>

#include "music/core/settings_store.h"
#include "music/core/virelo_app.h"
#include "music/playback/playback_frame.h"
#include "music/ui/library_tree.h"


namespace virelo {

class CMainFrame;
class LibraryCommands;
class SizeGrip;
class SkinButton;
class SkinMenuBar;
class SongDisplay;
class SongList;
class StatusLine;
class SummaryList;
class VolumeKnob;

class CListView : public QWidget {
  Q_OBJECT
 public:
  CListView(CMainFrame& frame, VireloApp& app, LibraryServices& services, CdManager& cd);
  ~CListView() override;

  // The first show: panel state from XDATA, the menu bar, the PC library
  // in the tree with its all-songs node selected, then the open request of
  // the process's command line.
  void initialUpdate(const std::optional<XData>& stored, const std::string& commandLine);

  LibraryTree& tree() { return *tree_; }
  SongList& songList() { return *songList_; }
  SummaryList& summaryList() { return *summaryList_; }
  LibraryCommands& commands() { return *commands_; }
  SkinMenuBar& menuBar() { return *menuBar_; }
  QWidget* control(int id) const;

  int volumeLevel() const;
  void setVolumeLevel(int level);
  int repeatMode() const { return repeatMode_; }
  bool shuffle() const { return shuffle_; }
  void toggleShuffle();
  void cycleRepeat();

  // SelectionChanged: the status line and the right-hand list follow the
  // tree's selected node. `force` refills a group already shown.
  void selectionChanged(bool force = false);
  // The song list shows this group, or the summary list when none.
  void ShowGroup(SongGroup* group, bool force);
  SongGroup* shownGroup() const;
  QString statusText() const;

  // The play button's look and the play, previous and next buttons'
  // states as the controller's panel says; the song display is cleared
  // when nothing is showing.
  void setPanel(const PanelState& panel);
  SongDisplay& songDisplay() { return *songDisplay_; }
  // The playing mark, only while the shown group is the playing group.
  void markPlaying(const SongRecord* record);
  bool playButtonEnabled() const;
  // Tooltip of the maximise button, and its look, follow the frame's state.
  void frameStateChanged();
  void setActiveCaption(bool active);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  SkinButton* addButton(int id);
  void applyLayout();

  CMainFrame& frame_;
  VireloApp& app_;
  LibraryTree* tree_ = nullptr;
  SongList* songList_ = nullptr;
  SummaryList* summaryList_ = nullptr;
  LibraryCommands* commands_ = nullptr;
  SkinMenuBar* menuBar_ = nullptr;
  SongDisplay* songDisplay_ = nullptr;
  VolumeKnob* volume_ = nullptr;
  StatusLine* statusLine_ = nullptr;
  SizeGrip* sizeGrip_ = nullptr;
  std::map<int, SkinButton*> buttons_;
  int repeatMode_ = 0;
  bool shuffle_ = false;
  bool activeCaption_ = true;
};

}  // namespace virelo
