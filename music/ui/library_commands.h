// The commands of the library tree (32770 to 32798) and of the song list
// (32799 to 32810): their enable rules over what the window shows, and
// their work through the collections, the transfers, the list files and
// playback. Also what the tree and the song list hand over: renames,
// drags of songs onto the tree, files dropped from the desktop, and the
// context menus of menu 221.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "music/core/player_commands.h"
#include "music/core/transfer_record_request.h"
#include "music/ui/library_command_rules.h"
#include "music/ui/library_tree.h"
#include "music/ui/song_list.h"
#include "music/ui/transfer_progress_window.h"

namespace virelo {

class CMainFrame;

class LibraryCommands : public QObject, public LibraryViews, public SongDropHandler {
  Q_OBJECT
 public:
  // `refresh` is SelectionChanged with a forced refill.
  LibraryCommands(CMainFrame& frame, LibraryServices& services, LibraryTree& tree, SongList& songs,
                  std::function<void()> refresh);
  ~LibraryCommands() override;

  LibraryCommandState state() const;
  // The enable rule, and false for commands whose dialogs the music
  // manager does not have (the CD extraction and the ID3 editor).
  bool enabled(int id) const;
  // Runs an enabled command; every command ends with SelectionChanged.
  void run(int id);

  void showTreePopup(const QPoint& global);
  void showSongListPopup(const QPoint& global);

  void renameSong(SongRecord* song, const std::string& name);
  void renameList(SongGroup* list, const std::string& name);
  void dropFiles(const std::vector<std::string>& paths);
  // The drag of the song list's selection begins.
  void dragStarting();

  // LibraryViews
  void refreshViews() override { refresh_(); }
  // SongDropHandler
  SongDrop songDropOnto(const SongGroup* target) const override;
  void dropSongs(SongGroup* target) override;

 private:
  PlayerCommandContext context();
  void keepAddFolder(const PlayerCommandContext& ctx) { lastAddFolder_ = ctx.lastAddFolder; }
  MusicCollection* collectionOfGroup(const SongGroup* group) const;
  bool ask(const std::string& text, unsigned icon) const;
  // Playback lets go of a group (or of songs) before they are freed.
  void releaseGroup(const SongGroup* group);
  void releaseSongs(const std::vector<SongRecord*>& songs);
  void releaseCollection(CollectionKind kind);

  void loadM3u();
  void saveM3u();
  void clearPcLibrary();
  void newList(MusicCollection& collection);
  void deleteAllLists(MusicCollection& collection);
  void clearList();
  void deleteList();
  void deletePcNodeMusic();
  void deleteSelectedSongs();
  void openSongFolder();
  void editSongLyrics();

  CMainFrame& frame_;
  LibraryServices& services_;
  LibraryTree& tree_;
  SongList& songs_;
  std::function<void()> refresh_;
  QtUiThread ui_;
  TransferProgressWindow dialog_;
  RecordBuilderFrame builder_;
  TransferEnvironment environment_;
  std::string lastAddFolder_;
  // The group the dragged songs come from.
  const SongGroup* dragSource_ = nullptr;
};

// The list name a new list takes: `base` followed by the smallest number
// from 1 to 255 that makes a valid name; empty when none does.
std::string NewListName(const MusicCollection& collection, const std::string& base);

// A list name from outside (an M3U file's name): cut to the 63 bytes a
// list name holds, never inside a double-byte character.
std::string ListNameFrom(const std::string& text);

}  // namespace virelo
