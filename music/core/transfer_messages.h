// The numbers that cross between a transfer worker, its progress dialog and
// the main frame: the dialog's template and controls, and the messages.
#pragma once

#include "platform/win/types.h"

namespace virelo {

// Progress dialog 226 ("Files add...") and its controls.
inline constexpr int kTransferDialogId = 226;
inline constexpr int kTransferAnimationId = 1130;  // plays AVI resource 227
inline constexpr int kTransferAnimationResource = 227;
inline constexpr int kTransferLabelId = 1127;
inline constexpr int kTransferFileNameId = 1128;
inline constexpr int kTransferProgressBarId = 1125;
inline constexpr int kTransferCancelId = 2;

// PBM_STEPIT, sent to progress bar 1125 after each file.
inline constexpr win::UINT kProgressStepItMessage = 0x405;
// Sent to the main frame: wParam a file path, lParam the SongRecord to fill
// with the record builder on the user-interface thread; non-zero on success.
inline constexpr win::UINT kBuildSongRecordMessage = 0x40C;

// Texts of the dialog and of the workers' message boxes.
inline constexpr int kTransferCaptionText = 61258;
inline constexpr int kNoRoomText = 61236;
inline constexpr int kCopyFailedText = 61237;
inline constexpr int kReplaceDuplicateText = 61238;  // one text placeholder: the file name

}  // namespace virelo
