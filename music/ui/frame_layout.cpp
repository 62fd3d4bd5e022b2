/*
 * Maps each control id of the two views to its rectangle. The library window's layout is rebuilt
 * from the view size on every call, measured from the view's edges and the caption bar. The mini
 * player's layout is fixed and built once.
 */
#include "music/ui/frame_layout.h"

#include "music/ui/frame_ids.h"

namespace virelo {

ControlLayout LayoutLibraryWindow(QSize view) {
  const int left = 0, top = kCaptionBarHeight, right = view.width(), bottom = view.height();
  ControlLayout c;
  // Caption buttons step 20 pixels left from the right edge, each 18 pixels square.
  c[kExitCommand] = QRect(right - 20, 1, 18, 18);
  c[kMaximiseCommand] = QRect(right - 40, 1, 18, 18);
  c[kSwitchToMiniCommand] = QRect(right - 60, 1, 18, 18);
  c[kMinimiseCommand] = QRect(right - 80, 1, 18, 18);
  c[kPreviousCommand] = QRect(left + 18, top + 29, 31, 31);
  c[kPlayPauseCommand] = QRect(left + 53, top + 25, 39, 39);
  c[kNextCommand] = QRect(left + 96, top + 29, 31, 31);
  // Starts 156 pixels in and ends 100 pixels short of the right edge, so its width follows the
  // view.
  c[kLibrarySongDisplayId] = QRect(left + 156, top + 15, right - left - 256, kSongDisplayHeight);
  c[kLibraryVolumeId] = QRect(right - 70, top + 15, 50, 47);
  c[kAddCommand] = QRect(left + 18, bottom - 30, 33, 25);
  c[kShuffleCommand] = QRect(left + 58, bottom - 30, 33, 25);
  c[kRepeatCommand] = QRect(left + 98, bottom - 30, 33, 25);
  c[kStatusLineId] = QRect(left + 138, bottom - 25, right - left - 238, kStatusLineHeight);
  c[kLogoButtonId] = QRect(right - 90, bottom - 26, 54, 16);
  c[kSizeGripId] = QRect(right - 16, bottom - 16, 16, 16);
  const int contentLeft = left + 10, contentRight = right - 10;
  const int contentTop = top + 72, contentBottom = bottom - 35;
  const int contentHeight = contentBottom - contentTop;
  // The tree gets 30% of the content width left after the 8-pixel gap. For a view 800 wide: (780 -
  // 8) * 300 / 1000 = 231, so the list starts at 10 + 231 + 8 = 249 and is 790 - 249 = 541 wide.
  const int treeWidth = (contentRight - contentLeft - 8) * 300 / 1000;
  c[kLibraryTreeId] = QRect(contentLeft, contentTop, treeWidth, contentHeight);
  const int listLeft = contentLeft + treeWidth + 8;
  c[kSongListId] = QRect(listLeft, contentTop, contentRight - listLeft, contentHeight);
  c[kSummaryListId] = c[kSongListId];
  return c;
}

const ControlLayout& MiniPlayerLayout() {
  // Built on the first call; every caller gets a reference to that same map.
  static const ControlLayout layout{
      {kMiniExitId, QRect(5, 5, 15, 15)},
      {kMiniSwitchId, QRect(5, 22, 15, 15)},
      {kMiniMinimiseId, QRect(5, 39, 15, 15)},
      {kMiniPlayId, QRect(53, 21, 35, 35)},
      {kMiniPreviousId, QRect(27, 26, 25, 25)},
      {kMiniNextId, QRect(89, 26, 25, 25)},
      {kMiniSongDisplayId, QRect(122, 8, 171, kSongDisplayHeight)},
      {kMiniVolumeId, QRect(292, 5, 16, 40)},
  };
  return layout;
}

}  // namespace virelo
