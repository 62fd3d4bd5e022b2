// What the player commands share: the save and refresh that end each one,
// and the test whether a song's file is still there.
#pragma once

#include "music/core/file_utils.h"
#include "music/core/music_collection_text.h"
#include "music/core/player_commands.h"

namespace virelo::player_commands {

inline constexpr char kMessageCaption[] = "Virelo";

// Saves the collection the command changed, then refreshes the views.
inline void SaveAndRefresh(PlayerCommandContext& ctx, MusicCollection& changed, PlayerCommandResult& result) {
  if (!changed.save()) result.saved = false;
  if (ctx.views) ctx.views->refreshViews();
}

// A file counts as existing when it is present and not empty.
inline bool FileExists(FileSizeLookup& sizes, const SongRecord& song) { return sizes.sizeOf(pathOf(song)) > 0; }

}  // namespace virelo::player_commands
