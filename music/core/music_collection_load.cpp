// Setting a collection up, loading, saving and clearing it.
#include <atomic>
#include <cctype>

#include "music/core/file_utils.h"
#include "music/core/library_services.h"
#include "music/core/list_file.h"
#include "music/core/music_collection.h"
#include "music/core/music_collection_text.h"
#include "music/core/record_builder.h"
#include "music/core/walk_folder.h"
#include "platform/win/codepage.h"
#include "platform/win/files.h"

namespace virelo {

void MusicCollection::setup(CollectionKind kind, char driveLetter) {
  writerLock_.reset();
  kind_ = kind;
  codePage_ = win::GetACP();
  driveLetter_ = 0;
  listFilePath_.clear();
  systemFolder_.clear();
  recordingsFolder_.clear();
  musicFolder_.clear();
  numberUse_.clear();
  lowestFreeNumber_ = 1;
  filesGoingAtSave_.clear();
  allSongs_.owner_ = kind;
  allSongs_.setName(services_.text(61209) ? services_.text(61209) : "");
  recordings_.owner_ = kind;
  recordings_.setName(services_.text(61214) ? services_.text(61214) : "");

  std::string drive = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(driveLetter)))) + ":\\";
  switch (kind) {
    case CollectionKind::PcLibrary: {
      std::string data = programFolder() + "DATA\\";
      listFilePath_ = data + kListFileName;
      makeFolder(data, false);
      break;
    }
    case CollectionKind::DiskPlayer:
      driveLetter_ = drive[0];
      systemFolder_ = drive + "SYSTEM\\";
      recordingsFolder_ = drive + "REC\\";
      musicFolder_ = drive + "SYSTEM\\MP3\\";
      listFilePath_ = systemFolder_ + kListFileName;
      makeFolder(systemFolder_, true);
      makeFolder(musicFolder_, true);
      makeFolder(recordingsFolder_, false);
      // The smallest free number is never above the song limit + 1.
      numberUse_.assign(static_cast<std::size_t>(kMaxListFileSongs) + 2, 0);
      break;
    case CollectionKind::FlashPlayer:
      driveLetter_ = drive[0];
      listFilePath_ = drive;
      musicFolder_ = drive;
      break;
    case CollectionKind::AudioCd: break;
  }
}

void MusicCollection::holdListFileWhileLoaded(win::DWORD waitMs) {
  holdWriterLock_ = true;
  writerLockWaitMs_ = waitMs;
}

void MusicCollection::load(const std::string& rootCaption) {
  // What was taken off since the last save is named by the list file again.
  filesGoingAtSave_.clear();
  clear(true);
  listFileBusy_ = false;
  listFileRead_ = ListFileRead::Missing;
  keptDamagedCopy_.clear();
  recoveredSongs_ = 0;
  buildTreeBranch(rootCaption);
  if (hasListFile() && !takeWriterLock()) {
    listFileBusy_ = true;
    if (tree_ && rootItem_ != kNoTreeItem) tree_->expand(rootItem_);
    return;
  }
  switch (kind_) {
    case CollectionKind::PcLibrary:
      loadListFile();
      removeSongsWithoutFile();
      break;
    case CollectionKind::DiskPlayer:
      restoreListFileAttributes();
      loadListFile();
      recoverUnlistedSongs();
      scanRecordings();
      if (recoveredSongs_ > 0) save();
      break;
    case CollectionKind::FlashPlayer: scanFlashPlayer(); break;
    case CollectionKind::AudioCd: break;
  }
  if (tree_ && rootItem_ != kNoTreeItem) tree_->expand(rootItem_);
}

// Without the lock nothing is known about a temporary file beside the list
// file: another program may be writing it. With it, such a file is left
// over from a save that never finished.
bool MusicCollection::takeWriterLock() {
  if (!holdWriterLock_) return true;
  if (!writerLock_) writerLock_ = std::make_unique<WriterLock>(listFilePath_, writerLockWaitMs_);
  if (!writerLock_->held()) {
    writerLock_.reset();
    return false;
  }
  removeLeftoverTempFiles();
  return true;
}

void MusicCollection::removeLeftoverTempFiles() {
  std::string prefix = listFileTempPrefix(listFilePath_);
  // The list file's folder: its path without the file name.
  std::string folder = listFilePath_.substr(0, listFilePath_.size() - (sizeof kListFileName - 1));
  win::WIN32_FIND_DATAA entry{};
  win::HANDLE find = win::FindFirstFileA((prefix + "*").c_str(), &entry);
  if (find == win::INVALID_HANDLE_VALUE) return;
  do {
    if (!(entry.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)) deleteFile(folder + entry.cFileName);
  } while (win::FindNextFileA(find, &entry));
  win::FindClose(find);
}

