// The rows of the song list: one per member of the shown group, in member
// order, read from the records as they are drawn, so that a group of any
// size shows at once. Sorting relinks the group's members in the new
// order; the file name of a song is edited in place.
#pragma once

#include <QAbstractTableModel>
#include <optional>

#include "music/core/language_text.h"
#include "music/core/song_group.h"

namespace virelo {

class SongListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  SongListModel(const LanguageTexts& texts, QObject* parent);

  // nullptr empties the list; the sort marker is cleared.
  void showGroup(SongGroup* group);
  SongGroup* group() const { return group_; }
  // The playing song's row shows image 1; nullptr for none.
  void setPlaying(const SongRecord* record);
  const SongRecord* playing() const { return playing_; }
  SongRecord* songAt(int row) const;

  // A click on a column's header: the sort column again toggles the
  // direction, another one sorts ascending. Nothing without members.
  // The group's members are relinked in the new order.
  void sortByColumn(int column);
  // The sort marker: the column and whether it sorts ascending.
  std::optional<std::pair<int, bool>> sortMarker() const { return sortMarker_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Column captions (text numbers) and widths in pixels.
  static constexpr int kColumns = 6;
  static const int kCaptionTexts[kColumns];
  static const int kWidths[kColumns];

 signals:
  // The file name's edit ended with this text (ANSI).
  void renameRequested(SongRecord* song, const std::string& name);

 private:
  const LanguageTexts& texts_;
  SongGroup* group_ = nullptr;
  const SongRecord* playing_ = nullptr;
  std::optional<std::pair<int, bool>> sortMarker_;
};

// "%02i:%02i:%02i" from an hour on, else "%02i:%02i", of whole seconds.
std::string SongTimeText(std::int64_t seconds);

// The order of the songs sorted by a column: 0 file name, 2 title,
// 3 artist, 4 album by the locale's comparison of their texts; 1 duration
// and 5 genre by number. Equal keys keep their order.
std::vector<SongRecord*> SortedSongs(const std::vector<SongRecord*>& songs, int column, bool ascending);

}  // namespace virelo
