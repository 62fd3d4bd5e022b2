// 32798 and 32810: the player's recordings copied to a PC folder.
#include "music/core/player_commands.h"
#include "music/core/player_commands_support.h"

namespace virelo {

PlayerCommandResult UploadRecordingsTo(PlayerCommandContext& ctx, const std::vector<const SongRecord*>& songs,
                                       const std::string& folder) {
  PlayerCommandResult result;
  // An empty folder counts as no choice, and ran stays false.
  if (!ctx.playerPresent || folder.empty()) return result;
  TransferBatch batch;
  for (const SongRecord* song : songs) batch.addSong(*song);
  result.transfer = RunUploadTransfer(batch, folder, ctx.transfer);
  result.ran = true;
  result.runs = 1;
  // Only the PC folder receives files, so no collection is saved; the views are still refreshed.
  if (ctx.views) ctx.views->refreshViews();
  return result;
}

PlayerCommandResult UploadSelectedRecordings(PlayerCommandContext& ctx, const std::vector<const SongRecord*>& songs) {
  // Presence is tested before the folder browser opens, so no dialog appears without a player.
  if (!ctx.playerPresent) return {};
  std::optional<std::string> folder = browseForFolder(ctx.transfer.services.text(61231));
  if (!folder) return {};
  return UploadRecordingsTo(ctx, songs, *folder);
}

PlayerCommandResult UploadAllRecordings(PlayerCommandContext& ctx) {
  // There is no presence test here. UploadSelectedRecordings makes it after the members are copied
  // as const pointers.
  const std::vector<SongRecord*>& all = ctx.player.recordings().members();
  return UploadSelectedRecordings(ctx, std::vector<const SongRecord*>(all.begin(), all.end()));
}

}  // namespace virelo
