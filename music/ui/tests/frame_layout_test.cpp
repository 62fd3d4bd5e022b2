/*
 * Checks control rectangles of the library window at 640x480 and 1024x700, and the fixed mini
 * player layout. The pairs of cases show which controls keep their place, which follow the right
 * or bottom edge, and which stretch.
 */
#include "music/ui/frame_layout.h"

#include <gtest/gtest.h>

#include "music/ui/frame_ids.h"

namespace {

using namespace virelo;

// The window buttons sit 20 pixels apart from the right edge, and the bottom row sits 30 pixels
// above the bottom. The song display is width minus 256 wide (384, 768) and the status line width
// minus 238 (402, 786).
TEST(FrameLayout, LibraryWindowAtTwoSizes) {
  struct Case {
    QSize size;
    int id;
    QRect rect;
  } cases[] = {
      {{640, 480}, kExitCommand, {620, 1, 18, 18}},
      {{640, 480}, kMaximiseCommand, {600, 1, 18, 18}},
      {{640, 480}, kSwitchToMiniCommand, {580, 1, 18, 18}},
      {{640, 480}, kMinimiseCommand, {560, 1, 18, 18}},
      {{640, 480}, kPreviousCommand, {18, 52, 31, 31}},
      {{640, 480}, kPlayPauseCommand, {53, 48, 39, 39}},
      {{640, 480}, kNextCommand, {96, 52, 31, 31}},
      {{640, 480}, kLibrarySongDisplayId, {156, 38, 384, kSongDisplayHeight}},
      {{640, 480}, kLibraryVolumeId, {570, 38, 50, 47}},
      {{640, 480}, kAddCommand, {18, 450, 33, 25}},
      {{640, 480}, kShuffleCommand, {58, 450, 33, 25}},
      {{640, 480}, kRepeatCommand, {98, 450, 33, 25}},
      {{640, 480}, kStatusLineId, {138, 455, 402, kStatusLineHeight}},
      {{640, 480}, kLogoButtonId, {550, 454, 54, 16}},
      {{640, 480}, kSizeGripId, {624, 464, 16, 16}},
      // content 10..630 x 95..445: tree (620 - 8) * 300 / 1000 = 183 wide
      {{640, 480}, kLibraryTreeId, {10, 95, 183, 350}},
      {{640, 480}, kSongListId, {201, 95, 429, 350}},
      {{640, 480}, kSummaryListId, {201, 95, 429, 350}},
      {{1024, 700}, kExitCommand, {1004, 1, 18, 18}},
      {{1024, 700}, kLibrarySongDisplayId, {156, 38, 768, kSongDisplayHeight}},
      {{1024, 700}, kLibraryVolumeId, {954, 38, 50, 47}},
      {{1024, 700}, kAddCommand, {18, 670, 33, 25}},
      {{1024, 700}, kStatusLineId, {138, 675, 786, kStatusLineHeight}},
      {{1024, 700}, kLogoButtonId, {934, 674, 54, 16}},
      {{1024, 700}, kSizeGripId, {1008, 684, 16, 16}},
      // content 10..1014 x 95..665: tree (1004 - 8) * 300 / 1000 = 298 wide
      {{1024, 700}, kLibraryTreeId, {10, 95, 298, 570}},
      {{1024, 700}, kSongListId, {316, 95, 698, 570}},
  };
  // The list starts 8 pixels after the tree (10 + 183 + 8 = 201) and reaches the content's right
  // edge at 630.
  for (const Case& c : cases) {
    // A fresh layout per case; at() throws for a control the layout lacks.
    ControlLayout layout = LayoutLibraryWindow(c.size);
    EXPECT_EQ(layout.at(c.id), c.rect) << c.size.width() << "x" << c.size.height() << " control " << c.id;
  }
}

// The mini player's layout is fixed, so it is taken by reference with no size given.
TEST(FrameLayout, MiniPlayer) {
  const ControlLayout& layout = MiniPlayerLayout();
  EXPECT_EQ(layout.at(kMiniExitId), QRect(5, 5, 15, 15));
  EXPECT_EQ(layout.at(kMiniSwitchId), QRect(5, 22, 15, 15));
  EXPECT_EQ(layout.at(kMiniMinimiseId), QRect(5, 39, 15, 15));
  EXPECT_EQ(layout.at(kMiniPlayId), QRect(53, 21, 35, 35));
  EXPECT_EQ(layout.at(kMiniPreviousId), QRect(27, 26, 25, 25));
  EXPECT_EQ(layout.at(kMiniNextId), QRect(89, 26, 25, 25));
  // The song display is checked by corner and width only; its height stays open.
  EXPECT_EQ(layout.at(kMiniSongDisplayId).topLeft(), QPoint(122, 8));
  EXPECT_EQ(layout.at(kMiniSongDisplayId).width(), 171);
  EXPECT_EQ(layout.at(kMiniVolumeId), QRect(292, 5, 16, 40));
}

}  // namespace
