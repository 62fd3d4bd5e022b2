/*
 * Checks the two ways a region is built from a skin image: pure red pixels of a picture, and black
 * pixels of a one-bit window mask, fall outside the region while every other pixel falls inside.
 */
#include "platform/ui/skin_mask.h"

#include <gtest/gtest.h>

#include "platform/ui/tests/ui_test_main.h"

namespace {

TEST(SkinMask, PureRedIsTransparentAndNothingElse) {
  // Makes sure the process's single toolkit application exists before images and regions are used.
  uitest::Application();
  QImage picture(4, 2, QImage::Format_RGB32);
  picture.fill(qRgb(255, 0, 0));
  picture.setPixel(1, 0, qRgb(254, 0, 0));  // nearly red stays
  picture.setPixel(2, 1, qRgb(0, 0, 0));
  QRegion region = ui::RegionFromMask(ui::MaskFromPureRed(picture));
  EXPECT_TRUE(region.contains(QPoint(1, 0)));
  EXPECT_TRUE(region.contains(QPoint(2, 1)));
  // (0,0) and (3,1) keep the exact fill colour, so they are the pixels left out; 254 red is not
  // pure red and stays in.
  EXPECT_FALSE(region.contains(QPoint(0, 0)));
  EXPECT_FALSE(region.contains(QPoint(3, 1)));
}

TEST(SkinMask, SetPixelsOfAWindowMaskAreCutOut) {
  uitest::Application();
  QImage mask(3, 2, QImage::Format_RGB32);
  mask.fill(qRgb(255, 255, 255));
  mask.setPixel(0, 0, qRgb(0, 0, 0));
  mask.setPixel(2, 1, qRgb(0, 0, 0));
  // The mask is reduced to one bit per pixel before the cut; the loop then expects only the two
  // black pixels, (0,0) and (2,1), outside the region.
  QRegion region = ui::RegionCuttingSetPixels(mask.convertToFormat(QImage::Format_Mono));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(region.contains(QPoint(x, y)), mask.pixel(x, y) != qRgb(0, 0, 0)) << x << "," << y;
}

}  // namespace
