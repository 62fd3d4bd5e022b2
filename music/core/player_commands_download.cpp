// The commands that copy PC songs onto the player: 32775, 32778, 32783,
// 32785, 32809 and the two drops.
#include "music/core/player_commands.h"
#include "music/core/player_commands_support.h"
#include "music/core/transfer_rules.h"
#include "platform/win/codepage.h"

namespace virelo {
namespace {

using player_commands::FileExists;
using player_commands::SaveAndRefresh;

template <typename Songs>
TransferBatch existingSongs(const Songs& songs) {
  FileSizeLookup sizes(win::GetACP());
  TransferBatch batch;
  for (const SongRecord* song : songs)
    if (FileExists(sizes, *song)) batch.addSong(*song);
  return batch;
}

// The player list of a PC list's name, made when missing (a flash player
// has no lists: its songs go in without one).
SongGroup* playerListNamed(MusicCollection& player, std::string_view name) {
  std::string text(name);
  if (SongGroup* list = player.findList(text)) return list;
  return player.isValidListName(text) ? player.addList(text) : nullptr;
}

void download(PlayerCommandContext& ctx, const TransferBatch& batch, SongGroup* list, PlayerCommandResult& result) {
  TransferOutcome outcome = RunCopyTransfer(batch, ctx.player, list, ctx.transfer);
  result.ran = true;
  ++result.runs;
  result.transfer.added += outcome.added;
  result.transfer.skipped += outcome.skipped;
  result.transfer.end = outcome.end;
}

PlayerCommandResult downloadAndSave(PlayerCommandContext& ctx, const TransferBatch& batch, SongGroup* list) {
  PlayerCommandResult result;
  download(ctx, batch, list, result);
  SaveAndRefresh(ctx, ctx.player, result);
  return result;
}

}  // namespace

PlayerCommandResult DownloadAllMusicToPlayer(PlayerCommandContext& ctx) {
  if (!ctx.playerPresent) return {};
  return downloadAndSave(ctx, existingSongs(ctx.pcLibrary.allSongs().members()), nullptr);
}

// One run per PC list. A run that was cancelled or stopped for want of
// room or a failed copy ends the command: the lists after it would only
// meet the same end.
PlayerCommandResult DownloadAllListsToPlayer(PlayerCommandContext& ctx) {
  PlayerCommandResult result;
  if (!ctx.playerPresent) return result;
  for (const auto& pcList : ctx.pcLibrary.userLists()) {
    TransferBatch batch = existingSongs(pcList->members());
    download(ctx, batch, playerListNamed(ctx.player, pcList->name()), result);
    if (result.transfer.end != TransferEnd::Finished) break;
  }
  result.ran = true;
  SaveAndRefresh(ctx, ctx.player, result);
  return result;
}

PlayerCommandResult DownloadListToPlayer(PlayerCommandContext& ctx, const SongGroup& pcList) {
  if (!ctx.playerPresent) return {};
  TransferBatch batch = existingSongs(pcList.members());
  return downloadAndSave(ctx, batch, playerListNamed(ctx.player, pcList.name()));
}

PlayerCommandResult DownloadNodeMusicToPlayer(PlayerCommandContext& ctx, const SongGroup& pcNode) {
  if (!ctx.playerPresent) return {};
  TransferBatch batch = existingSongs(pcNode.members());
  std::erase_if(batch.songs, [&](const SongRecord& song) { return FindTransferDuplicate(ctx.player, song); });
  return downloadAndSave(ctx, batch, nullptr);
}

PlayerCommandResult DownloadSelectedToPlayer(PlayerCommandContext& ctx, const std::vector<const SongRecord*>& songs) {
  if (!ctx.playerPresent) return {};
  return downloadAndSave(ctx, existingSongs(songs), nullptr);
}

PlayerCommandResult DropSongsOnPlayerList(PlayerCommandContext& ctx, const std::vector<const SongRecord*>& songs,
                                          SongGroup& playerList) {
  if (!ctx.playerPresent) return {};
  TransferBatch batch;
  for (const SongRecord* song : songs) batch.addSong(*song);
  return downloadAndSave(ctx, batch, &playerList);
}

}  // namespace virelo
