// When the library tree's commands (32770 to 32798) and the song list's
// (32799 to 32810) are enabled, and which popup of menu 221 each tree node
// opens. Pure rules over what the window shows, so that a table can ask them.
#pragma once

#include <optional>

#include "music/core/collection_kind.h"
#include "music/core/group_kind.h"
#include "music/ui/library_tree.h"

namespace virelo {

struct LibraryCommandState {
  // The tree's selected node.
  NodeRole node = NodeRole::None;
  bool nodeIsGroup = false;
  bool nodeHasMembers = false;
  // The collections.
  bool pcHasSongs = false;
  bool pcHasLists = false;
  bool playerPresent = false;
  bool diskPlayer = false;  // the player keeps its songs under numbers (HARDDISK)
  bool playerHasSongs = false;
  bool playerHasLists = false;
  bool playerHasRecordings = false;
  bool cdPresent = false;
  // The song list: the group it shows (none: the summary list) and its rows.
  std::optional<CollectionKind> shownOwner;
  GroupKind shownKind = GroupKind::AllSongs;
  bool shownHasMembers = false;
  int selectedRows = 0;
  bool firstSelectedIsMp3 = false;
};

// The enable rule of a command of either range; false for a number of
// neither range and for 32802, which no menu has.
bool LibraryCommandEnabled(int id, const LibraryCommandState& state);

// The popup of menu 221 for a node ("PC_ROOT" ...), nullptr for the title,
// artist, album and genre branches and for no node.
const char* TreePopupOf(NodeRole role);
// The song list's popup: CDLIST for a CD group, else LISTCTRL.
const char* SongListPopupOf(std::optional<CollectionKind> shownOwner);

// The command 32803 sends to the tree for the shown group, 0 for none.
int AddToListCommandFor(std::optional<CollectionKind> shownOwner, GroupKind shownKind);

}  // namespace virelo
