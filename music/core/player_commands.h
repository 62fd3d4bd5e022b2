// The commands of the library tree and song list that move music between
// the PC library and the player, and those that delete on the player. Each
// builds its batch on the user-interface thread, runs the transfer behind
// progress dialog 226, then saves the collection it changed and refreshes
// the views. The windows call these; so does kl570.
#pragma once

#include <string>
#include <vector>

#include "music/core/music_collection.h"
#include "music/core/transfer_workers.h"

namespace virelo {

// The library tree and the song list, refreshed after every command that
// changed what they show.
class LibraryViews {
 public:
  virtual ~LibraryViews() = default;
  virtual void refreshViews() = 0;
};

struct PlayerCommandContext {
  MusicCollection& pcLibrary;
  MusicCollection& player;
  // PlayerDevice.present: commands aimed at the player do nothing without it.
  bool playerPresent;
  TransferEnvironment& transfer;
  LibraryViews* views = nullptr;
  // The folder where the previous add finished; the next file dialog starts there.
  std::string lastAddFolder;
};

struct PlayerCommandResult {
  // false when the command did nothing: no player, nothing picked, the
  // user answered No.
  bool ran = false;
  TransferOutcome transfer;
  // Every list file the command saved was written.
  bool saved = true;
  // Runs of the transfer worker (32778 makes one per PC user list).
  int runs = 0;
};

// The filter and selection buffer of the add commands' file dialog.
inline constexpr char kAddFilesFilter[] = "Audio Files(*.mp3 *.wma)|*.mp3; *.wma;|All Files (*.*)|*.*||";
inline constexpr std::size_t kAddFilesSelectionBytes = 12000;

// 32775: every PC song whose file exists, to the player.
PlayerCommandResult DownloadAllMusicToPlayer(PlayerCommandContext& ctx);
// 32778: each PC user list in turn, to the player list of the same name
// (created when missing); the player's list file is written once at the end.
PlayerCommandResult DownloadAllListsToPlayer(PlayerCommandContext& ctx);
// 32783: one PC user list to the player list of the same name.
PlayerCommandResult DownloadListToPlayer(PlayerCommandContext& ctx, const SongGroup& pcList);
// 32785: the songs of a PC node that the player lacks.
PlayerCommandResult DownloadNodeMusicToPlayer(PlayerCommandContext& ctx, const SongGroup& pcNode);
// 32809, and a drag of PC songs onto the player's all-songs node.
PlayerCommandResult DownloadSelectedToPlayer(PlayerCommandContext& ctx, const std::vector<const SongRecord*>& songs);
// A drag of PC songs onto a player user list (no existence filter).
PlayerCommandResult DropSongsOnPlayerList(PlayerCommandContext& ctx, const std::vector<const SongRecord*>& songs,
                                          SongGroup& playerList);

// 32786 (no list) and 32790 (a player list): files from the file dialog.
PlayerCommandResult AddMusicFilesToPlayer(PlayerCommandContext& ctx, SongGroup* playerList);
// 32770 (no list) and 32779 (a PC list).
PlayerCommandResult AddMusicFilesToLibrary(PlayerCommandContext& ctx, SongGroup* pcList);
// What both do once the files are chosen.
PlayerCommandResult AddPathsToPlayer(PlayerCommandContext& ctx, const std::vector<std::string>& paths,
                                     SongGroup* playerList);
PlayerCommandResult AddPathsToLibrary(PlayerCommandContext& ctx, const std::vector<std::string>& paths,
                                      SongGroup* pcList);
// 32773: every .mp3 file under a folder chosen in the folder browser
// (titled text 61232), to the PC library.
PlayerCommandResult SearchFolderAndAddMusic(PlayerCommandContext& ctx);

// 32798: all recordings of the player, to a PC folder chosen in the folder
// browser (titled text 61231); 32810: the selected ones.
PlayerCommandResult UploadAllRecordings(PlayerCommandContext& ctx);
PlayerCommandResult UploadSelectedRecordings(PlayerCommandContext& ctx, const std::vector<const SongRecord*>& songs);
PlayerCommandResult UploadRecordingsTo(PlayerCommandContext& ctx, const std::vector<const SongRecord*>& songs,
                                       const std::string& folder);

// 32787: after question 61239, every song and list of the player goes,
// with the files (on a disk player every file of its music folder).
PlayerCommandResult ClearAllMusicAndLists(PlayerCommandContext& ctx);
// 32794: after question 61206 (the node's caption), the node's songs leave
// the player with their files.
PlayerCommandResult DeleteNodeMusic(PlayerCommandContext& ctx, const SongGroup& node, const std::string& caption);
// 32804: after question 61207, the selected songs leave a user list (only
// the membership) or, from any other group, the player with their files.
PlayerCommandResult DeleteSelectedMusic(PlayerCommandContext& ctx, SongGroup& group,
                                        const std::vector<const SongRecord*>& songs);
// 32795: every recording with its lyric file, without a question.
PlayerCommandResult ClearRecordings(PlayerCommandContext& ctx);

}  // namespace virelo
