#include "platform/ui/skin_mask.h"

namespace ui {

QBitmap MaskFromPureRed(const QImage& picture) {
  QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  return QBitmap::fromImage(rgb.createMaskFromColor(qRgb(255, 0, 0), Qt::MaskInColor));
}

QRegion RegionFromMask(const QBitmap& mask) { return QRegion(mask); }

QRegion RegionCuttingSetPixels(const QImage& monochromeMask) {
  QImage rgb = monochromeMask.convertToFormat(QImage::Format_RGB32);
  // Set pixels are the dark ones; what stays is every light pixel.
  QImage kept = rgb.createMaskFromColor(qRgb(0, 0, 0), Qt::MaskInColor);
  return QRegion(QBitmap::fromImage(kept));
}

}  // namespace ui
