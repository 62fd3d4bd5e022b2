/*
 * Checks the pure rule functions behind the library window: which menu command is enabled for a
 * given window state, which popup menu belongs to a tree node or song list, where dragged songs
 * may land, and whether a song may be renamed. The state helpers build on each other. pcLibrary
 * sets up a PC library on its all-songs node, withPlayer adds a player, showing sets the group in
 * the song list and its selection, and onNode moves the tree selection. Each test is a table of
 * cases checked in one loop. Every failure message carries the command id or the inputs, plus a
 * short reason.
 */
#include "music/ui/library_command_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "music/ui/song_drop_rules.h"
#include "music/ui/song_rename.h"

namespace {

using namespace virelo;

// What the window shows, as the rules read it.
LibraryCommandState pcLibrary(bool songs, bool lists) {
  // Fields not set here keep LibraryCommandState's defaults; the cases below that expect "no
  // player" or "no CD" from this state rely on those defaults meaning absent.
  LibraryCommandState s;
  s.node = NodeRole::PcAllSongs;
  s.nodeIsGroup = true;
  // The node, the PC library and the shown group all follow the one flag, so pcLibrary(false,
  // false) is an empty library showing an empty group; that is why save M3U is disabled for
  // `empty`.
  s.nodeHasMembers = songs;
  s.pcHasSongs = songs;
  s.pcHasLists = lists;
  s.shownOwner = CollectionKind::PcLibrary;
  s.shownKind = GroupKind::AllSongs;
  s.shownHasMembers = songs;
  return s;
}

// Takes the state by value and returns the changed copy, so disk, bareDisk and flash can all
// derive from `full` without affecting it or each other.
LibraryCommandState withPlayer(LibraryCommandState s, bool disk, bool songs, bool lists, bool recordings) {
  s.playerPresent = true;
  s.diskPlayer = disk;
  s.playerHasSongs = songs;
  s.playerHasLists = lists;
  s.playerHasRecordings = recordings;
  return s;
}

// shownHasMembers is forced true whatever rows is, so rows 0 means a group with members but
// nothing selected (pcNone); mp3 false models a non-mp3 first row, as in pcOneWma.
LibraryCommandState showing(LibraryCommandState s, CollectionKind owner, GroupKind kind, int rows, bool mp3 = true) {
  s.shownOwner = owner;
  s.shownKind = kind;
  s.shownHasMembers = true;
  s.selectedRows = rows;
  s.firstSelectedIsMp3 = mp3;
  return s;
}

// Changes only the tree node; the group shown in the song list stays as it was in the base state.
LibraryCommandState onNode(LibraryCommandState s, NodeRole role, bool group, bool members) {
  s.node = role;
  s.nodeIsGroup = group;
  s.nodeHasMembers = members;
  return s;
}

TEST(LibraryCommandRules, EnableRulesOfTheTreeAndTheSongList) {
  const LibraryCommandState empty = pcLibrary(false, false);
  const LibraryCommandState full = pcLibrary(true, true);
  const LibraryCommandState disk = withPlayer(full, true, true, true, true);
  // A HARDDISK player with nothing on it, to separate "a player is present" from "the player has
  // songs, lists or recordings".
  const LibraryCommandState bareDisk = withPlayer(full, true, false, false, false);
  const LibraryCommandState flash = withPlayer(full, false, true, false, false);
  const LibraryCommandState noNode = onNode(full, NodeRole::None, false, false);
  const LibraryCommandState emptyList = onNode(full, NodeRole::PcUserList, true, false);
  const LibraryCommandState fullList = onNode(full, NodeRole::PcUserList, true, true);
  const LibraryCommandState branch = onNode(full, NodeRole::PcListsBranch, false, false);
  // Built by hand because no helper sets cdPresent.
  LibraryCommandState cd = full;
  cd.cdPresent = true;
  // Songs shown, by owner, kind and selection.
  const LibraryCommandState pcOne = showing(disk, CollectionKind::PcLibrary, GroupKind::AllSongs, 1);
  const LibraryCommandState pcOneWma = showing(disk, CollectionKind::PcLibrary, GroupKind::AllSongs, 1, false);
  const LibraryCommandState pcTwo = showing(disk, CollectionKind::PcLibrary, GroupKind::UserList, 2);
  const LibraryCommandState pcNone = showing(full, CollectionKind::PcLibrary, GroupKind::Artist, 0);
  const LibraryCommandState pcOneNoPlayer = showing(full, CollectionKind::PcLibrary, GroupKind::Album, 1);
  const LibraryCommandState diskSong = showing(disk, CollectionKind::DiskPlayer, GroupKind::AllSongs, 1);
  const LibraryCommandState diskRecording = showing(disk, CollectionKind::DiskPlayer, GroupKind::Recordings, 1);
  const LibraryCommandState flashSong = showing(flash, CollectionKind::FlashPlayer, GroupKind::Title, 1);
  const LibraryCommandState cdOne = showing(cd, CollectionKind::AudioCd, GroupKind::AllSongs, 1);
  const LibraryCommandState cdTwo = showing(cd, CollectionKind::AudioCd, GroupKind::AllSongs, 2);
  LibraryCommandState summary = full;
  // Clearing shownOwner models the song list not showing any group; "add to list: the summary
  // shows" expects that to disable the command.
  summary.shownOwner.reset();

  // state is a reference, so most cases share the named states without copying; temporaries such
  // as withPlayer(empty, ...) bound in this brace initializer live as long as the array.
  struct Case {
    int id;
    const LibraryCommandState& state;
    bool enabled;
    const char* what;
  } cases[] = {
      {32770, empty, true, "add files: always"},
      {32771, empty, true, "load M3U: always"},
      {32773, empty, true, "search folder: always"},
      {32772, empty, false, "save M3U: the node has no members"},
      {32772, full, true, "save M3U: a group with members"},
      {32772, branch, false, "save M3U: a branch"},
      {32774, empty, false, "clear PC: no songs"},
      {32774, full, true, "clear PC: songs"},
      {32775, full, false, "download all: no player"},
      {32775, disk, true, "download all: songs and a player"},
      {32775, withPlayer(empty, true, false, false, false), false, "download all: no songs"},
      {32776, empty, true, "new PC list: always"},
      {32777, empty, false, "delete all PC lists: none"},
      {32777, full, true, "delete all PC lists: some"},
      {32778, full, false, "download all lists: no player"},
      {32778, disk, true, "download all lists: lists and a player"},
      {32779, empty, true, "add to PC list: always"},
      {32780, noNode, true, "clear list: no node selected"},
      {32780, emptyList, false, "clear list: an empty list"},
      {32780, fullList, true, "clear list: a list with members"},
      {32781, emptyList, true, "delete list: always"},
      {32782, emptyList, true, "rename list: always"},
      {32783, fullList, false, "download list: no player"},
      {32783, withPlayer(emptyList, true, false, false, false), true, "download list: a HARDDISK player"},
      {32783, withPlayer(emptyList, false, false, false, false), false, "download list: FLASH, empty list"},
      {32783, withPlayer(fullList, false, false, false, false), true, "download list: FLASH, list with members"},
      {32784, full, true, "delete node music: always"},
      {32785, full, false, "download node: no player"},
      {32785, bareDisk, true, "download node: a player"},
      {32786, full, false, "add to player: no player"},
      {32786, bareDisk, true, "add to player: a player"},
      {32787, bareDisk, false, "clear player: no songs"},
      {32787, disk, true, "clear player: songs"},
      {32788, full, false, "new player list: no player"},
      {32788, flash, false, "new player list: FLASH"},
      {32788, bareDisk, true, "new player list: HARDDISK"},
      {32789, bareDisk, false, "delete all player lists: none"},
      {32789, disk, true, "delete all player lists: some"},
      {32790, full, false, "add to player list: no player"},
      {32790, bareDisk, true, "add to player list: a player"},
      {32791, onNode(full, NodeRole::None, false, false), false, "clear player list: no player"},
      {32791, onNode(bareDisk, NodeRole::None, false, false), true, "clear player list: no node"},
      {32791, onNode(bareDisk, NodeRole::PlayerUserList, true, false), false, "clear player list: empty"},
      {32792, full, false, "delete player list: no player"},
      {32792, bareDisk, true, "delete player list: a player"},
      {32793, full, false, "rename player list: no player"},
      {32793, bareDisk, true, "rename player list: a player"},
      {32794, full, false, "delete player node music: no player"},
      {32794, bareDisk, true, "delete player node music: a player"},
      {32795, bareDisk, false, "clear recordings: none"},
      {32795, disk, true, "clear recordings: some"},
      {32796, full, false, "extract all to WAV: no CD"},
      {32796, cd, true, "extract all to WAV: a CD"},
      {32797, cd, true, "extract all to MP3: a CD"},
      {32798, bareDisk, false, "upload recordings: none"},
      {32798, disk, true, "upload recordings: some"},
      // The song list.
      {32799, pcNone, false, "play: no row"},
      {32799, pcOne, true, "play: one row"},
      {32799, pcTwo, false, "play: two rows"},
      {32800, pcOne, false, "extract selected: not a CD"},
      {32802, pcOne, false, "no menu has 32802"},
      {32803, pcOne, true, "add to list: all songs"},
      {32803, pcTwo, true, "add to list: a user list"},
      {32803, pcNone, false, "add to list: an artist group"},
      {32803, diskRecording, false, "add to list: recordings"},
      {32803, summary, false, "add to list: the summary shows"},
      {32804, pcNone, false, "delete selected: no row"},
      {32804, pcTwo, true, "delete selected: rows"},
      {32805, pcOne, true, "explore: one PC row"},
      {32805, pcTwo, false, "explore: two rows"},
      {32805, diskSong, false, "explore: a HARDDISK song"},
      {32805, diskRecording, true, "explore: a HARDDISK recording"},
      {32805, flashSong, true, "explore: a FLASH song"},
      {32806, diskSong, false, "edit lyrics: as explore"},
      {32806, pcOne, true, "edit lyrics: one PC row"},
      {32807, pcOne, true, "edit ID3: one mp3"},
      {32807, pcOneWma, false, "edit ID3: a wma"},
      {32807, pcTwo, false, "edit ID3: two rows"},
      {32808, pcNone, true, "save list as M3U: a PC group with members"},
      {32808, diskSong, false, "save list as M3U: a player group"},
      {32809, pcOneNoPlayer, false, "download selected: no player"},
      {32809, pcOne, true, "download selected: PC rows and a player"},
      {32809, diskSong, false, "download selected: a player group"},
      {32810, diskRecording, true, "upload selected: recordings"},
      {32810, diskSong, false, "upload selected: not recordings"},
      // A CD group: play one, extract some, nothing else.
      {32799, cdOne, true, "CD: play one"},
      {32799, cdTwo, false, "CD: play two"},
      {32800, cdTwo, true, "CD: extract selected to WAV"},
      {32801, cdOne, true, "CD: extract selected to MP3"},
      {32804, cdOne, false, "CD: delete"},
      {32805, cdOne, false, "CD: explore"},
      {32808, cdOne, false, "CD: save as M3U"},
      {32769, full, false, "not a command of the tree"},
      {32811, full, false, "not a command of the song list"},
  };
  // The message carries the id and the reason text, so a failing row can be found in the table
  // without counting.
  for (const Case& c : cases) EXPECT_EQ(LibraryCommandEnabled(c.id, c.state), c.enabled) << c.id << " " << c.what;
}

// PcAllSongs shares PC_ROOT with PcRoot and PlayerAllSongs shares MP3_ROOT with PlayerRoot; each
// other role has a popup of its own.
TEST(LibraryCommandRules, PopupsOfMenu221ByNode) {
  std::map<NodeRole, const char*> expected = {
      {NodeRole::PcRoot, "PC_ROOT"},           {NodeRole::PcAllSongs, "PC_ROOT"},
      {NodeRole::PcListsBranch, "PC_LISTROOT"}, {NodeRole::PcUserList, "PC_LIST"},
      {NodeRole::PcGroup, "PC_X"},             {NodeRole::PlayerRoot, "MP3_ROOT"},
      {NodeRole::PlayerAllSongs, "MP3_ROOT"},  {NodeRole::PlayerRecordings, "MP3_RECORD"},
      {NodeRole::PlayerListsBranch, "MP3_LISTROOT"}, {NodeRole::PlayerUserList, "MP3_LIST"},
      {NodeRole::PlayerGroup, "MP3_X"},        {NodeRole::CdRoot, "CDTREE"},
  };
  // The role is cast to int only so the failure message can print an enum class value.
  for (const auto& [role, name] : expected) EXPECT_STREQ(TreePopupOf(role), name) << static_cast<int>(role);
  // A plain branch and no node at all get no popup, reported as nullptr rather than an empty name.
  EXPECT_EQ(TreePopupOf(NodeRole::Branch), nullptr);
  EXPECT_EQ(TreePopupOf(NodeRole::None), nullptr);
  // The song list popup is chosen by the owner of the group shown: an audio CD gets its own, and a
  // FLASH player gets the general one.
  EXPECT_STREQ(SongListPopupOf(CollectionKind::AudioCd), "CDLIST");
  EXPECT_STREQ(SongListPopupOf(CollectionKind::FlashPlayer), "LISTCTRL");
}

TEST(SongDropRules, ValidTargetsOfADragFromTheSongList) {
  SongGroup pcAll(CollectionKind::PcLibrary, GroupKind::AllSongs, "all");
  SongGroup pcList(CollectionKind::PcLibrary, GroupKind::UserList, "a");
  SongGroup pcOtherList(CollectionKind::PcLibrary, GroupKind::UserList, "b");
  SongGroup pcArtist(CollectionKind::PcLibrary, GroupKind::Artist, "x");
  SongGroup diskAll(CollectionKind::DiskPlayer, GroupKind::AllSongs, "all");
  SongGroup diskList(CollectionKind::DiskPlayer, GroupKind::UserList, "c");
  SongGroup diskOtherList(CollectionKind::DiskPlayer, GroupKind::UserList, "d");
  SongGroup diskRecordings(CollectionKind::DiskPlayer, GroupKind::Recordings, "rec");
  SongGroup flashAll(CollectionKind::FlashPlayer, GroupKind::AllSongs, "all");
  SongGroup flashTitle(CollectionKind::FlashPlayer, GroupKind::Title, "t");
  SongGroup cdAll(CollectionKind::AudioCd, GroupKind::AllSongs, "cd");
  // onto is a pointer because a branch node has no group; nullptr stands for dropping on a branch.
  struct Case {
    const SongGroup& from;
    const SongGroup* onto;
    SongDrop drop;
  } cases[] = {
      {pcAll, &diskAll, SongDrop::DownloadToPlayer},
      {pcArtist, &flashAll, SongDrop::DownloadToPlayer},
      {pcAll, &diskList, SongDrop::CopyToPlayerList},
      {pcAll, &pcList, SongDrop::JoinList},
      {pcList, &pcOtherList, SongDrop::JoinList},
      {diskAll, &diskList, SongDrop::JoinList},
      {diskList, &diskOtherList, SongDrop::JoinList},
      {pcList, &pcList, SongDrop::Refused},          // the source itself
      {pcList, &pcAll, SongDrop::Refused},           // all songs of its own collection
      {pcAll, &pcArtist, SongDrop::Refused},         // an automatic group
      {pcAll, &cdAll, SongDrop::Refused},            // a CD's
      {pcAll, &diskRecordings, SongDrop::Refused},
      {pcAll, nullptr, SongDrop::Refused},           // a branch
      {diskList, &pcAll, SongDrop::Refused},         // from a player only its lists
      {diskAll, &pcList, SongDrop::Refused},
      {flashTitle, &flashAll, SongDrop::Refused},
      {diskRecordings, &diskList, SongDrop::Refused}, // no drag from recordings
      {cdAll, &pcList, SongDrop::Refused},            // nor from a CD
  };
  // The message prints owner and kind as numbers, with "a branch" when onto is null.
  for (const Case& c : cases)
    EXPECT_EQ(SongDropOnto(c.from, c.onto), c.drop)
        << static_cast<int>(c.from.ownerKind()) << "/" << static_cast<int>(c.from.kind()) << " onto "
        << (c.onto ? std::to_string(static_cast<int>(c.onto->ownerKind())) + "/" +
                         std::to_string(static_cast<int>(c.onto->kind()))
                   : "a branch");
  // flashTitle may start a drag even though its drop onto flashAll is refused above, so that
  // refusal comes from SongDropOnto's rules, not from the source.
  EXPECT_FALSE(SongDragAllowedFrom(diskRecordings));
  EXPECT_FALSE(SongDragAllowedFrom(cdAll));
  EXPECT_TRUE(SongDragAllowedFrom(flashTitle));
}

TEST(SongRename, NamesTakenAndRefused) {
  struct Case {
    const char* from;
    const char* to;
    bool taken;
  } cases[] = {
      {"song.mp3", "other.mp3", true},   {"song.mp3", "b.mp3", true},      {"song.mp3", ".mp3", false},
      {"song.mp3", "a.wma", false},      {"song.wma", "other.WMA", true},  {"song.mp3", "other.wav", false},
      {"song.mp3", "..\\x.mp3", false},  {"song.mp3", "sub/x.mp3", false}, {"song.mp3", "what?.mp3", false},
  };
  // Accepted names keep the file's type, with the extension compared without case ("other.WMA"
  // from a .wma). An empty stem, a different type, any path part or a '?' is refused.
  for (const Case& c : cases) EXPECT_EQ(SongNameAccepted(c.from, c.to), c.taken) << c.from << " -> " << c.to;
  SongGroup pc(CollectionKind::PcLibrary, GroupKind::AllSongs, "all");
  SongGroup cd(CollectionKind::AudioCd, GroupKind::AllSongs, "cd");
  // Both records are value-initialized and so have equal contents; because the results below still
  // differ, the playing song must be recognized by identity, not by content.
  SongRecord song{}, playing{};
  EXPECT_TRUE(SongRenameAllowed(pc, song, &playing));
  // A null playing song means nothing is playing, so any PC song may be renamed.
  EXPECT_TRUE(SongRenameAllowed(pc, song, nullptr));
  EXPECT_FALSE(SongRenameAllowed(pc, playing, &playing));
  // A CD group refuses renaming whatever is playing.
  EXPECT_FALSE(SongRenameAllowed(cd, song, nullptr));
}

}  // namespace
