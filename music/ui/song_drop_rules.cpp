/*
 * Decides what dropping dragged songs onto a library tree group does. The decision rests on each
 * group's kind and whether its owning collection is a disk or flash player, an audio CD, or
 * neither (the PC). SongDragAllowedFrom is checked again inside SongDropOnto, so a refused source
 * refuses every target.
 */
#include "music/ui/song_drop_rules.h"

namespace virelo {
namespace {

bool isPlayer(CollectionKind kind) { return kind == CollectionKind::DiskPlayer || kind == CollectionKind::FlashPlayer; }

}  // namespace

bool SongDragAllowedFrom(const SongGroup& source) {
  return source.kind() != GroupKind::Recordings && source.ownerKind() != CollectionKind::AudioCd;
}

SongDrop SongDropOnto(const SongGroup& source, const SongGroup* target) {
  // A null target, a drop onto the source group itself, or a source that may not be dragged are
  // all refused before the kinds are looked at.
  if (!target || target == &source || !SongDragAllowedFrom(source)) return SongDrop::Refused;
  if (target->ownerKind() == CollectionKind::AudioCd) return SongDrop::Refused;
  bool fromPlayer = isPlayer(source.ownerKind());
  bool toPlayer = isPlayer(target->ownerKind());
  switch (target->kind()) {
    case GroupKind::AllSongs:
      // Another collection's, and songs go only from the PC to the player.
      return !fromPlayer && toPlayer ? SongDrop::DownloadToPlayer : SongDrop::Refused;
    case GroupKind::UserList:
      if (fromPlayer) return toPlayer ? SongDrop::JoinList : SongDrop::Refused;
      // From the PC, a player list receives copies of the songs, while a PC list only gains
      // membership.
      return toPlayer ? SongDrop::CopyToPlayerList : SongDrop::JoinList;
    // Any other group kind refuses the drop.
    default: return SongDrop::Refused;
  }
}

}  // namespace virelo
