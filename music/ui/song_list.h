// The song list (control 1105) and the summary list (control 1118): report
// views over their models, with their column widths kept in the registry
// values "1105" and "1118", the song list's sorting by header clicks,
// label editing, keyboard, drags to the library tree and files dropped
// from the desktop.
#pragma once

#include <QTreeView>
#include <string>
#include <vector>

#include "music/core/language_text.h"
#include "music/ui/song_list_model.h"
#include "music/ui/summary_list_model.h"

namespace virelo {

class SongList : public QTreeView {
  Q_OBJECT
 public:
  SongList(const LanguageTexts& texts, QWidget* parent);
  // The column widths are written when the list goes.
  ~SongList() override;

  SongListModel& songs() { return *model_; }
  // The selected songs in row order.
  std::vector<SongRecord*> selectedSongs() const;
  int selectedCount() const;
  SongRecord* firstSelected() const;
  // The playing row shows image 1 and, when asked, is scrolled into view.
  void markPlaying(const SongRecord* record, bool scrollTo);
  // Whether files dropped from the desktop are taken (an all-songs group
  // or a user list of the PC or the player is shown).
  void setFilesAccepted(bool accepted) { filesAccepted_ = accepted; }
  bool filesAccepted() const { return filesAccepted_; }
  // The header shows the model's sort marker.
  void showSortMarker();

 signals:
  void contextMenuWanted(const QPoint& global);
  void deletePressed();
  void playWanted();
  void filesDropped(const std::vector<std::string>& paths);
  // A drag of the selected songs starts, and ends.
  void dragStarting();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  SongListModel* model_;
  bool filesAccepted_ = false;
};

class SummaryList : public QTreeView {
  Q_OBJECT
 public:
  SummaryList(const LanguageTexts& texts, QWidget* parent);
  ~SummaryList() override;
  SummaryListModel& rows() { return *model_; }

 signals:
  // A double click on a row: its tree item.
  void itemWanted(TreeItem item);

 private:
  SummaryListModel* model_;
};

// Sets up a report view's columns from the registry value of its control,
// or from the default widths when the value does not fit.
void ApplyColumnWidths(QTreeView& view, int controlId, const int* defaults, int columns);
void StoreColumnWidths(const QTreeView& view, int controlId, int columns);

}  // namespace virelo
