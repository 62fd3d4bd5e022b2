// The library tree (control 1106): the tree control behind the collections'
// branches, and the owner of the three collections (PC library, player,
// audio CD) and of the attached player's record. Here: the branches, the
// selection with its node role, player detection and the audio-CD check.
#pragma once

#include <QTreeWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "music/cd/audio_cd.h"
#include "music/cd/cd_manager.h"
#include "music/core/library_services.h"
#include "music/core/music_collection.h"
#include "music/core/player_detection.h"
#include "music/core/player_device.h"
#include "music/core/tree_sink.h"
#include "music/ui/song_drop_rules.h"

namespace virelo {

// What a tree node is, as the commands and the status line ask.
enum class NodeRole {
  None,
  PcRoot,
  PcAllSongs,
  PcListsBranch,
  PcUserList,
  PcGroup,  // title, artist, album or genre group
  PlayerRoot,
  PlayerAllSongs,
  PlayerRecordings,
  PlayerListsBranch,
  PlayerUserList,
  PlayerGroup,
  CdRoot,
  Branch,  // a title, artist, album or genre branch
};

// Where songs dragged from the song list go: the library view answers.
class SongDropHandler {
 public:
  virtual ~SongDropHandler() = default;
  // What a drop of the dragged songs onto the group would do.
  virtual SongDrop songDropOnto(const SongGroup* target) const = 0;
  virtual void dropSongs(SongGroup* target) = 0;
};

// The MIME type of songs dragged from the song list.
inline constexpr char kSongDragMimeType[] = "application/x-virelo-songs";

class LibraryTree : public QTreeWidget, public TreeSink {
  Q_OBJECT
 public:
  LibraryTree(LibraryServices& services, CdManager& cd, QWidget* parent);
  ~LibraryTree() override;

  TreeItem insertItem(TreeItem parent, const std::string& caption, SongGroup* group) override;
  void deleteItem(TreeItem item) override;
  void expand(TreeItem item) override;

  MusicCollection& pcLibrary() { return pc_; }
  MusicCollection& playerCollection() { return player_; }
  MusicCollection& cdCollection() { return cdCollection_; }
  PlayerDevice& playerDevice() { return device_; }
  AudioCd& audioCd() { return *audioCd_; }

  // Builds the PC library's branch from its list file.
  void loadPcLibrary();
  void selectTreeItem(TreeItem item);
  TreeItem selectedTreeItem() const;
  SongGroup* selectedGroup() const;
  NodeRole selectedNodeRole() const { return roleOf(selectedTreeItem()); }
  NodeRole roleOf(TreeItem item) const;
  // The collection an item belongs to, or nullptr.
  MusicCollection* collectionOf(TreeItem item) const;
  // The item's caption (ANSI).
  std::string captionOf(TreeItem item) const;
  SongGroup* groupOf(TreeItem item) const;
  // The title, artist, album or genre branch the item is, if it is one.
  std::optional<GroupKind> branchKindOf(TreeItem item) const;
  // The parent item, kNoTreeItem for a top-level item.
  TreeItem parentOf(TreeItem item) const;
  bool isExpanded(TreeItem item) const;
  // The captions of the item's children, in order.
  std::vector<std::string> childCaptions(TreeItem item) const;
  void setCaption(TreeItem item, const std::string& caption);
  // Starts editing the caption of a user list.
  void editCaption(TreeItem item);
  void setSongDropHandler(SongDropHandler* handler) { dropHandler_ = handler; }

  // Player detection (the frame's timer 1978 and device removal).
  DetectionChange detectPlayer();
  // The audio-CD check; `lookupDone` runs on the lookup's thread. A disc
  // that arrives gets its branch; one that goes takes it along.
  DiscChange checkCd(CdLookup::Done lookupDone);
  // The disc's lookup has ended (message 0x950): after a success the
  // branch and the tracks carry the names freedb gave.
  void cdLookupFinished(int result);

 signals:
  // The selected node changed (also when its collection went away).
  void selectionMoved();
  // A collection's branch is about to be deleted (a player pulled out, a
  // disc taken out); its records are still whole.
  void collectionGoing(MusicCollection* collection);
  // A right click on a node selected it; its popup is wanted at `global`.
  void contextMenuWanted(const QPoint& global);
  // Delete on the selected node.
  void deletePressed();
  // A user list's caption was edited to `name` (ANSI); the tree shows the
  // old caption until the rename is done.
  void listRenameRequested(SongGroup* list, const std::string& name);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  QStringList mimeTypes() const override;
  Qt::DropActions supportedDropActions() const override;

 private:
  static QTreeWidgetItem* itemOf(TreeItem item) { return reinterpret_cast<QTreeWidgetItem*>(item); }
  static TreeItem handleOf(QTreeWidgetItem* item) { return reinterpret_cast<TreeItem>(item); }

  friend class LibraryTreeItem;
  QIcon imageOf(const QTreeWidgetItem* item) const;
  void captionEdited(QTreeWidgetItem* item);
  SongDrop dropAt(const QPoint& position, SongGroup** target) const;

  LibraryServices& services_;
  SongDropHandler* dropHandler_ = nullptr;
  bool settingCaption_ = false;
  MusicCollection pc_;
  MusicCollection player_;
  MusicCollection cdCollection_;
  PlayerDevice device_{};
  std::unique_ptr<AudioCd> audioCd_;
};

}  // namespace virelo
