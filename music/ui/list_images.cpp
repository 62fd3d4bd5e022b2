/*
 * Builds the small skin pictures once, on first use, in function-local statics, each with red
 * removed by WithoutRed. The tree's twelve frames are cut at 16 pixels from one bitmap. The song
 * list and summary list each get three separate icons.
 */
#include "music/ui/list_images.h"

#include <algorithm>
#include <array>

#include "music/ui/skin_pictures.h"

namespace virelo {
namespace {

constexpr int kImageSize = 16;
constexpr int kTreeImages = 12;
constexpr int kNoDropCursor = 231;

using ThreeIcons = std::array<QIcon, 3>;

ThreeIcons loadIcons(int a, int b, int c) {
  return {QIcon(WithoutRed(SkinIcon(a))), QIcon(WithoutRed(SkinIcon(b))), QIcon(WithoutRed(SkinIcon(c)))};
}

// The index is clamped to 0–2: -1 gives image 0, and 5 gives image 2.
const QIcon& pick(const ThreeIcons& icons, int index) { return icons[static_cast<std::size_t>(std::clamp(index, 0, 2))]; }

}  // namespace

const QIcon& TreeImageIcon(TreeImage image) {
  static const std::array<QIcon, kTreeImages> icons = [] {
    std::array<QIcon, kTreeImages> made;
    QImage strip = SkinBitmap(197);
    for (int i = 0; i < kTreeImages; ++i)
      made[static_cast<std::size_t>(i)] = QIcon(WithoutRed(SkinFrame(strip, i, kImageSize)));
    return made;
  }();
  return icons[static_cast<std::size_t>(image)];
}

const QIcon& SongImage(int index) {
  static const ThreeIcons icons = loadIcons(224, 225, 234);
  return pick(icons, index);
}

const QIcon& SummaryImage(int index) {
  static const ThreeIcons icons = loadIcons(241, 242, 243);
  return pick(icons, index);
}

QCursor NoDropCursor() { return SkinCursor(kNoDropCursor); }

}  // namespace virelo
