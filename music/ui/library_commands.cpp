/*
 * Carries out the library window's tree and song-list commands, popups, renames and song or file
 * drops against the PC, player and CD collections. run checks each id against the enable rules
 * through a fresh state snapshot. It then calls a player command helper with a new
 * PlayerCommandContext or edits the collections directly, and ends with keepAddFolder and
 * refresh_. Before songs or lists are removed, the release methods stop playback when the playing
 * song or group would go. Most edits to a non-PC collection end with its save().
 */
#include "music/ui/library_commands.h"

#include <QMenu>
#include <algorithm>
#include <unordered_set>

#include "music/core/file_utils.h"
#include "music/core/m3u.h"
#include "music/core/music_collection_text.h"
#include "music/core/player_commands_support.h"
#include "music/core/record_builder.h"
#include "music/core/text_argument.h"
#include "music/core/transfer_workers.h"
#include "music/playback/edit_lyrics.h"
#include "music/ui/c_main_frame.h"
#include "music/ui/menu_resources.h"
#include "music/ui/qt_menus.h"
#include "music/ui/song_rename.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "platform/win/interaction.h"
#include "platform/win/system.h"

namespace virelo {
namespace {

constexpr int kNewListText = 61204;
constexpr int kDeleteListQuestion = 61206;
constexpr int kDeleteSongsQuestion = 61207;
constexpr int kReplaceFileQuestion = 61217;
constexpr int kClearAllQuestion = 61239;
constexpr char kM3uFilter[] = "M3U Files(*.m3u)|*.m3u;||";
// NewListName tries the suffixes 1 to this number and gives up after it.
constexpr int kMostListNumber = 255;

bool isPlayerKind(CollectionKind kind) { return kind == CollectionKind::DiskPlayer || kind == CollectionKind::FlashPlayer; }

std::vector<const SongRecord*> constSongs(const std::vector<SongRecord*>& songs) {
  return std::vector<const SongRecord*>(songs.begin(), songs.end());
}

// The file name of a Windows path without its extension.
std::string baseNameOf(const std::string& path) {
  // Only a backslash counts as a separator: C:\music\a.b.m3u gives a.b, and a name with no dot
  // comes back whole.
  std::size_t slash = path.find_last_of('\\');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

// Returns base followed by the first number from 1 that the collection accepts as a list name.
// With base List and List1 refused, List2 is returned if accepted. If all 255 are refused, the
// result is an empty string.
std::string NewListName(const MusicCollection& collection, const std::string& base) {
  for (int n = 1; n <= kMostListNumber; ++n) {
    std::string name = base + std::to_string(n);
    if (collection.isValidListName(name)) return name;
  }
  return {};
}

// Cuts text to at most kGroupNameBytes - 1 bytes without splitting a double-byte character of the
// ANSI code page. A lead byte with a byte after it advances two, and if that pair would cross the
// limit the cut falls before it, one byte short. A lead byte at the very end counts as one.
std::string ListNameFrom(const std::string& text) {
  std::size_t end = 0;
  unsigned codePage = win::GetACP();
  while (end < text.size()) {
    std::size_t step =
        win::IsDBCSLeadByteEx(codePage, static_cast<win::BYTE>(text[end])) && end + 1 < text.size() ? 2 : 1;
    if (end + step > kGroupNameBytes - 1) break;
    end += step;
  }
  return text.substr(0, end);
}

// Parented to the song list through QObject, so Qt deletes it with that object. It registers
// itself as the tree's song drop handler, and the destructor withdraws that registration.
LibraryCommands::LibraryCommands(CMainFrame& frame, LibraryServices& services, LibraryTree& tree, SongList& songs,
                                 std::function<void()> refresh)
    : QObject(&songs),
      frame_(frame),
      services_(services),
      tree_(tree),
      songs_(songs),
      refresh_(std::move(refresh)),
      ui_(this),
      dialog_(&frame),
      environment_{ui_, dialog_, builder_, services_} {
  tree_.setSongDropHandler(this);
}

LibraryCommands::~LibraryCommands() { tree_.setSongDropHandler(nullptr); }

// Built anew for each command from the current collections, the player's presence and
// lastAddFolder_; keepAddFolder is handed the context afterwards.
PlayerCommandContext LibraryCommands::context() {
  PlayerCommandContext ctx{tree_.pcLibrary(), tree_.playerCollection(), tree_.playerDevice().present != 0,
                           environment_, this, lastAddFolder_};
  return ctx;
}

MusicCollection* LibraryCommands::collectionOfGroup(const SongGroup* group) const {
  if (!group) return nullptr;
  switch (group->ownerKind()) {
    case CollectionKind::PcLibrary: return &tree_.pcLibrary();
    case CollectionKind::DiskPlayer:
    case CollectionKind::FlashPlayer: return &tree_.playerCollection();
    case CollectionKind::AudioCd: return &tree_.cdCollection();
  }
  return nullptr;
}

// Snapshot for the rule functions. The player fields stay false unless the device is present,
// whatever its collection still holds.
LibraryCommandState LibraryCommands::state() const {
  LibraryCommandState s;
  s.node = tree_.selectedNodeRole();
  if (const SongGroup* node = tree_.selectedGroup()) {
    s.nodeIsGroup = true;
    s.nodeHasMembers = !node->empty();
  }
  const MusicCollection& pc = tree_.pcLibrary();
  const MusicCollection& player = tree_.playerCollection();
  s.pcHasSongs = pc.songCount() > 0;
  s.pcHasLists = !pc.userLists().empty();
  s.playerPresent = tree_.playerDevice().present != 0;
  if (s.playerPresent) {
    s.diskPlayer = player.kind() == CollectionKind::DiskPlayer;
    s.playerHasSongs = player.songCount() > 0;
    s.playerHasLists = !player.userLists().empty();
    s.playerHasRecordings = !player.recordings().empty();
  }
  s.cdPresent = const_cast<LibraryTree&>(tree_).audioCd().present();
  if (const SongGroup* shown = songs_.songs().group()) {
    s.shownOwner = shown->ownerKind();
    s.shownKind = shown->kind();
    s.shownHasMembers = !shown->empty();
  }
  s.selectedRows = songs_.selectedCount();
  if (s.selectedRows > 0)
    if (const SongRecord* first = songs_.firstSelected()) s.firstSelectedIsMp3 = audioKind(pathOf(*first)) == 1;
  return s;
}

bool LibraryCommands::enabled(int id) const {
  switch (id) {
    // Their dialogs (CD extraction, the ID3 editor) are not part of the
    // music manager yet; like menu items without a handler they stay grey.
    case 32796:
    case 32797:
    case 32800:
    case 32801:
    case 32807: return false;
    default: return LibraryCommandEnabled(id, state());
  }
}

// True only when the user answers Yes in a Yes/No box on the frame window, with the given icon
// added.
bool LibraryCommands::ask(const std::string& text, unsigned icon) const {
  return win::MessageBoxA(frame_.hwnd(), text.c_str(), player_commands::kMessageCaption, win::MB_YESNO | icon) ==
         win::IDYES;
}

// Called before a group is cleared or deleted. Stops playback only when that exact group is the
// playing one and a song is current.
void LibraryCommands::releaseGroup(const SongGroup* group) {
  PlaybackController& playback = frame_.playback();
  if (group && playback.playingGroup() == group && playback.currentSong()) playback.stopPlayback();
}

void LibraryCommands::releaseCollection(CollectionKind kind) {
  PlaybackController& playback = frame_.playback();
  const SongGroup* playing = playback.playingGroup();
  if (playing && playing->ownerKind() == kind && playback.currentSong()) playback.stopPlayback();
}

void LibraryCommands::releaseSongs(const std::vector<SongRecord*>& songs) {
  PlaybackController& playback = frame_.playback();
  SongRecord* current = playback.currentSong();
  if (!current) return;
  bool goes = std::find(songs.begin(), songs.end(), current) != songs.end();
  // An automatic group that loses its last song goes with it.
  const SongGroup* playing = playback.playingGroup();
  // Takes the kinds from Title to Genre, in GroupKind's order, as the automatic groups. While one
  // of them plays, playback stops even if none of the given songs is current.
  bool groupMayGo = playing && playing->kind() >= GroupKind::Title && playing->kind() <= GroupKind::Genre;
  if (goes || groupMayGo) playback.stopPlayback();
}

void LibraryCommands::run(int id) {
  // The rules are checked again here, so a command reaching run from anywhere obeys the same
  // enable state as its menu item.
  if (!enabled(id)) return;
  PlayerCommandContext ctx = context();
  SongGroup* node = tree_.selectedGroup();
  SongGroup* shown = songs_.songs().group();
  MusicCollection& pc = tree_.pcLibrary();
  MusicCollection& player = tree_.playerCollection();
  bool playerThere = tree_.playerDevice().present != 0;
  auto userList = [](SongGroup* g) { return g && g->kind() == GroupKind::UserList ? g : nullptr; };
  switch (id) {
    case 32770: AddMusicFilesToLibrary(ctx, nullptr); break;
    case 32771: loadM3u(); break;
    case 32772: saveM3u(); break;
    case 32773: SearchFolderAndAddMusic(ctx); break;
    case 32774: clearPcLibrary(); break;
    case 32775: DownloadAllMusicToPlayer(ctx); break;
    case 32776: newList(pc); break;
    case 32777: deleteAllLists(pc); break;
    case 32778: DownloadAllListsToPlayer(ctx); break;
    case 32779:
      if (SongGroup* list = userList(node); list && list->ownerKind() == CollectionKind::PcLibrary)
        AddMusicFilesToLibrary(ctx, list);
      break;
    case 32780:
    case 32791: clearList(); break;
    case 32781:
    case 32792: deleteList(); break;
    case 32782:
    case 32793:
      // Renaming starts as an in-place edit of the selected node's caption.
      if (userList(node)) tree_.editCaption(tree_.selectedTreeItem());
      break;
    case 32783:
      if (SongGroup* list = userList(node); list && list->ownerKind() == CollectionKind::PcLibrary)
        DownloadListToPlayer(ctx, *list);
      break;
    case 32784: deletePcNodeMusic(); break;
    case 32785:
      if (node && node->ownerKind() == CollectionKind::PcLibrary) DownloadNodeMusicToPlayer(ctx, *node);
      break;
    case 32786: AddMusicFilesToPlayer(ctx, nullptr); break;
    case 32787:
      if (playerThere) {
        releaseCollection(player.kind());
        ClearAllMusicAndLists(ctx);
      }
      break;
    case 32788:
      if (playerThere) newList(player);
      break;
    case 32789:
      if (playerThere) deleteAllLists(player);
      break;
    case 32790:
      if (SongGroup* list = userList(node); list && isPlayerKind(list->ownerKind())) AddMusicFilesToPlayer(ctx, list);
      break;
    case 32794:
      if (node && isPlayerKind(node->ownerKind())) {
        // The members are taken as a copy so playback can be released before DeleteNodeMusic
        // removes them.
        std::vector<SongRecord*> members = node->members();
        releaseSongs(members);
        DeleteNodeMusic(ctx, *node, tree_.captionOf(tree_.selectedTreeItem()));
      }
      break;
    case 32795:
      // Stops playback if a recording is current or an automatic group plays, before all
      // recordings are cleared.
      releaseSongs(player.recordings().members());
      ClearRecordings(ctx);
      break;
    case 32798: UploadAllRecordings(ctx); break;
    case 32799:
      if (SongRecord* song = songs_.firstSelected(); song && shown) frame_.playback().startSong(shown, song);
      break;
    case 32803:
      if (shown) {
        int command = AddToListCommandFor(shown->ownerKind(), shown->kind());
        // The nested run repeats the enable check for the forwarded command and does its own
        // keepAddFolder and refresh. This case therefore returns instead of doing them twice. A
        // shown PC user list forwards 32779, which adds files to the tree's selected list.
        if (command != 0) run(command);
      }
      return;
    case 32804: deleteSelectedSongs(); break;
    case 32805: openSongFolder(); break;
    case 32806: editSongLyrics(); break;
    // Saves the tree's selected group, not the shown one, and only if 32772's own rule allows it.
    case 32808: run(32772); return;
    case 32809:
      if (shown && shown->ownerKind() == CollectionKind::PcLibrary)
        DownloadSelectedToPlayer(ctx, constSongs(songs_.selectedSongs()));
      break;
    case 32810:
      if (shown && shown->kind() == GroupKind::Recordings)
        UploadSelectedRecordings(ctx, constSongs(songs_.selectedSongs()));
      break;
    default: break;
  }
  // Every case that breaks gets here; the forwarding cases have already done this inside the
  // nested run.
  keepAddFolder(ctx);
  refresh_();
}

void LibraryCommands::loadM3u() {
  win::FilePickRequest request;
  request.filter = kM3uFilter;
  // Only the first picked file is used. A cancel, a read failure or a name the library rejects
  // ends the command without adding anything.
  std::vector<std::string> picked = win::CurrentInteraction().pickFiles(request);
  if (picked.empty()) return;
  std::vector<std::string> paths;
  if (!readM3u(picked.front(), paths)) return;
  // The list is named after the file, trimmed to a group name's byte limit. An existing list of
  // that name is reused and the songs are added to it.
  std::string name = ListNameFrom(baseNameOf(picked.front()));
  MusicCollection& pc = tree_.pcLibrary();
  SongGroup* list = pc.findList(name);
  if (!list && pc.isValidListName(name)) list = pc.addList(name);
  if (!list) return;
  PlayerCommandContext ctx = context();
  AddPathsToLibrary(ctx, paths, list);
  keepAddFolder(ctx);
  tree_.expand(pc.listsItem());
  tree_.selectTreeItem(list->treeItem());
}

void LibraryCommands::saveM3u() {
  SongGroup* group = tree_.selectedGroup();
  // Works on the tree's selected group; an empty one writes nothing.
  if (!group || group->empty()) return;
  win::FilePickRequest request;
  request.save = true;
  request.filter = kM3uFilter;
  request.initialName = tree_.captionOf(tree_.selectedTreeItem());
  std::vector<std::string> picked = win::CurrentInteraction().pickFiles(request);
  if (picked.empty()) return;
  const std::string& path = picked.front();
  // A path whose attributes can be read already exists, so overwriting it needs a Yes.
  if (win::GetFileAttributesA(path.c_str()) != win::INVALID_FILE_ATTRIBUTES &&
      !ask(FillTextArgument(services_.text(kReplaceFileQuestion), path), win::MB_ICONQUESTION))
    return;
  writeM3u(*group, path);
}

void LibraryCommands::clearPcLibrary() {
  if (!ask(services_.text(kClearAllQuestion), win::MB_ICONQUESTION)) return;
  MusicCollection& pc = tree_.pcLibrary();
  releaseCollection(CollectionKind::PcLibrary);
  // No file is touched: the records go, the empty library is written and
  // its branch drawn again.
  std::string caption = tree_.captionOf(pc.rootItem());
  pc.clear(true);
  pc.save();
  pc.load(caption);
  tree_.selectTreeItem(pc.allSongsItem());
}

void LibraryCommands::newList(MusicCollection& collection) {
  std::string name = NewListName(collection, services_.text(kNewListText));
  if (name.empty()) return;
  SongGroup* list = collection.addList(name);
  if (!list) return;
  // Player lists are saved at once; the PC library's are not saved here.
  if (collection.kind() != CollectionKind::PcLibrary) collection.save();
  tree_.expand(collection.listsItem());
  tree_.selectTreeItem(list->treeItem());
  // The tree is refreshed before the caption edit starts, so the new node is drawn when editing
  // begins.
  refresh_();
  tree_.editCaption(list->treeItem());
}

void LibraryCommands::deleteAllLists(MusicCollection& collection) {
  for (const auto& list : collection.userLists()) releaseGroup(list.get());
  collection.deleteAllLists();
  if (collection.kind() != CollectionKind::PcLibrary) collection.save();
}

void LibraryCommands::clearList() {
  SongGroup* list = tree_.selectedGroup();
  MusicCollection* collection = collectionOfGroup(list);
  // Only user lists of a known collection are cleared; automatic groups and no selection are
  // ignored.
  if (!list || !collection || list->kind() != GroupKind::UserList) return;
  releaseGroup(list);
  collection->clearList(*list);
  if (collection->kind() != CollectionKind::PcLibrary) collection->save();
}

void LibraryCommands::deleteList() {
  SongGroup* list = tree_.selectedGroup();
  MusicCollection* collection = collectionOfGroup(list);
  if (!list || !collection || list->kind() != GroupKind::UserList) return;
  if (!list->empty() &&
      !ask(FillTextArgument(services_.text(kDeleteListQuestion), tree_.captionOf(list->treeItem())),
           win::MB_ICONWARNING))
    return;
  releaseGroup(list);
  // The name is copied into a std::string before the list it belongs to is deleted.
  collection->deleteList(std::string(list->name()));
  if (collection->kind() != CollectionKind::PcLibrary) collection->save();
}

void LibraryCommands::deletePcNodeMusic() {
  SongGroup* node = tree_.selectedGroup();
  if (!node || node->ownerKind() != CollectionKind::PcLibrary) return;
  // Asks with the same question text as deleting a list, filled with the node's caption.
  if (!ask(FillTextArgument(services_.text(kDeleteListQuestion), tree_.captionOf(tree_.selectedTreeItem())),
           win::MB_ICONWARNING))
    return;
  std::vector<SongRecord*> members = node->members();
  releaseSongs(members);
  releaseGroup(node);
  for (SongRecord* song : members) tree_.pcLibrary().removeSong(song);
}

void LibraryCommands::deleteSelectedSongs() {
  SongGroup* shown = songs_.songs().group();
  MusicCollection* collection = collectionOfGroup(shown);
  std::vector<SongRecord*> selected = songs_.selectedSongs();
  if (!shown || !collection || selected.empty() || collection->kind() == CollectionKind::AudioCd) return;
  // Player groups other than recordings are handed to DeleteSelectedMusic. Playback is released
  // beforehand, except when the shown group is a user list.
  if (isPlayerKind(collection->kind()) && shown->kind() != GroupKind::Recordings) {
    // The player's own command asks, removes and saves.
    if (shown->kind() != GroupKind::UserList) releaseSongs(selected);
    PlayerCommandContext ctx = context();
    DeleteSelectedMusic(ctx, *shown, constSongs(selected));
    return;
  }
  if (!ask(services_.text(kDeleteSongsQuestion), win::MB_ICONWARNING)) return;
  PlaybackController& playback = frame_.playback();
  // A selected song that is playing stops here, even when only its list entry goes.
  if (std::find(selected.begin(), selected.end(), playback.currentSong()) != selected.end()) playback.stopPlayback();
  if (shown->kind() == GroupKind::UserList) {
    // From a user list the songs leave only that list; the collection keeps them.
    for (SongRecord* song : selected) shown->remove(song);
    if (collection->kind() != CollectionKind::PcLibrary) collection->save();
    return;
  }
  releaseSongs(selected);
  if (shown->kind() == GroupKind::Recordings) {
    for (SongRecord* song : selected) collection->removeRecording(song);
    return;
  }
  for (SongRecord* song : selected) collection->removeSong(song);
}

void LibraryCommands::openSongFolder() {
  SongRecord* song = songs_.firstSelected();
  if (!song) return;
  std::string path = pathOf(*song);
  // nameOffset marks where the file name starts in the path. It is clamped to the path length, so
  // a larger offset opens the whole path.
  std::string folder = path.substr(0, std::min<std::size_t>(song->nameOffset, path.size()));
  win::ShellExecuteA(frame_.hwnd(), "explore", folder.c_str(), nullptr, nullptr, win::SW_SHOWNORMAL);
}

void LibraryCommands::editSongLyrics() {
  if (SongRecord* song = songs_.firstSelected()) editLyrics(*song, frame_.app().programFolder());
}

void LibraryCommands::showTreePopup(const QPoint& global) {
  const char* name = TreePopupOf(tree_.selectedNodeRole());
  // Roles with no popup, or a name the menu resource lacks, show nothing.
  const MenuItem* popup = name ? ContextPopup(frame_.contextMenus(), name) : nullptr;
  if (!popup) return;
  QMenu* menu = PopupMenu(*popup, frame_, &tree_);
  // Qt deletes the menu when it closes, and popup does not block.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(global);
}

void LibraryCommands::showSongListPopup(const QPoint& global) {
  const SongGroup* shown = songs_.songs().group();
  if (!shown) return;
  const MenuItem* popup = ContextPopup(frame_.contextMenus(), SongListPopupOf(shown->ownerKind()));
  if (!popup) return;
  QMenu* menu = PopupMenu(*popup, frame_, &songs_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(global);
}

void LibraryCommands::renameSong(SongRecord* song, const std::string& name) {
  SongGroup* shown = songs_.songs().group();
  MusicCollection* collection = collectionOfGroup(shown);
  // The song must belong to the shown group, and SongRenameAllowed decides with the current song
  // in view.
  if (!song || !shown || !collection || !shown->contains(song)) return;
  if (!SongRenameAllowed(*shown, *song, frame_.playback().currentSong())) return;
  RenameSong(*collection, *shown, *song, name, services_);
}

void LibraryCommands::renameList(SongGroup* list, const std::string& name) {
  MusicCollection* collection = collectionOfGroup(list);
  if (!list || !collection || list->kind() != GroupKind::UserList || !collection->isValidListName(name)) return;
  if (!collection->renameList(*list, name)) return;
  tree_.setCaption(list->treeItem(), std::string(list->name()));
  if (collection->kind() != CollectionKind::PcLibrary) collection->save();
  refresh_();
}

// Records which group the drag left from, so a drop can tell that the song list changed meanwhile.
void LibraryCommands::dragStarting() { dragSource_ = songs_.songs().group(); }

SongDrop LibraryCommands::songDropOnto(const SongGroup* target) const {
  const SongGroup* source = songs_.songs().group();
  // The shown group changed under the drag (a player pulled out): nothing goes.
  if (!source || source != dragSource_) return SongDrop::Refused;
  return SongDropOnto(*source, target);
}

void LibraryCommands::dropSongs(SongGroup* target) {
  SongDrop drop = songDropOnto(target);
  // The source is forgotten before anything else, so each drop needs a new dragStarting.
  dragSource_ = nullptr;
  std::vector<SongRecord*> selected = songs_.selectedSongs();
  if (drop == SongDrop::Refused || selected.empty()) return;
  PlayerCommandContext ctx = context();
  switch (drop) {
    case SongDrop::DownloadToPlayer: DownloadSelectedToPlayer(ctx, constSongs(selected)); break;
    case SongDrop::CopyToPlayerList: DropSongsOnPlayerList(ctx, constSongs(selected), *target); break;
    case SongDrop::JoinList: {
      // JoinList only adds the selected records to the target group; a non-PC target is then
      // saved.
      for (SongRecord* song : selected) target->add(song);
      MusicCollection* collection = collectionOfGroup(target);
      if (collection && collection->kind() != CollectionKind::PcLibrary) collection->save();
      break;
    }
    case SongDrop::Refused: break;
  }
  refresh_();
}

void LibraryCommands::dropFiles(const std::vector<std::string>& paths) {
  SongGroup* shown = songs_.songs().group();
  MusicCollection* collection = collectionOfGroup(shown);
  // Files are taken only onto a non-CD All Songs or user list group, and onto a player group only
  // while the device is present.
  if (!shown || !collection || collection->kind() == CollectionKind::AudioCd) return;
  if (shown->kind() != GroupKind::AllSongs && shown->kind() != GroupKind::UserList) return;
  if (isPlayerKind(collection->kind()) && tree_.playerDevice().present == 0) return;
  // A shown user list also receives the songs; on All Songs only the collection does.
  SongGroup* list = shown->kind() == GroupKind::UserList ? shown : nullptr;
  TransferBatch batch;
  for (const std::string& path : paths) {
    SongRecord record{};
    if (!BuildSongRecord(path, record)) continue;
    // The second argument is true only for the PC library. A file already in the collection is not
    // copied again; it only joins the shown list, if there is one.
    SongRecord* duplicate = collection->findDuplicate(record, collection->kind() == CollectionKind::PcLibrary);
    if (!duplicate) batch.addSong(record);
    else if (list) list->add(duplicate);
  }
  if (!batch.songs.empty()) RunCopyTransfer(batch, *collection, list, environment_);
  if (collection->kind() != CollectionKind::PcLibrary) collection->save();
  refresh_();
}

}  // namespace virelo