// A save clears the hidden and system bits of the old list file before it
// replaces it; an interrupted one leaves them cleared.
void MusicCollection::restoreListFileAttributes() {
  win::DWORD attributes = win::GetFileAttributesA(listFilePath_.c_str());
  if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY)) return;
  constexpr win::DWORD kHiddenSystem = win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM;
  if ((attributes & kHiddenSystem) != kHiddenSystem) win::SetFileAttributesA(listFilePath_.c_str(), kHiddenSystem);
}

void MusicCollection::loadListFile() {
  ListFileContents contents;
  listFileRead_ = readListFile(listFilePath_, contents);
  songs_.reserve(contents.songs.size());
  for (const SongRecord& record : contents.songs) addSong(record, nullptr, false);
  for (const ListFileList& stored : contents.userLists) {
    addList(stored.name);
    // Members go to the list found by the name: the first of that name.
    SongGroup* list = findList(stored.name);
    if (!list) continue;
    for (std::uint16_t index : stored.members)
      if (SongRecord* song = songAt(index)) list->add(song);
  }
}

void MusicCollection::removeSongsWithoutFile() {
  FileSizeLookup sizes(codePage_);
  std::unordered_set<const SongRecord*> gone;
  for (const SongRecord* song : allSongs_.members())
    if (sizes.sizeOf(pathOf(*song)) == 0) gone.insert(song);
  if (!gone.empty()) removeSongs(gone);
}

void MusicCollection::scanRecordings() {
  win::WIN32_FIND_DATAA entry{};
  win::HANDLE find = win::FindFirstFileA((recordingsFolder_ + "*.*").c_str(), &entry);
  if (find == win::INVALID_HANDLE_VALUE) return;
  do {
    if (entry.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string path = recordingsFolder_ + entry.cFileName;
    if (recordingKind(path) == 0) continue;
    SongRecord record{};
    if (BuildSongRecord(path, record)) addRecording(record);
  } while (win::FindNextFileA(find, &entry));
  win::FindClose(find);
}

void MusicCollection::scanFlashPlayer() {
  const std::vector<std::string> mp3{".mp3"};
  std::atomic<bool> cancel{false};
  WalkResult walk = WalkFolder(musicFolder_, &mp3, cancel, nullptr);
  for (const std::string& path : walk.paths) {
    SongRecord record{};
    if (BuildSongRecord(path, record)) addSong(record, nullptr, false);
  }
}

bool MusicCollection::save() {
  if (!hasListFile()) return true;
  if (holdWriterLock_ && !(writerLock_ && writerLock_->held())) return false;
  if (listFileRead_ == ListFileRead::Damaged && !keepDamagedCopy()) return false;
  const GroupChain* sections[kListFileSections] = {&chains_[0], &chains_[1], &chains_[2], &chains_[3], &chains_[4]};
  if (!saveListFile(listFilePath_, buildListFile(allSongs_, sections), kind_ == CollectionKind::DiskPlayer))
    return false;
  listFileRead_ = ListFileRead::Whole;
  deleteFilesGoingAtSave();
  return true;
}

// The newest damaged file is the one kept: it holds what the last save
// before the damage wrote, and what a person may want to rescue.
bool MusicCollection::keepDamagedCopy() {
  if (win::GetFileAttributesA(listFilePath_.c_str()) == win::INVALID_FILE_ATTRIBUTES) return true;
  std::string bad = listFileBadCopyPath(listFilePath_);
  if (!copyFile(bad, listFilePath_, false)) return false;
  keptDamagedCopy_ = bad;
  return true;
}

std::uint64_t MusicCollection::listFileBytesWithOneMore() const {
  std::uint64_t bytes = kListFileHeaderSize + (allSongs_.size() + 1) * std::uint64_t{kListFileRecordSize};
  for (const GroupChain& groups : chains_)
    for (const auto& group : groups) bytes += sizeof(ListGroupRecord) + 2 * std::uint64_t{group->size()};
  // A new song may open a title, artist, album and genre group, joins
  // those four and may join a user list.
  return bytes + 4 * sizeof(ListGroupRecord) + 5 * 2;
}

void MusicCollection::clear(bool removeTreeItems) {
  if (removeTreeItems && tree_ && rootItem_ != kNoTreeItem) tree_->deleteItem(rootItem_);
  rootItem_ = kNoTreeItem;
  listsItem_ = kNoTreeItem;
  std::fill(std::begin(branchItems_), std::end(branchItems_), kNoTreeItem);
  allSongs_.setTreeItem(kNoTreeItem);
  recordings_.setTreeItem(kNoTreeItem);
  for (GroupChain& groups : chains_) groups.clear();
  for (auto& index : groupsByName_) index.clear();
  groupsByGenre_.clear();
  freeSongs();
  recordings_.clearMembers();
  recordingOwners_.clear();
}

}  // namespace virelo
