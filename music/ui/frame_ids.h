// The numbers of the music manager's windows: titles, timers, private
// messages, control ids and the frame's commands.
#pragma once

#include "platform/win/window_messages.h"

namespace virelo {

inline constexpr char kFrameTitle[] = "Virelo";  // until the first view is shown
inline constexpr char kLibraryWindowTitle[] = "Virelo List";
inline constexpr char kMiniPlayerTitle[] = "Virelo Player";
inline constexpr char kFrameWindowClass[] = "Virelo";
inline constexpr char kAgentWindowClass[] = "Virelo Agent";

enum WindowMode : int { kLibraryWindowMode = 0, kMiniPlayerMode = 1 };

inline constexpr int kMiniPlayerWidth = 315;
inline constexpr int kMiniPlayerHeight = 64;
inline constexpr int kLibraryMinWidth = 400;
inline constexpr int kLibraryMinHeight = 260;
inline constexpr int kCaptionBarHeight = 23;
inline constexpr int kCornerEllipse = 10;
inline constexpr int kMiniPlayerMask = 189;  // the skin's bitmap that shapes the mini player

// Timers of the frame (the song display's 1975 is the playback controller's).
inline constexpr win::UINT kDetectionTimer = 1978;    // one-shot
inline constexpr win::UINT kDetectionAtStartMs = 800;
inline constexpr win::UINT kDetectionAfterArrivalMs = 800;
inline constexpr win::UINT kDetectionAfterRefreshMs = 500;

// Private messages of the frame (0x40C is in transfer_messages.h, the
// playback engine's 0x94F in playback_frame.h).
inline constexpr win::UINT kCdLookupEndMessage = 0x950;
inline constexpr win::LPARAM kCdLookupEndTag = 8;
inline constexpr win::WPARAM kCdLookupSucceeded = 2004;
// WM_COMMAND 2004 with lParam 4 from outside: the current song counts as finished.
inline constexpr win::WPARAM kEndOfSongCommand = 2004;
inline constexpr win::LPARAM kEndOfSongTag = 4;

// Controls of the library window.
inline constexpr int kSongListId = 1105;
inline constexpr int kLibraryTreeId = 1106;
inline constexpr int kLogoButtonId = 1113;
inline constexpr int kMenuBarId = 1114;
inline constexpr int kSizeGripId = 1115;
inline constexpr int kLibraryVolumeId = 1116;
inline constexpr int kLibrarySongDisplayId = 1117;
inline constexpr int kSummaryListId = 1118;
inline constexpr int kStatusLineId = 1147;
// Controls of the mini player.
inline constexpr int kMiniPlayId = 1000;
inline constexpr int kMiniExitId = 1001;
inline constexpr int kMiniSwitchId = 1002;
inline constexpr int kMiniMinimiseId = 1003;
inline constexpr int kMiniPreviousId = 1004;
inline constexpr int kMiniNextId = 1005;
inline constexpr int kMiniSongDisplayId = 1122;
inline constexpr int kMiniVolumeId = 1123;

// Commands of the frame, the views and the application; buttons share them.
inline constexpr int kExitCommand = 1100;
inline constexpr int kSwitchToMiniCommand = 1101;  // caption button "S"
inline constexpr int kMinimiseCommand = 1102;
inline constexpr int kMaximiseCommand = 1103;
inline constexpr int kRestoreTooltipText = 1104;    // the maximise button's tooltip while not maximised
inline constexpr int kPlayPauseCommand = 1107;
inline constexpr int kAddCommand = 1108;
inline constexpr int kShuffleCommand = 1109;
inline constexpr int kRepeatCommand = 1110;
inline constexpr int kPreviousCommand = 1111;
inline constexpr int kNextCommand = 1112;
inline constexpr int kHelpCommand = 32811;
inline constexpr int kVolumeUpCommand = 32812;
inline constexpr int kVolumeDownCommand = 32813;
inline constexpr int kSwitchModeCommand = 32814;
inline constexpr int kRefreshCommand = 32815;
inline constexpr int kSettingsCommand = 32816;
inline constexpr int kPlayerInformationCommand = 32818;
inline constexpr int kRunAgentCommand = 32820;
inline constexpr int kUpdateCommand = 32824;
inline constexpr int kAboutCommand = 57664;

// The ranges the frame hands to the library tree and to the song list.
inline constexpr int kFirstTreeCommand = 32770;
inline constexpr int kLastTreeCommand = 32798;
inline constexpr int kFirstSongListCommand = 32799;
inline constexpr int kLastSongListCommand = 32810;

// Tree commands that Add (1108) sends by the selected node.
inline constexpr int kAddPcFilesCommand = 32770;
inline constexpr int kNewPcListCommand = 32776;
inline constexpr int kAddToPcListCommand = 32779;
inline constexpr int kAddPlayerFilesCommand = 32786;
inline constexpr int kNewPlayerListCommand = 32788;
inline constexpr int kAddToPlayerListCommand = 32790;

// Texts of the frame.
inline constexpr int kPlayerBranchStatusText = 61226;
inline constexpr int kGroupStatusText = 61227;

}  // namespace virelo
