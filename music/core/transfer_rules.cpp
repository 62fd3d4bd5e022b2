/*
 * Applies the per-file transfer checks against a target collection: room on a player's drive, a
 * song already there, and a flash player's file name already in use.
 */
#include "music/core/transfer_rules.h"

#include <algorithm>

#include "music/core/music_collection_text.h"
#include "platform/win/files.h"
#include "platform/win/volumes.h"

namespace virelo {

FreeSpaceVerdict CheckFreeSpace(const MusicCollection& target, std::uint64_t fileSize) {
  CollectionKind kind = target.kind();
  if (kind != CollectionKind::DiskPlayer && kind != CollectionKind::FlashPlayer) return FreeSpaceVerdict::Passes;
  const char root[4] = {target.driveLetter(), ':', '\\', '\0'};
  win::DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (!win::GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
    return FreeSpaceVerdict::QueryFailed;
  // The cluster size is floored at 1, so the rounding below cannot divide by zero when the query
  // reports zero sectors or bytes.
  std::uint64_t cluster = std::max<std::uint64_t>(std::uint64_t{sectorsPerCluster} * bytesPerSector, 1);
  std::uint64_t free = cluster * freeClusters;
  std::uint64_t need = fileSize;
  if (kind == CollectionKind::DiskPlayer) {
    // Rounds the list file up to whole clusters: with 4096-byte clusters, a 5000-byte list counts
    // as 8192.
    std::uint64_t listFile = (target.listFileBytesWithOneMore() + cluster - 1) / cluster * cluster;
    need += kDiskPlayerReserve + listFile;
  }
  // A file that would exactly fill the free space is refused.
  return need < free ? FreeSpaceVerdict::Passes : FreeSpaceVerdict::NoRoom;
}

SongRecord* FindTransferDuplicate(const MusicCollection& target, const SongRecord& record) {
  return target.findDuplicate(record, target.kind() == CollectionKind::PcLibrary);
}

bool FindNameTaken(const MusicCollection& target, const SongRecord& record, SongRecord*& song) {
  song = nullptr;
  if (target.kind() != CollectionKind::FlashPlayer) return false;
  std::string name = fileNamePartOf(record);
  // A song of the collection with that name is reported first; otherwise any file of that name in
  // the music folder counts, and song stays nullptr.
  if ((song = target.findByFileName(name))) return true;
  return win::GetFileAttributesA((target.musicFolder() + name).c_str()) != win::INVALID_FILE_ATTRIBUTES;
}

}  // namespace virelo
