/*
 * Supplies the song list's cells straight from the records of the shown group, in the group's
 * member order. The views reach songs by row through songAt. The playing pointer decides the first
 * column's image, and sortByColumn reorders the group itself while keeping persistent indexes with
 * their songs. An edited file name is not written here; it goes out through renameRequested.
 * Captions come from language texts by number.
 */
#include "music/ui/song_list_model.h"

#include <QCollator>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "music/core/genre_names.h"
#include "music/core/music_collection_text.h"
#include "music/ui/list_images.h"
#include "music/ui/song_rename.h"
#include "platform/ui/ansi_qt.h"

namespace virelo {
namespace {

std::string field(const char* bytes, std::size_t size) { return std::string(bytes, strnlen(bytes, size)); }

std::string columnText(const SongRecord& r, int column) {
  switch (column) {
    // Columns 1 and 5 have no text here because they are sorted and shown by number.
    case 0: return fileNamePartOf(r);
    case 2: return field(r.title, sizeof r.title);
    case 3: return field(r.artist, sizeof r.artist);
    case 4: return field(r.album, sizeof r.album);
    default: return {};
  }
}

}  // namespace

const int SongListModel::kCaptionTexts[kColumns] = {61215, 61216, 61210, 61211, 61213, 61212};
const int SongListModel::kWidths[kColumns] = {155, 60, 80, 80, 80, 50};

std::string SongTimeText(std::int64_t seconds) {
  char text[32];
  // The time has two-digit fields, with hours only from 3600 s on. For example, 3725 gives
  // "01:02:05" and 125 gives "02:05".
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return text;
}

std::vector<SongRecord*> SortedSongs(const std::vector<SongRecord*>& songs, int column, bool ascending) {
  std::vector<SongRecord*> order = songs;
  int sign = ascending ? 1 : -1;
  if (column == 1 || column == 5) {
    auto key = [column](const SongRecord* r) -> std::int64_t {
      return column == 1 ? std::int64_t{r->durationMs} : std::int64_t{r->genre};
    };
    std::stable_sort(order.begin(), order.end(), [&](const SongRecord* a, const SongRecord* b) {
      // The sign of the difference is flipped for descending order. Equal keys compare as not
      // less, so stable_sort keeps their order in both directions.
      std::int64_t d = key(a) - key(b);
      return sign * (d > 0 ? 1 : d < 0 ? -1 : 0) < 0;
    });
    return order;
  }
  // One sort key per song, made once, rather than a conversion per comparison.
  QCollator collator;
  std::vector<std::pair<QCollatorSortKey, SongRecord*>> keyed;
  keyed.reserve(order.size());
  for (SongRecord* r : order) keyed.emplace_back(collator.sortKey(ui::FromAnsi(columnText(*r, column))), r);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [sign](const auto& a, const auto& b) { return sign * a.first.compare(b.first) < 0; });
  for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
  return order;
}

SongListModel::SongListModel(const LanguageTexts& texts, QObject* parent) : QAbstractTableModel(parent), texts_(texts) {}

void SongListModel::showGroup(SongGroup* group) {
  beginResetModel();
  group_ = group;
  sortMarker_.reset();
  endResetModel();
}

void SongListModel::setPlaying(const SongRecord* record) {
  if (record == playing_) return;
  const SongRecord* before = playing_;
  playing_ = record;
  if (!group_) return;
  // Only the old and new playing rows repaint, and only their image. Rows not in the group are
  // skipped.
  for (const SongRecord* r : {before, record}) {
    int row = r ? group_->indexOf(r) : -1;
    if (row >= 0) emit dataChanged(index(row, 0), index(row, 0), {Qt::DecorationRole});
  }
}

SongRecord* SongListModel::songAt(int row) const {
  // Any row out of range, including -1, yields nullptr, and callers rely on this.
  if (!group_ || row < 0 || row >= static_cast<int>(group_->size())) return nullptr;
  return group_->members()[static_cast<std::size_t>(row)];
}

void SongListModel::sortByColumn(int column) {
  if (!group_ || group_->empty() || column < 0 || column >= kColumns) return;
  // Sorts ascending unless this column is already ascending. Clicking column 2 three times
  // therefore gives ascending, descending, then ascending.
  bool ascending = !(sortMarker_ && sortMarker_->first == column && sortMarker_->second);
  emit layoutAboutToBeChanged();
  std::vector<SongRecord*> before = group_->members();
  group_->reorder(SortedSongs(before, column, ascending));
  // Selected rows and the current row stay with their songs.
  const QModelIndexList kept = persistentIndexList();
  QModelIndexList moved;
  moved.reserve(kept.size());
  for (const QModelIndex& i : kept)
    moved.append(index(group_->indexOf(before[static_cast<std::size_t>(i.row())]), i.column()));
  changePersistentIndexList(kept, moved);
  emit layoutChanged();
  // The marker is set after layoutChanged, so the view's later showSortMarker reads the new state.
  sortMarker_ = std::make_pair(column, ascending);
}

int SongListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !group_ ? 0 : static_cast<int>(group_->size());
}

int SongListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant SongListModel::data(const QModelIndex& index, int role) const {
  const SongRecord* song = index.isValid() ? songAt(index.row()) : nullptr;
  if (!song) return {};
  const SongRecord& r = *song;
  switch (role) {
    case Qt::TextAlignmentRole: return index.column() == 1 ? QVariant(int(Qt::AlignCenter)) : QVariant();
    case Qt::DecorationRole:
      if (index.column() != 0) return {};
      // The playing image takes precedence over the lyrics image.
      return SongImage(&r == playing_ ? 1 : r.hasLyrics ? 2 : 0);
    case Qt::ToolTipRole:
    case Qt::DisplayRole:
    case Qt::EditRole: break;
    default: return {};
  }
  switch (index.column()) {
    case 0:
    case 2:
    case 3:
    case 4: return ui::FromAnsi(columnText(r, index.column()));
    // The duration is rounded to the nearest second, so 59500 ms shows as "01:00".
    case 1: return QString::fromStdString(SongTimeText((static_cast<std::int64_t>(r.durationMs) + 500) / 1000));
    case 5: {
      const char* name = GenreName(r.genre);
      return name ? ui::FromAnsi(name) : QString();
    }
  }
  return {};
}

bool SongListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  SongRecord* song = index.isValid() && index.column() == 0 && role == Qt::EditRole ? songAt(index.row()) : nullptr;
  if (!song) return false;
  // The record is not renamed here; the receiver of renameRequested renames the song's file.
  // dataChanged makes the view read the name back.
  emit renameRequested(song, ui::ToAnsi(value.toString()));
  emit dataChanged(index, index);
  return true;
}

Qt::ItemFlags SongListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (!index.isValid() || !group_) return flags;
  const SongRecord* song = songAt(index.row());
  // Only the file-name column is editable, and only when SongRenameAllowed agrees for this group
  // and playing song. Every valid cell can be dragged.
  if (index.column() == 0 && song && SongRenameAllowed(*group_, *song, playing_)) flags |= Qt::ItemIsEditable;
  return flags | Qt::ItemIsDragEnabled;
}

QVariant SongListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  if (role == Qt::TextAlignmentRole) return section == 1 ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  const char* caption = texts_.LanguageText(kCaptionTexts[section]);
  return caption ? ui::FromAnsi(caption) : QString();
}

}  // namespace virelo
