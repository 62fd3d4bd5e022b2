// The commands that add files chosen by the user: 32786 and 32790 onto the
// player, 32770, 32779 and 32773 into the PC library.
#include <atomic>

#include "music/core/player_commands.h"
#include "music/core/player_commands_support.h"
#include "music/core/walk_folder.h"
#include "platform/win/ansi_text.h"
#include "platform/win/interaction.h"

namespace virelo {
namespace {

using player_commands::SaveAndRefresh;

// The folder part of a path, with its backslash.
std::string folderOf(const std::string& path) { return std::string(win::FolderOf(path)); }

// The open-file dialog of the add commands. Its selection comes back as
// the folder and the names, each ended by a NUL, and a last NUL; a
// selection that overflows the buffer is refused, as the dialog refuses it.
std::vector<std::string> pickMusicFiles(PlayerCommandContext& ctx) {
  win::FilePickRequest request;
  request.initialFolder = ctx.lastAddFolder;
  request.filter = kAddFilesFilter;
  request.multiple = true;
  std::vector<std::string> paths = win::CurrentInteraction().pickFiles(request);
  if (paths.empty()) return {};
  std::size_t bytes = folderOf(paths.front()).size() + 2;
  for (const std::string& path : paths) bytes += path.size() - folderOf(path).size() + 1;
  if (bytes > kAddFilesSelectionBytes) return {};
  ctx.lastAddFolder = folderOf(paths.front());
  return paths;
}

PlayerCommandResult addPaths(PlayerCommandContext& ctx, MusicCollection& target, const std::vector<std::string>& paths,
                             SongGroup* list) {
  PlayerCommandResult result;
  TransferBatch batch;
  batch.paths = paths;
  result.transfer = RunAddFilesTransfer(batch, target, list, ctx.transfer);
  result.ran = true;
  result.runs = 1;
  SaveAndRefresh(ctx, target, result);
  return result;
}

}  // namespace

PlayerCommandResult AddPathsToPlayer(PlayerCommandContext& ctx, const std::vector<std::string>& paths,
                                     SongGroup* playerList) {
  if (!ctx.playerPresent || paths.empty()) return {};
  return addPaths(ctx, ctx.player, paths, playerList);
}

PlayerCommandResult AddPathsToLibrary(PlayerCommandContext& ctx, const std::vector<std::string>& paths,
                                      SongGroup* pcList) {
  if (paths.empty()) return {};
  return addPaths(ctx, ctx.pcLibrary, paths, pcList);
}

PlayerCommandResult AddMusicFilesToPlayer(PlayerCommandContext& ctx, SongGroup* playerList) {
  if (!ctx.playerPresent) return {};
  return AddPathsToPlayer(ctx, pickMusicFiles(ctx), playerList);
}

PlayerCommandResult AddMusicFilesToLibrary(PlayerCommandContext& ctx, SongGroup* pcList) {
  return AddPathsToLibrary(ctx, pickMusicFiles(ctx), pcList);
}

PlayerCommandResult SearchFolderAndAddMusic(PlayerCommandContext& ctx) {
  std::optional<std::string> folder = browseForFolder(ctx.transfer.services.text(61232));
  if (!folder) return {};
  static const std::vector<std::string> mp3{".mp3"};
  std::atomic<bool> cancel{false};
  return AddPathsToLibrary(ctx, WalkFolder(*folder, &mp3, cancel, nullptr).paths, nullptr);
}

}  // namespace virelo
