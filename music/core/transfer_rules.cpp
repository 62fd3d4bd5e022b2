#include "music/core/transfer_rules.h"

#include "platform/win/volumes.h"

namespace virelo {

FreeSpaceVerdict CheckFreeSpace(const MusicCollection& target, std::uint64_t fileSize) {
  CollectionKind kind = target.kind();
  if (kind != CollectionKind::DiskPlayer && kind != CollectionKind::FlashPlayer) return FreeSpaceVerdict::Passes;
  const char root[4] = {target.driveLetter(), ':', '\\', '\0'};
  win::DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (!win::GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
    return FreeSpaceVerdict::QueryFailed;
  std::uint64_t free = static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector * freeClusters;
  std::uint64_t need = kind == CollectionKind::DiskPlayer ? fileSize + kDiskPlayerReserve : fileSize;
  return need < free ? FreeSpaceVerdict::Passes : FreeSpaceVerdict::NoRoom;
}

SongRecord* FindTransferDuplicate(const MusicCollection& target, const SongRecord& record) {
  return target.findDuplicate(record, target.kind() == CollectionKind::PcLibrary);
}

}  // namespace virelo
