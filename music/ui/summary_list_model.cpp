/*
 * Builds and shows the summary list's rows. SummaryRowsFor picks the rows for a tree item. At a
 * collection's root these are the all-songs row and, when a lists node exists, the lists row. At a
 * branch node there is one row per group of that branch's chain. showRows replaces every row in
 * one model reset. data and headerData turn each row into four columns: caption with its image,
 * member count, playing time and size in MB.
 */
#include "music/ui/summary_list_model.h"

#include <cstdio>

#include "music/ui/list_images.h"
#include "music/ui/song_list_model.h"
#include "platform/ui/ansi_qt.h"

namespace virelo {
namespace {

constexpr int kAllSongsText = 61209;
constexpr int kListsText = 61205;

std::string textOf(const LanguageTexts& texts, int number) {
  const char* t = texts.LanguageText(number);
  // A missing text becomes an empty caption; building a std::string from a null pointer is
  // undefined.
  return t ? t : "";
}

// Captions from the groups, not from their nodes: a node may be going
// while its collection changes.
void addChain(std::vector<SummaryRow>& rows, const MusicCollection& collection, const GroupChain& chain) {
  for (const auto& group : chain)
    rows.push_back({collection.captionOf(*group), MusicCollection::statistics(*group), 2, group->treeItem()});
}

}  // namespace

std::vector<SummaryRow> SummaryRowsFor(LibraryTree& tree, TreeItem item, const LanguageTexts& texts) {
  std::vector<SummaryRow> rows;
  MusicCollection* collection = tree.collectionOf(item);
  // There are no rows for no item, for an item outside any collection, or for an audio CD.
  if (!collection || item == kNoTreeItem || collection->kind() == CollectionKind::AudioCd) return rows;
  if (item == collection->rootItem()) {
    rows.push_back({textOf(texts, kAllSongsText), MusicCollection::statistics(collection->allSongs()), 0,
                    collection->allSongsItem()});
    if (collection->listsItem() != kNoTreeItem)
      rows.push_back({textOf(texts, kListsText), MusicCollection::statistics(collection->userLists()), 1,
                      collection->listsItem()});
    return rows;
  }
  // Only these five branch kinds produce rows; any other item, such as a group's own node, returns
  // an empty list.
  for (GroupKind kind : {GroupKind::UserList, GroupKind::Title, GroupKind::Artist, GroupKind::Album, GroupKind::Genre})
    if (item == collection->branchItem(kind)) addChain(rows, *collection, collection->chain(kind));
  return rows;
}

// The caption texts are language text numbers per column, and the widths follow the same column
// order.
const int SummaryListModel::kCaptionTexts[kColumns] = {61233, 61234, 61216, 61235};
const int SummaryListModel::kWidths[kColumns] = {180, 60, 80, 80};

SummaryListModel::SummaryListModel(const LanguageTexts& texts, QObject* parent)
    : QAbstractTableModel(parent), texts_(texts) {}

void SummaryListModel::showRows(std::vector<SummaryRow> rows) {
  // The reset around the move makes attached views drop every index into the old rows.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int SummaryListModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SummaryListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant SummaryListModel::data(const QModelIndex& index, int role) const {
  // An index beyond the rows returns an empty value.
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const SummaryRow& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::TextAlignmentRole:
      // Count and time are centred and size is right-aligned; the caption keeps the default
      // alignment.
      if (index.column() == 1 || index.column() == 2) return int(Qt::AlignCenter);
      if (index.column() == 3) return int(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case Qt::DecorationRole: return index.column() == 0 ? QVariant(SummaryImage(row.image)) : QVariant();
    case Qt::DisplayRole:
    // The tooltip shows the same text as the cell.
    case Qt::ToolTipRole: break;
    default: return {};
  }
  char text[64];
  switch (index.column()) {
    case 0: return ui::FromAnsi(row.caption);
    case 1: return QString::number(row.statistics.count);
    // The time uses whole seconds, truncated from the milliseconds.
    case 2: return QString::fromStdString(SongTimeText(row.statistics.durationMs / 1000));
    case 3:
      // Example: 5242880 bytes give "5.00 MB".
      std::snprintf(text, sizeof text, "%0.2f MB", static_cast<double>(row.statistics.bytes) / 1048576.0);
      return QString::fromLatin1(text);
  }
  return {};
}

QVariant SummaryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  // Header alignment matches the cells, with the caption's header set to left-aligned.
  if (role == Qt::TextAlignmentRole)
    return section == 3 ? int(Qt::AlignRight | Qt::AlignVCenter)
                        : section == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
  if (role != Qt::DisplayRole) return {};
  const char* caption = texts_.LanguageText(kCaptionTexts[section]);
  return caption ? ui::FromAnsi(caption) : QString();
}

}  // namespace virelo
