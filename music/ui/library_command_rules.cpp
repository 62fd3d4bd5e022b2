/*
 * Holds the enable rules over a LibraryCommandState snapshot, the popup names for tree nodes and
 * for the song list, and the add command that 32803 forwards to. LibraryCommandEnabled sends ids
 * 32770 to 32798 to the tree rules and 32799 to 32810 to the song-list rules. Nothing here reads
 * the window itself.
 */
#include "music/ui/library_command_rules.h"

namespace virelo {
namespace {

// False when no group is shown, since an empty optional never equals a kind.
bool isPcGroup(const LibraryCommandState& s) { return s.shownOwner == CollectionKind::PcLibrary; }

bool treeCommandEnabled(int id, const LibraryCommandState& s) {
  // Commands on the player need it there, whatever else they ask.
  switch (id) {
    // Without a player these are refused outright. Those absent from the next switch (32786, 32790
    // and 32792 to 32794) need nothing more and reach its default.
    case 32786:
    case 32787:
    case 32789:
    case 32790:
    case 32791:
    case 32792:
    case 32793:
    case 32794:
    case 32795:
    case 32798:
      if (!s.playerPresent) return false;
      break;
    default: break;
  }
  switch (id) {
    case 32772: return s.nodeIsGroup && s.nodeHasMembers;
    case 32774: return s.pcHasSongs;
    case 32775: return s.pcHasSongs && s.playerPresent;
    case 32777: return s.pcHasLists;
    case 32778: return s.pcHasLists && s.playerPresent;
    case 32783: return s.playerPresent && (s.diskPlayer || s.nodeHasMembers);
    case 32780:
    // Enabled with no tree node selected, or on a group that has members; 32791 also needs the
    // player, checked above.
    case 32791: return s.node == NodeRole::None || (s.nodeIsGroup && s.nodeHasMembers);
    case 32785: return s.playerPresent;
    case 32787: return s.playerHasSongs;
    case 32788: return s.playerPresent && s.diskPlayer;
    case 32789: return s.playerHasLists;
    case 32795:
    case 32798: return s.playerHasRecordings;
    case 32796:
    case 32797: return s.cdPresent;
    default: return true;
  }
}

bool songListCommandEnabled(int id, const LibraryCommandState& s) {
  bool one = s.selectedRows == 1;
  bool some = s.selectedRows >= 1;
  // A shown CD group allows only playing a single row and 32800 or 32801 on any selection; every
  // other id is off.
  if (s.shownOwner == CollectionKind::AudioCd) {
    switch (id) {
      case 32799: return one;
      case 32800:
      case 32801: return some;
      default: return false;
    }
  }
  switch (id) {
    case 32799: return one;
    case 32800:
    case 32801: return false;
    case 32803: return AddToListCommandFor(s.shownOwner, s.shownKind) != 0;
    case 32804: return some;
    case 32805:
    case 32806:
      // Only a disk player's groups other than its recordings are refused. The summary list, PC
      // groups and a flash player's groups pass with one row.
      return one && (!s.shownOwner || *s.shownOwner != CollectionKind::DiskPlayer ||
                     s.shownKind == GroupKind::Recordings);
    case 32807: return one && s.firstSelectedIsMp3;
    case 32808: return s.shownHasMembers && isPcGroup(s);
    case 32809: return s.playerPresent && isPcGroup(s) && some;
    case 32810: return s.shownOwner && s.shownKind == GroupKind::Recordings && some;
    default: return false;
  }
}

}  // namespace

bool LibraryCommandEnabled(int id, const LibraryCommandState& state) {
  if (id >= 32770 && id <= 32798) return treeCommandEnabled(id, state);
  if (id >= 32799 && id <= 32810) return songListCommandEnabled(id, state);
  return false;
}

const char* TreePopupOf(NodeRole role) {
  switch (role) {
    case NodeRole::PcRoot:
    case NodeRole::PcAllSongs: return "PC_ROOT";
    case NodeRole::PcListsBranch: return "PC_LISTROOT";
    case NodeRole::PcUserList: return "PC_LIST";
    case NodeRole::PcGroup: return "PC_X";
    case NodeRole::PlayerRoot:
    case NodeRole::PlayerAllSongs: return "MP3_ROOT";
    case NodeRole::PlayerRecordings: return "MP3_RECORD";
    case NodeRole::PlayerListsBranch: return "MP3_LISTROOT";
    case NodeRole::PlayerUserList: return "MP3_LIST";
    case NodeRole::PlayerGroup: return "MP3_X";
    case NodeRole::CdRoot: return "CDTREE";
    case NodeRole::Branch:
    case NodeRole::None: return nullptr;
  }
  // Reached only for a value outside the listed roles.
  return nullptr;
}

const char* SongListPopupOf(std::optional<CollectionKind> shownOwner) {
  return shownOwner == CollectionKind::AudioCd ? "CDLIST" : "LISTCTRL";
}

int AddToListCommandFor(std::optional<CollectionKind> shownOwner, GroupKind shownKind) {
  // A PC user list gives 32779 and a player's All Songs gives 32786; a CD group, no group and
  // every other kind give 0.
  if (!shownOwner || *shownOwner == CollectionKind::AudioCd) return 0;
  bool pc = *shownOwner == CollectionKind::PcLibrary;
  if (shownKind == GroupKind::AllSongs) return pc ? 32770 : 32786;
  if (shownKind == GroupKind::UserList) return pc ? 32779 : 32790;
  return 0;
}

}  // namespace virelo
