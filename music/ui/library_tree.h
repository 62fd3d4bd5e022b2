// The library tree (control 1106): the tree control behind the collections'
// branches, and the owner of the three collections (PC library, player,
// audio CD) and of the attached player's record. Here: the branches, the
// selection with its node role, player detection and the audio-CD check.
#pragma once

#include <QTreeWidget>
#include <memory>

#include "music/cd/audio_cd.h"
#include "music/cd/cd_manager.h"
#include "music/core/library_services.h"
#include "music/core/music_collection.h"
#include "music/core/player_detection.h"
#include "music/core/player_device.h"
#include "music/core/tree_sink.h"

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

  // Player detection (the frame's timer 1978 and device removal).
  DetectionChange detectPlayer();
  // The audio-CD check; `lookupDone` runs on the lookup's thread.
  DiscChange checkCd(CdLookup::Done lookupDone);

 signals:
  // The selected node changed (also when its collection went away).
  void selectionMoved();
  // A collection's branch is about to be deleted (a player pulled out, a
  // disc taken out); its records are still whole.
  void collectionGoing(MusicCollection* collection);

 private:
  static QTreeWidgetItem* itemOf(TreeItem item) { return reinterpret_cast<QTreeWidgetItem*>(item); }
  static TreeItem handleOf(QTreeWidgetItem* item) { return reinterpret_cast<TreeItem>(item); }

  LibraryServices& services_;
  MusicCollection pc_;
  MusicCollection player_;
  MusicCollection cdCollection_;
  PlayerDevice device_{};
  std::unique_ptr<AudioCd> audioCd_;
};

}  // namespace virelo
