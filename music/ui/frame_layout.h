// Where the controls of the two views go. The library window's positions
// follow its size; the mini player's are fixed.
#pragma once

#include <QRect>
#include <QSize>
#include <map>

namespace virelo {

// Control id -> its rectangle in the view. Caption buttons have the ids of
// their commands (X 1100, [] 1103, S 1101, - 1102).
using ControlLayout = std::map<int, QRect>;

// The library window at its current size: caption buttons in the 23-pixel
// caption bar, everything else from the rectangle below it.
ControlLayout LayoutLibraryWindow(QSize view);
// The mini player's controls in its 315 x 64 strip.
const ControlLayout& MiniPlayerLayout();

// Heights the layout does not take from the pictures.
inline constexpr int kSongDisplayHeight = 48;  // as its caps
inline constexpr int kStatusLineHeight = 16;

}  // namespace virelo
