// The skin's pictures by resource number, as the program carries them
// (resources/skin, compiled into the program): bitmaps, icons and cursors.
// Pure red is transparent; a strip holds frames of equal width.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPixmap>

namespace virelo {

// Bitmap NNN of the skin; a null image when the program has none.
QImage SkinBitmap(int number);
QImage SkinIcon(int number);
// Frame `index` (0-based) of a strip of frames `frameWidth` wide; frame 0
// when the strip is shorter.
QImage SkinFrame(const QImage& strip, int index, int frameWidth);
// A picture with its pure red left out (transparent).
QPixmap WithoutRed(const QImage& picture);
// Cursor NNN with its hot spot.
QCursor SkinCursor(int number);

inline constexpr int kHandCursor = 188;

}  // namespace virelo
