/*
 * Sets up the two report views and keeps their column widths in settings keyed by control id. Each
 * view reads the widths when it is built and writes them back when it is destroyed. SongList turns
 * header clicks into model sorts and then mirrors the model's sort marker in the header. Its keys,
 * context menu, drags and desktop file drops become signals for the owning window. Songs are
 * dragged out as a bare type marker, and only file URLs are accepted on drop.
 */
#include "music/ui/song_list.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>

#include "music/core/settings_store.h"
#include "music/ui/frame_ids.h"
#include "music/ui/library_tree.h"
#include "music/ui/list_images.h"
#include "music/ui/sort_header.h"
#include "platform/ui/ansi_qt.h"
#include "platform/win/paths.h"

namespace virelo {
namespace {

void setUpReportView(QTreeView& view) {
  view.setRootIsDecorated(false);
  view.setUniformRowHeights(true);
  view.setAllColumnsShowFocus(true);
  view.setItemsExpandable(false);
  view.setIconSize(QSize(16, 16));
  view.header()->setStretchLastSection(false);
  view.header()->setSectionsMovable(false);
  // Grid lines between the cells. A style sheet that draws the items draws
  // their selection too: the selected rows keep the highlight and its text
  // colour, also while another control has the focus.
  view.setStyleSheet(
      "QTreeView::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"
      "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }");
}

}  // namespace

// The stored widths are used whenever ReadColumnWidths returns a value. Otherwise each column
// takes its default.
void ApplyColumnWidths(QTreeView& view, int controlId, const int* defaults, int columns) {
  std::optional<std::vector<int>> stored = ReadColumnWidths(controlId, columns);
  for (int c = 0; c < columns; ++c)
    view.header()->resizeSection(c, stored ? (*stored)[static_cast<std::size_t>(c)] : defaults[c]);
}

void StoreColumnWidths(const QTreeView& view, int controlId, int columns) {
  std::vector<int> widths;
  for (int c = 0; c < columns; ++c) widths.push_back(view.header()->sectionSize(c));
  WriteColumnWidths(controlId, widths);
}

SongList::SongList(const LanguageTexts& texts, QWidget* parent) : QTreeView(parent) {
  setObjectName(QString::number(kSongListId));
  // The header is replaced before setUpReportView, so its settings land on the SortHeader and not
  // on a header that is then discarded.
  setHeader(new SortHeader(this));
  setUpReportView(*this);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  model_ = new SongListModel(texts, this);
  setModel(model_);
  // Widths are applied after setModel, once the header has sections for the model's columns.
  ApplyColumnWidths(*this, kSongListId, SongListModel::kWidths, SongListModel::kColumns);
  header()->setSectionsClickable(true);
  // The model sorts first and the header then reads back the marker that the sort left behind.
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
    model_->sortByColumn(column);
    showSortMarker();
  });
  // A reset comes from showGroup, which clears the marker, so the indicator is hidden when a new
  // group is shown.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { showSortMarker(); });
  connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit playWanted(); });
}

SongList::~SongList() { StoreColumnWidths(*this, kSongListId, SongListModel::kColumns); }

void SongList::showSortMarker() {
  auto marker = model_->sortMarker();
  header()->setSortIndicatorShown(marker.has_value());
  if (marker) header()->setSortIndicator(marker->first, marker->second ? Qt::AscendingOrder : Qt::DescendingOrder);
  else header()->setSortIndicator(-1, Qt::AscendingOrder);
}

std::vector<SongRecord*> SongList::selectedSongs() const {
  std::vector<int> rows;
  // Ranges may cover the same row more than once, which is why the rows are sorted and
  // deduplicated. Rows with no song are skipped.
  for (const QItemSelectionRange& range : selectionModel()->selection())
    for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<SongRecord*> songs;
  songs.reserve(rows.size());
  for (int r : rows)
    if (SongRecord* s = model_->songAt(r)) songs.push_back(s);
  return songs;
}

int SongList::selectedCount() const {
  int count = 0;
  for (const QItemSelectionRange& range : selectionModel()->selection())
    if (range.left() == 0) count += range.height();
  return count;
}

SongRecord* SongList::firstSelected() const {
  int first = -1;
  for (const QItemSelectionRange& range : selectionModel()->selection())
    if (first < 0 || range.top() < first) first = range.top();
  // With nothing selected, first stays -1 and songAt returns nullptr.
  return model_->songAt(first);
}

void SongList::markPlaying(const SongRecord* record, bool scrollTo) {
  model_->setPlaying(record);
  SongGroup* group = model_->group();
  int row = record && group ? group->indexOf(record) : -1;
  if (scrollTo && row >= 0) QTreeView::scrollTo(model_->index(row, 0));
}

void SongList::contextMenuEvent(QContextMenuEvent* event) { emit contextMenuWanted(event->globalPos()); }

void SongList::keyPressEvent(QKeyEvent* event) {
  // While a file name is being edited, Delete and Return go to the editor instead of deleting or
  // playing.
  if (state() != QAbstractItemView::EditingState) {
    if (event->key() == Qt::Key_Delete) {
      emit deletePressed();
      return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      emit playWanted();
      return;
    }
  }
  QTreeView::keyPressEvent(event);
}

void SongList::startDrag(Qt::DropActions) {
  SongGroup* group = model_->group();
  // No drag starts from recordings or CD groups, or when nothing is selected.
  if (!group || !SongDragAllowedFrom(*group) || selectedCount() == 0) return;
  emit dragStarting();
  auto* data = new QMimeData;
  // The payload is empty: the drag carries only its type and not the songs.
  data->setData(kSongDragMimeType, QByteArray());
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->setPixmap(SongImage(0).pixmap(16, 16));
  // When the target ignores the drag, the no-drop cursor is shown.
  drag->setDragCursor(NoDropCursor().pixmap(), Qt::IgnoreAction);
  // exec blocks until the drag ends, which lets the owner treat the return as the drag's end.
  drag->exec(Qt::CopyAction);
}

void SongList::dragEnterEvent(QDragEnterEvent* event) {
  // Only URL drops are taken here, so song drags from this list are ignored over it.
  if (filesAccepted_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
  else event->ignore();
}

void SongList::dragMoveEvent(QDragMoveEvent* event) {
  if (filesAccepted_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
  else event->ignore();
}

void SongList::dropEvent(QDropEvent* event) {
  if (!filesAccepted_ || !event->mimeData()->hasUrls()) {
    event->ignore();
    return;
  }
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(win::WindowsPathOf(url.toLocalFile().toStdString()));
  event->acceptProposedAction();
  // The drop is accepted even if no local file remained, but the signal fires only when there are
  // paths.
  if (!paths.empty()) emit filesDropped(paths);
}

SummaryList::SummaryList(const LanguageTexts& texts, QWidget* parent) : QTreeView(parent) {
  setObjectName(QString::number(kSummaryListId));
  setUpReportView(*this);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  model_ = new SummaryListModel(texts, this);
  setModel(model_);
  ApplyColumnWidths(*this, kSummaryListId, SummaryListModel::kWidths, SummaryListModel::kColumns);
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    // The row is checked against the model's rows before indexing, because the index may outlive a
    // change to the rows.
    if (index.isValid() && index.row() < static_cast<int>(model_->rows().size()))
      emit itemWanted(model_->rows()[static_cast<std::size_t>(index.row())].item);
  });
}

SummaryList::~SummaryList() { StoreColumnWidths(*this, kSummaryListId, SummaryListModel::kColumns); }

}  // namespace virelo
