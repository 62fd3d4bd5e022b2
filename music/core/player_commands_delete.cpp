// Deleting on the player, without a progress dialog: 32787, 32794, 32804
// and 32795.
#include <unordered_set>

#include "music/core/player_commands.h"
#include "music/core/player_commands_support.h"
#include "music/core/text_argument.h"
#include "music/core/transfer_rules.h"
#include "platform/win/interaction.h"

namespace virelo {
namespace {

using player_commands::kMessageCaption;
using player_commands::SaveAndRefresh;

bool confirmed(const std::string& question, win::UINT icon) {
  return win::MessageBoxA(nullptr, question.c_str(), kMessageCaption, win::MB_YESNO | icon) == win::IDYES;
}

// Removes songs of the player with their files. The songs are taken from a
// copy of the member list, since each removal changes the groups; a song
// that an earlier removal already took (it stood twice) is passed over.
void removeFromPlayer(MusicCollection& player, const std::vector<const SongRecord*>& songs) {
  std::unordered_set<const SongRecord*> gone;
  for (const SongRecord* song : songs)
    if (gone.insert(song).second) player.removeSong(song);
}

}  // namespace

PlayerCommandResult ClearAllMusicAndLists(PlayerCommandContext& ctx) {
  PlayerCommandResult result;
  if (!ctx.playerPresent || !confirmed(ctx.transfer.services.text(61239), win::MB_ICONQUESTION)) return result;
  result.ran = true;
  ctx.player.removeAllSongs();
  if (!ctx.player.save()) result.saved = false;
  if (ctx.player.kind() == CollectionKind::DiskPlayer) deleteFilesIn(ctx.player.musicFolder());
  if (ctx.views) ctx.views->refreshViews();
  return result;
}

PlayerCommandResult DeleteNodeMusic(PlayerCommandContext& ctx, const SongGroup& node, const std::string& caption) {
  PlayerCommandResult result;
  if (!ctx.playerPresent ||
      !confirmed(FillTextArgument(ctx.transfer.services.text(61206), caption), win::MB_ICONWARNING))
    return result;
  result.ran = true;
  std::vector<const SongRecord*> songs(node.members().begin(), node.members().end());
  removeFromPlayer(ctx.player, songs);
  SaveAndRefresh(ctx, ctx.player, result);
  return result;
}

PlayerCommandResult DeleteSelectedMusic(PlayerCommandContext& ctx, SongGroup& group,
                                        const std::vector<const SongRecord*>& songs) {
  PlayerCommandResult result;
  if (!ctx.playerPresent || !confirmed(ctx.transfer.services.text(61207), win::MB_ICONWARNING)) return result;
  result.ran = true;
  if (group.kind() == GroupKind::UserList) {
    for (const SongRecord* song : songs) group.remove(song);
  } else {
    removeFromPlayer(ctx.player, songs);
  }
  SaveAndRefresh(ctx, ctx.player, result);
  return result;
}

PlayerCommandResult ClearRecordings(PlayerCommandContext& ctx) {
  PlayerCommandResult result;
  if (!ctx.playerPresent) return result;
  result.ran = true;
  ctx.player.removeAllRecordings();
  if (ctx.views) ctx.views->refreshViews();
  return result;
}

}  // namespace virelo
