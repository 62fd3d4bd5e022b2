/*
 * Loads skin pictures from resources under :/skin, by file names built from numbers, and caches
 * each image by name for the life of the process. A cursor is made once per number from its
 * picture, with pure red masked out and the hot spot read from the manifest. If the picture is
 * missing, a system pointing hand is used instead.
 */
#include "music/ui/skin_pictures.h"

#include <QBitmap>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "platform/ui/skin_mask.h"

namespace virelo {
namespace {

QImage picture(const QString& name) {
  static std::map<QString, QImage> loaded;
  auto it = loaded.find(name);
  // A missing file is cached too, as a null image, so later calls do not look for it again.
  if (it == loaded.end()) it = loaded.emplace(name, QImage(":/skin/" + name)).first;
  return it->second;
}

// The cursor's hot spot as the skin's manifest lists it.
QPoint hotSpotOf(int number) {
  QFile file(":/skin/manifest.json");
  // The hot spot is (0, 0) when the manifest cannot be opened or has no matching cursor entry.
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonArray pictures = QJsonDocument::fromJson(file.readAll()).object().value("pictures").toArray();
  for (const QJsonValue& entry : pictures) {
    QJsonObject p = entry.toObject();
    if (p.value("kind").toString() != "cursor" || p.value("number").toInt() != number) continue;
    QJsonArray spot = p.value("hotspot").toArray();
    return QPoint(spot.at(0).toInt(), spot.at(1).toInt());
  }
  return {};
}

}  // namespace

QImage SkinBitmap(int number) { return picture(QString("bitmap%1.png").arg(number)); }

QImage SkinIcon(int number) { return picture(QString("icon%1.png").arg(number)); }

QImage SkinFrame(const QImage& strip, int index, int frameWidth) {
  if (frameWidth <= 0 || strip.isNull()) return {};
  // With frames 16 wide in a strip 48 wide, index 2 ends at 48 and is kept, while index 3 would
  // end at 64 and falls back to frame 0.
  if (index < 0 || (index + 1) * frameWidth > strip.width()) index = 0;
  return strip.copy(index * frameWidth, 0, frameWidth, strip.height());
}

QPixmap WithoutRed(const QImage& picture) {
  QPixmap pixmap = QPixmap::fromImage(picture);
  if (!pixmap.isNull()) pixmap.setMask(ui::MaskFromPureRed(picture));
  return pixmap;
}

QCursor SkinCursor(int number) {
  static std::map<int, QCursor> made;
  auto it = made.find(number);
  if (it != made.end()) return it->second;
  QPixmap shape = WithoutRed(picture(QString("cursor%1.png").arg(number)));
  QPoint spot = hotSpotOf(number);
  // A null picture falls back to the system pointing hand, and that fallback is cached too.
  QCursor cursor = shape.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(shape, spot.x(), spot.y());
  return made.emplace(number, cursor).first->second;
}

}  // namespace virelo
