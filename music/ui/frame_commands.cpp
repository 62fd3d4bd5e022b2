/*
 * Holds the lookup rules the frame uses around dispatch: which control a command id goes to,
 * whether a frame-level id is enabled for a state snapshot, which tree command Add maps to, and
 * the key table.
 */
#include "music/ui/frame_commands.h"

#include "music/ui/frame_ids.h"

namespace virelo {

CommandRoute RouteOfCommand(int id) {
  // Both ranges are inclusive, so 32798 goes to the tree, 32799 to the song list, and 32811 falls
  // through to the frame.
  if (id >= kFirstTreeCommand && id <= kLastTreeCommand) return CommandRoute::LibraryTree;
  if (id >= kFirstSongListCommand && id <= kLastSongListCommand) return CommandRoute::SongList;
  return CommandRoute::Frame;
}

bool FrameCommandEnabled(int id, const FrameCommandState& state) {
  switch (id) {
    case kPlayPauseCommand:
    // Mini player button ids share the rule of the command they stand for.
    case kMiniPlayId: return state.playButtonEnabled;
    case kPreviousCommand:
    case kNextCommand:
    case kMiniPreviousId:
    case kMiniNextId: return state.navEnabled;
    case kRunAgentCommand: return !state.agentWindowExists;
    case kUpdateCommand: return state.internetConnected;
    // Any other id counts as enabled.
    default: return true;
  }
}

int AddCommandForNode(NodeRole role) {
  switch (role) {
    case NodeRole::PcRoot:
    case NodeRole::PcAllSongs: return kAddPcFilesCommand;
    case NodeRole::PlayerRoot:
    case NodeRole::PlayerAllSongs: return kAddPlayerFilesCommand;
    case NodeRole::PcListsBranch: return kNewPcListCommand;
    case NodeRole::PlayerListsBranch: return kNewPlayerListCommand;
    case NodeRole::PcUserList: return kAddToPcListCommand;
    case NodeRole::PlayerUserList: return kAddToPlayerListCommand;
    default: return 0;
  }
}

const std::array<Accelerator, 10>& FrameAccelerators() {
  // The table is built once, on the first call, and lives for the whole program, so callers may
  // keep the reference.
  static const std::array<Accelerator, 10> table{{
      {Qt::CTRL | Qt::Key_A, kAddCommand},
      {Qt::CTRL | Qt::Key_P, kPlayPauseCommand},
      {Qt::CTRL | Qt::Key_S, kSettingsCommand},
      {Qt::CTRL | Qt::Key_T, kAboutCommand},
      {Qt::CTRL | Qt::Key_Down, kVolumeDownCommand},
      {QKeyCombination(Qt::Key_F1), kHelpCommand},
      {Qt::CTRL | Qt::Key_Left, kPreviousCommand},
      {Qt::CTRL | Qt::Key_Right, kNextCommand},
      {Qt::CTRL | Qt::Key_Up, kVolumeUpCommand},
      {Qt::CTRL | Qt::Key_Z, kSwitchModeCommand},
  }};
  return table;
}

}  // namespace virelo
