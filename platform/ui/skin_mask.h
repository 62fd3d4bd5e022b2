// Masks and window shapes from the skin's pictures: pure red (255, 0, 0)
// is transparent.
#pragma once

#include <QBitmap>
#include <QImage>
#include <QRegion>

namespace ui {

// Opaque (1) wherever the picture is not pure red.
QBitmap MaskFromPureRed(const QImage& picture);
// The region of the mask's opaque pixels.
QRegion RegionFromMask(const QBitmap& mask);
// A monochrome window mask in which every set (black) pixel is cut out of
// the window: the region of the remaining pixels.
QRegion RegionCuttingSetPixels(const QImage& monochromeMask);

}  // namespace ui
