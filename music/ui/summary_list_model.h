// The rows of the summary list: for a selected branch of the library tree,
// one row per group below it (or, at a collection's root, its all-songs
// and lists rows), each with member count, playing time and size.
#pragma once

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "music/core/language_text.h"
#include "music/core/music_collection.h"
#include "music/ui/library_tree.h"

namespace virelo {

struct SummaryRow {
  std::string caption;
  GroupStatistics statistics;
  int image = 2;  // 0 all songs, 1 lists, 2 a group
  TreeItem item = kNoTreeItem;
};

// The rows for a tree item that stands for no group; none for any other.
std::vector<SummaryRow> SummaryRowsFor(LibraryTree& tree, TreeItem item, const LanguageTexts& texts);

class SummaryListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  SummaryListModel(const LanguageTexts& texts, QObject* parent);

  void showRows(std::vector<SummaryRow> rows);
  const std::vector<SummaryRow>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  static constexpr int kColumns = 4;
  static const int kCaptionTexts[kColumns];
  static const int kWidths[kColumns];

 private:
  const LanguageTexts& texts_;
  std::vector<SummaryRow> rows_;
};

}  // namespace virelo
