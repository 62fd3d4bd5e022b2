// The rows of the song list: one per member of the shown group, in member
// order, read from the records as they are drawn, so that a group of any
// size shows at once.
#pragma once

#include <QAbstractTableModel>

#include "music/core/language_text.h"
#include "music/core/song_group.h"

namespace virelo {

class SongListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  SongListModel(const LanguageTexts& texts, QObject* parent);

  // nullptr empties the list.
  void showGroup(SongGroup* group);
  SongGroup* group() const { return group_; }
  // The playing song's row is drawn in bold; nullptr for none.
  void setPlaying(const SongRecord* record);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Column captions (text numbers) and widths in pixels.
  static constexpr int kColumns = 6;
  static const int kCaptionTexts[kColumns];
  static const int kWidths[kColumns];

 private:
  const LanguageTexts& texts_;
  SongGroup* group_ = nullptr;
  const SongRecord* playing_ = nullptr;
};

// "%02i:%02i:%02i" from an hour on, else "%02i:%02i", of whole seconds.
std::string SongTimeText(std::int64_t seconds);

}  // namespace virelo
