/*
 * Keeps the songs of one collection and the groups that show them. Each song is owned by songs_
 * through a SongEntry and listed in allSongs_. It sits in one title, artist, album and genre
 * group, each found through groupsByName_ by folded name or through groupsByGenre_ and created on
 * demand. A group that removal or an update empties is deleted from its chain, its index and the
 * tree. User lists hold songs by pointer only. Recordings are owned apart in recordingOwners_, and
 * CD tracks join songs_ without groups or file numbers.
 */
#include "music/core/music_collection.h"

#include <algorithm>
#include <cstring>

#include "music/core/library_services.h"
#include "music/core/music_collection_text.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"

namespace virelo {
namespace {

// Indexes 0 to 3 of SongEntry::groups follow this order.
constexpr GroupKind kAutomaticKinds[4] = {GroupKind::Title, GroupKind::Artist, GroupKind::Album, GroupKind::Genre};

// Gives chain() something to return for kinds that have no chain.
const GroupChain& emptyChain() {
  static const GroupChain chain;
  return chain;
}

// Only called for Title, Artist or Album; any other kind gets the album text.
std::string_view tagOf(const SongRecord& record, GroupKind kind) {
  switch (kind) {
    case GroupKind::Title: return tagText(record.title);
    case GroupKind::Artist: return tagText(record.artist);
    default: return tagText(record.album);
  }
}

}  // namespace

// The ANSI code page drives the case-insensitive comparisons and the folded group names.
MusicCollection::MusicCollection(LibraryServices& services)
    : services_(services),
      codePage_(win::GetACP()),
      allSongs_(CollectionKind::PcLibrary, GroupKind::AllSongs, {}),
      recordings_(CollectionKind::PcLibrary, GroupKind::Recordings, {}) {}

MusicCollection::~MusicCollection() = default;

// Kinds numbered 1 to 5 map to chains_ 0 to 4; any other kind gives -1.
int MusicCollection::chainIndex(GroupKind kind) const {
  int k = static_cast<int>(kind);
  return k >= 1 && k <= 5 ? k - 1 : -1;
}

const GroupChain& MusicCollection::chain(GroupKind kind) const {
  int i = chainIndex(kind);
  return i < 0 ? emptyChain() : chains_[i];
}

// There is no range check, so only kinds numbered 1 to 5 may be passed.
GroupChain& MusicCollection::chainOf(GroupKind kind) { return chains_[chainIndex(kind)]; }

// Songs ---------------------------------------------------------------------

SongRecord* MusicCollection::addSong(const SongRecord& record, SongGroup* targetList, bool copy) {
  // A collection with a list file refuses songs once it holds kMaxListFileSongs.
  if (hasListFile() && songCount() >= kMaxListFileSongs) return nullptr;
  auto owned = std::make_unique<SongRecord>(record);
  terminateTexts(*owned);
  // If copying to the player fails, nothing is added and `owned` frees the copy.
  if (isPlayer() && copy && !copyToPlayer(*owned)) return nullptr;
  SongRecord* song = owned.get();
  // songs_ is keyed by the record's heap address, which does not change while the entry owns it.
  SongEntry& entry = songs_[song];
  entry.record = std::move(owned);
  allSongs_.appendNew(song);
  useNumber(song->fileNumber, +1);
  if (targetList) targetList->add(song);
  // Groups are joined last, once the entry holds the record they point at.
  joinAutomaticGroups(entry);
  return song;
}

bool MusicCollection::removeSong(const SongRecord* record) {
  auto it = songs_.find(record);
  // Only a record that songs_ owns and that allSongs_ actually held is removed.
  if (it == songs_.end() || !allSongs_.remove(record)) return false;
  if (isPlayer()) deleteSongFiles(*record);
  for (const auto& list : chainOf(GroupKind::UserList)) list->remove(record);
  leaveAutomaticGroups(it->second);
  // A disk player's number stays taken until its file goes at the save.
  if (kind_ != CollectionKind::DiskPlayer) useNumber(record->fileNumber, -1);
  // Erasing the entry frees the record, so every step that uses it must come before this line.
  songs_.erase(it);
  return true;
}

void MusicCollection::removeSongs(const std::unordered_set<const SongRecord*>& gone) {
  allSongs_.removeAll(gone);
  for (const auto& list : chainOf(GroupKind::UserList)) list->removeAll(gone);
  std::unordered_set<SongGroup*> touched;
  // The songs' groups are collected before their entries are erased.
  for (const SongRecord* song : gone) {
    auto it = songs_.find(song);
    if (it == songs_.end()) continue;
    for (SongGroup* group : it->second.groups)
      if (group) touched.insert(group);
  }
  std::unordered_set<const SongGroup*> emptied;
  for (SongGroup* group : touched) {
    // Each group that was touched is purged once, however many of its songs are going.
    group->removeAll(gone);
    if (group->empty()) emptied.insert(group);
  }
  for (GroupKind kind : kAutomaticKinds) {
    GroupChain& groups = chainOf(kind);
    for (const auto& group : groups) {
      if (!emptied.count(group.get())) continue;
      // The tree item and the index key of an emptied group are dropped before erase_if frees the
      // group.
      deleteTreeItem(group->treeItem());
      if (kind == GroupKind::Genre) {
        groupsByGenre_.erase(group->genre());
      } else {
        groupsByName_[chainIndex(kind) - 1].erase(foldedName(group->name(), codePage_));
      }
    }
    std::erase_if(groups, [&emptied](const auto& group) { return emptied.count(group.get()) != 0; });
  }
  // Records are freed last, after no group, list or index still refers to them.
  for (const SongRecord* song : gone) {
    useNumber(song->fileNumber, -1);
    songs_.erase(song);
  }
}

bool MusicCollection::updateSong(SongRecord* record, const SongRecord& contents) {
  SongRecord updated = contents;
  terminateTexts(updated);
  // Recordings are overwritten in place; they have no groups or file numbers to update.
  if (recordingOwners_.count(record)) {
    *record = updated;
    return true;
  }
  auto it = songs_.find(record);
  if (it == songs_.end()) return false;
  SongEntry& entry = it->second;
  // The old file number is given back here and the new one taken below, so a changed number is
  // handled too.
  useNumber(record->fileNumber, -1);
  // Leave first, so that a group the song empties disappears before the
  // group it moves to is made.
  bool moves[4] = {};
  for (int i = 0; i < 4; ++i) {
    // The lookup never creates a group. If the artist goes from A to B, A loses the song and is
    // deleted if that empties it; B is then found or created below.
    SongGroup* target = automaticGroup(kAutomaticKinds[i], updated, false);
    if (entry.groups[i] == target) continue;
    moves[i] = true;
    SongGroup* old = entry.groups[i];
    // The slot is cleared before deleteGroup can free the group it points at.
    entry.groups[i] = nullptr;
    if (old && old->remove(record) && old->empty()) deleteGroup(old);
  }
  *record = updated;
  useNumber(record->fileNumber, +1);
  for (int i = 0; i < 4; ++i) {
    if (!moves[i]) continue;
    // Groups are created from the record, which already holds the new tags.
    SongGroup* group = automaticGroup(kAutomaticKinds[i], *record, true);
    group->appendNew(record);
    entry.groups[i] = group;
  }
  return true;
}

// A duplicate needs the same duration and the same full path or file name, ignoring case.
SongRecord* MusicCollection::findDuplicate(const SongRecord& record, bool compareFullPath) const {
  std::string name = compareFullPath ? pathOf(record) : fileNamePartOf(record);
  for (SongRecord* song : allSongs_.members()) {
    if (song->durationMs != record.durationMs) continue;
    if (win::AnsiEqualNoCase(compareFullPath ? pathOf(*song) : fileNamePartOf(*song), name, codePage_)) return song;
  }
  return nullptr;
}

SongRecord* MusicCollection::findByFileName(const std::string& name) const {
  for (SongRecord* song : allSongs_.members())
    if (win::AnsiEqualNoCase(fileNamePartOf(*song), name, codePage_)) return song;
  return nullptr;
}

// Out-of-range indexes give nullptr.
SongRecord* MusicCollection::songAt(int index) const {
  if (index < 0 || index >= songCount()) return nullptr;
  return allSongs_.members()[static_cast<std::size_t>(index)];
}

int MusicCollection::indexOf(const SongRecord* record) const { return allSongs_.indexOf(record); }

GroupStatistics MusicCollection::statistics(const SongGroup& group) {
  GroupStatistics s;
  for (const SongRecord* song : group.members()) {
    ++s.count;
    s.durationMs += song->durationMs;
    s.bytes += song->fileSize;
  }
  return s;
}

GroupStatistics MusicCollection::statistics(const GroupChain& chain) {
  GroupStatistics total;
  for (const auto& group : chain) {
    GroupStatistics s = statistics(*group);
    total.count += s.count;
    total.durationMs += s.durationMs;
    total.bytes += s.bytes;
  }
  return total;
}

// Only players allow this. Lists and groups go first (dropAutomaticGroups clears each entry's
// group slots), then the files, and the records are freed last.
bool MusicCollection::removeAllSongs() {
  if (!isPlayer()) return false;
  deleteAllLists();
  dropAutomaticGroups();
  for (const SongRecord* song : allSongs_.members()) deleteSongFiles(*song);
  freeSongs();
  return true;
}

void MusicCollection::freeSongs() {
  allSongs_.clearMembers();
  songs_.clear();
  std::fill(numberUse_.begin(), numberUse_.end(), 0);
  lowestFreeNumber_ = 1;
  // File numbers still waiting for deletion at the save are taken again, so they cannot be reused
  // before then.
  for (std::int32_t number : filesGoingAtSave_) useNumber(number, +1);
}

// Recordings and CD tracks ----------------------------------------------------

SongRecord* MusicCollection::addRecording(const SongRecord& record) {
  auto owned = std::make_unique<SongRecord>(record);
  terminateTexts(*owned);
  SongRecord* song = owned.get();
  // Owned by recordingOwners_ and kept out of songs_, groups and file numbers.
  recordingOwners_.emplace(song, std::move(owned));
  recordings_.appendNew(song);
  return song;
}

bool MusicCollection::removeRecording(const SongRecord* record) {
  auto it = recordingOwners_.find(record);
  if (it == recordingOwners_.end() || !recordings_.remove(record)) return false;
  // The file is deleted while the record is still alive, because pathOf reads it.
  deleteFileAndLyrics(pathOf(*record));
  recordingOwners_.erase(it);
  return true;
}

void MusicCollection::removeAllRecordings() {
  for (const SongRecord* song : recordings_.members()) deleteFileAndLyrics(pathOf(*song));
  recordings_.clearMembers();
  recordingOwners_.clear();
}

SongRecord* MusicCollection::addCdTrack(const SongRecord& record) {
  auto owned = std::make_unique<SongRecord>(record);
  terminateTexts(*owned);
  SongRecord* song = owned.get();
  // No file number, groups or list-file limit apply; the entry's group slots stay null.
  songs_[song].record = std::move(owned);
  allSongs_.appendNew(song);
  return song;
}

// User lists ------------------------------------------------------------------

bool MusicCollection::isValidListName(const std::string& name) const {
  // The name must fit in the name field with its terminator and be unused, ignoring case.
  return !name.empty() && name.size() < kGroupNameBytes && !findList(name);
}

SongGroup* MusicCollection::addList(const std::string& name) {
  // Flash players and audio CDs get no user lists.
  if (kind_ == CollectionKind::FlashPlayer || kind_ == CollectionKind::AudioCd) return nullptr;
  GroupChain& lists = chainOf(GroupKind::UserList);
  if (lists.size() >= static_cast<std::size_t>(kMaxListFileSongs)) return nullptr;
  lists.push_back(std::make_unique<SongGroup>(kind_, GroupKind::UserList, name));
  SongGroup* list = lists.back().get();
  showGroup(*list);
  return list;
}

SongGroup* MusicCollection::findList(const std::string& name) const {
  for (const auto& list : chain(GroupKind::UserList))
    if (win::AnsiEqualNoCase(list->name(), name, codePage_)) return list.get();
  return nullptr;
}

bool MusicCollection::addToList(const std::string& name, SongRecord* record) {
  SongGroup* list = findList(name);
  return list && list->add(record);
}

bool MusicCollection::deleteList(const std::string& name) {
  SongGroup* list = findList(name);
  if (!list) return false;
  deleteGroup(list);
  return true;
}

void MusicCollection::deleteAllLists() {
  GroupChain& lists = chainOf(GroupKind::UserList);
  for (const auto& list : lists) deleteTreeItem(list->treeItem());
  lists.clear();
}

// Only a list of this collection is cleared; any other list gives false.
bool MusicCollection::clearList(SongGroup& list) {
  for (const auto& own : chain(GroupKind::UserList)) {
    if (own.get() != &list) continue;
    list.clearMembers();
    return true;
  }
  return false;
}

bool MusicCollection::renameList(SongGroup& list, const std::string& name) {
  for (const auto& own : chain(GroupKind::UserList)) {
    if (own.get() != &list) continue;
    // The new name is not checked here.
    list.setName(name);
    return true;
  }
  return false;
}

// Automatic groups ------------------------------------------------------------

SongGroup* MusicCollection::automaticGroup(GroupKind kind, const SongRecord& record, bool create) {
  if (kind == GroupKind::Genre) {
    std::int32_t genre = record.genre;  // a packed field: copied, never bound
    auto it = groupsByGenre_.find(genre);
    if (it != groupsByGenre_.end()) return it->second;
    if (!create) return nullptr;
    GroupChain& genres = chainOf(kind);
    genres.push_back(std::make_unique<SongGroup>(SongGroup::forGenre(kind_, genre)));
    SongGroup* group = genres.back().get();
    groupsByGenre_.emplace(genre, group);
    showGroup(*group);
    return group;
  }
  auto& index = groupsByName_[chainIndex(kind) - 1];
  std::string_view text = tagOf(record, kind);
  // Songs whose tags give the same folded name share a group, which keeps the text of the song
  // that created it.
  std::string key = foldedName(text, codePage_);
  auto it = index.find(key);
  if (it != index.end()) return it->second;
  if (!create) return nullptr;
  GroupChain& groups = chainOf(kind);
  groups.push_back(std::make_unique<SongGroup>(kind_, kind, text));
  SongGroup* group = groups.back().get();
  index.emplace(std::move(key), group);
  showGroup(*group);
  return group;
}

void MusicCollection::joinAutomaticGroups(SongEntry& entry) {
  for (int i = 0; i < 4; ++i) {
    SongGroup* group = automaticGroup(kAutomaticKinds[i], *entry.record, true);
    group->appendNew(entry.record.get());
    entry.groups[i] = group;
  }
}

void MusicCollection::leaveAutomaticGroups(SongEntry& entry) {
  for (SongGroup*& group : entry.groups) {
    // A group is deleted when this empties it, and the slot is always cleared.
    if (group && group->remove(entry.record.get()) && group->empty()) deleteGroup(group);
    group = nullptr;
  }
}

void MusicCollection::deleteGroup(SongGroup* group) {
  deleteTreeItem(group->treeItem());
  GroupKind kind = group->kind();
  if (kind == GroupKind::Genre) {
    auto it = groupsByGenre_.find(group->genre());
    // An index entry is erased only if it points at this group.
    if (it != groupsByGenre_.end() && it->second == group) groupsByGenre_.erase(it);
  } else if (kind != GroupKind::UserList) {
    auto& index = groupsByName_[chainIndex(kind) - 1];
    auto it = index.find(foldedName(group->name(), codePage_));
    if (it != index.end() && it->second == group) index.erase(it);
  }
  GroupChain& groups = chainOf(kind);
  auto it = std::find_if(groups.begin(), groups.end(), [group](const auto& g) { return g.get() == group; });
  // Erasing from the chain frees the group, so this comes last.
  if (it != groups.end()) groups.erase(it);
}

void MusicCollection::dropAutomaticGroups() {
  for (GroupKind kind : kAutomaticKinds) {
    for (const auto& group : chainOf(kind)) deleteTreeItem(group->treeItem());
    chainOf(kind).clear();
  }
  for (auto& index : groupsByName_) index.clear();
  groupsByGenre_.clear();
  // Entries' group slots are cleared so no song keeps a pointer to a freed group.
  for (auto& entry : songs_) std::fill(std::begin(entry.second.groups), std::end(entry.second.groups), nullptr);
}

}  // namespace virelo
