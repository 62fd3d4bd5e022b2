/*
 * Implements the library tree as a QTreeWidget that is also the TreeSink through which the three
 * collections build their branches. Each node stores its SongGroup pointer in a custom data role,
 * and a TreeItem handle is the item pointer itself. A node's role, icon, branch kind and owning
 * collection are not stored: they are worked out when asked, by climbing to the top-level item and
 * comparing handles with each collection's root, branch, all-songs, lists and recordings items.
 * Caption edits of user lists come back as rename requests. Delete keys and context menus become
 * signals, and song drops go to the SongDropHandler, which must be set before any drop is
 * accepted.
 */
#include "music/ui/library_tree.h"

#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QMimeData>

#include "music/ui/frame_ids.h"
#include "music/ui/list_images.h"
#include "platform/ui/ansi_qt.h"

namespace virelo {
namespace {

// The role just past Qt::UserRole holds the node's group pointer as a quintptr; a node inserted
// without a group holds 0.
constexpr int kGroupRole = Qt::UserRole + 1;

// A null item gives nullptr, and so does a node whose stored pointer is 0.
SongGroup* groupOfItem(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<SongGroup*>(item->data(0, kGroupRole).value<quintptr>()) : nullptr;
}

}  // namespace

// A node of the tree. Its picture follows from its role, asked when it is
// drawn: the role is known only once its collection has its items.
class LibraryTreeItem : public QTreeWidgetItem {
 public:
  // The reference to the tree holds because the tree widget owns and deletes its items.
  LibraryTreeItem(const LibraryTree& tree, const QString& caption)
      : QTreeWidgetItem(QStringList{caption}), tree_(tree) {}
  // Only column 0's decoration is computed live through imageOf. The icon therefore follows the
  // node's role as soon as roleOf can tell it, with no stored icon to refresh; all other data
  // comes from the base item.
  QVariant data(int column, int role) const override {
    if (column == 0 && role == Qt::DecorationRole) return tree_.imageOf(this);
    return QTreeWidgetItem::data(column, role);
  }

 private:
  const LibraryTree& tree_;
};

// Drops land on a node rather than between nodes (overwrite mode). Captions open for editing only
// by a click on a selected item or the edit key. Only the CD collection is set up here; the PC
// library waits for loadPcLibrary.
LibraryTree::LibraryTree(LibraryServices& services, CdManager& cd, QWidget* parent)
    : QTreeWidget(parent), services_(services), pc_(services), player_(services), cdCollection_(services) {
  setObjectName(QString::number(kLibraryTreeId));
  setHeaderHidden(true);
  setColumnCount(1);
  setUniformRowHeights(true);
  setIconSize(QSize(16, 16));
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setDragDropOverwriteMode(true);
  setDropIndicatorShown(true);
  pc_.bindTree(this);
  player_.bindTree(this);
  cdCollection_.bindTree(this);
  // The CD collection is set up before the AudioCd that is given it is made.
  cdCollection_.setup(CollectionKind::AudioCd, 0);
  audioCd_ = std::make_unique<AudioCd>(cd, cdCollection_, CddbServerOfInstallation());
  connect(this, &QTreeWidget::currentItemChanged, this, [this] { emit selectionMoved(); });
  // itemChanged also fires for the tree's own setText calls; captionEdited tells these apart
  // through settingCaption_.
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { captionEdited(item); });
}

LibraryTree::~LibraryTree() {
  // The collections go before the control; their items must not be touched then.
  audioCd_.reset();
  pc_.bindTree(nullptr);
  player_.bindTree(nullptr);
  cdCollection_.bindTree(nullptr);
}

// The new node's handle is its item pointer; kNoTreeItem as parent makes it top-level, otherwise
// the parent must be a live handle.
TreeItem LibraryTree::insertItem(TreeItem parent, const std::string& caption, SongGroup* group) {
  auto* item = new LibraryTreeItem(*this, ui::FromAnsi(caption));
  item->setData(0, kGroupRole, QVariant::fromValue(reinterpret_cast<quintptr>(group)));
  // Only a user list's caption can be edited (a child of a lists branch).
  if (group && group->kind() == GroupKind::UserList) item->setFlags(item->flags() | Qt::ItemIsEditable);
  if (parent == kNoTreeItem) addTopLevelItem(item);
  else itemOf(parent)->addChild(item);
  return handleOf(item);
}

// A handle that maps to no item is ignored.
void LibraryTree::deleteItem(TreeItem item) {
  QTreeWidgetItem* doomed = itemOf(item);
  if (!doomed) return;
  // For a top-level node, the signal goes out while the node still exists, because collectionOf
  // finds the collection by comparing it with each root.
  if (!doomed->parent()) emit collectionGoing(collectionOf(item));
  bool wasSelected = false;
  // Walks from the current item up through its ancestors. If the doomed node is one of them, the
  // selection vanishes with it; for example, deleting the player root while one of its user lists
  // is current.
  for (QTreeWidgetItem* i = currentItem(); i; i = i->parent()) wasSelected |= i == doomed;
  delete doomed;
  if (wasSelected) emit selectionMoved();
}

void LibraryTree::expand(TreeItem item) {
  if (QTreeWidgetItem* i = itemOf(item)) i->setExpanded(true);
}

void LibraryTree::loadPcLibrary() {
  // The PC library is set up as its kind before its list file is read; the path comes from the
  // services' text entry.
  pc_.setup(CollectionKind::PcLibrary, 0);
  pc_.load(services_.text(61208));
}

void LibraryTree::selectTreeItem(TreeItem item) {
  if (QTreeWidgetItem* i = itemOf(item)) setCurrentItem(i);
}

TreeItem LibraryTree::selectedTreeItem() const { return handleOf(currentItem()); }

SongGroup* LibraryTree::selectedGroup() const { return groupOfItem(currentItem()); }

SongGroup* LibraryTree::groupOf(TreeItem item) const { return groupOfItem(itemOf(item)); }

// A dead handle gives an empty string; the Qt text is converted back to ANSI.
std::string LibraryTree::captionOf(TreeItem item) const {
  QTreeWidgetItem* i = itemOf(item);
  return i ? ui::ToAnsi(i->text(0)) : std::string();
}

TreeItem LibraryTree::parentOf(TreeItem item) const {
  QTreeWidgetItem* i = itemOf(item);
  return i ? handleOf(i->parent()) : kNoTreeItem;
}

bool LibraryTree::isExpanded(TreeItem item) const {
  QTreeWidgetItem* i = itemOf(item);
  return i && i->isExpanded();
}

std::vector<std::string> LibraryTree::childCaptions(TreeItem item) const {
  std::vector<std::string> captions;
  // kNoTreeItem lists the top-level captions, that is, the collections' roots.
  if (item == kNoTreeItem) {
    for (int c = 0; c < topLevelItemCount(); ++c) captions.push_back(ui::ToAnsi(topLevelItem(c)->text(0)));
  } else if (QTreeWidgetItem* i = itemOf(item)) {
    for (int c = 0; c < i->childCount(); ++c) captions.push_back(ui::ToAnsi(i->child(c)->text(0)));
  }
  return captions;
}

void LibraryTree::setCaption(TreeItem item, const std::string& caption) {
  QTreeWidgetItem* i = itemOf(item);
  if (!i) return;
  // The flag marks the itemChanged raised by setText as not being a user edit, so captionEdited
  // ignores it.
  settingCaption_ = true;
  i->setText(0, ui::FromAnsi(caption));
  settingCaption_ = false;
}

void LibraryTree::editCaption(TreeItem item) {
  QTreeWidgetItem* i = itemOf(item);
  SongGroup* group = groupOfItem(i);
  // Only user lists are edited; the node is scrolled into view before the inline editor opens.
  if (!i || !group || group->kind() != GroupKind::UserList) return;
  scrollToItem(i);
  editItem(i, 0);
}

void LibraryTree::captionEdited(QTreeWidgetItem* item) {
  // Programmatic caption changes and nodes that are not user lists are skipped.
  if (settingCaption_) return;
  SongGroup* list = groupOfItem(item);
  if (!list || list->kind() != GroupKind::UserList) return;
  std::string edited = ui::ToAnsi(item->text(0));
  // The caption stays the list's name until the rename takes the new one.
  setCaption(handleOf(item), std::string(list->name()));
  // An edit that leaves the name as it was requests no rename.
  if (edited != list->name()) emit listRenameRequested(list, edited);
}

MusicCollection* LibraryTree::collectionOf(TreeItem item) const {
  QTreeWidgetItem* i = itemOf(item);
  while (i && i->parent()) i = i->parent();
  if (!i) return nullptr;
  TreeItem root = handleOf(i);
  for (const MusicCollection* c : {&pc_, &player_, &cdCollection_})
    if (c->rootItem() == root) return const_cast<MusicCollection*>(c);
  return nullptr;
}

std::optional<GroupKind> LibraryTree::branchKindOf(TreeItem item) const {
  MusicCollection* c = collectionOf(item);
  // A handle outside every collection, or no handle, gives no kind.
  if (!c || item == kNoTreeItem) return std::nullopt;
  for (GroupKind kind : {GroupKind::Title, GroupKind::Artist, GroupKind::Album, GroupKind::Genre})
    if (c->branchItem(kind) == item) return kind;
  return std::nullopt;
}

NodeRole LibraryTree::roleOf(TreeItem item) const {
  MusicCollection* c = collectionOf(item);
  // The order of tests matters. On an audio CD every node, not only its root, is CdRoot. The
  // special nodes come next, and recordings only for the player. Any other node without a group
  // counts as Branch. Example: an artist node under the PC library's artist branch carries a group
  // that is not a UserList, so it is PcGroup.
  if (!c || item == kNoTreeItem) return NodeRole::None;
  SongGroup* group = groupOfItem(itemOf(item));
  if (c->kind() == CollectionKind::AudioCd) return NodeRole::CdRoot;
  bool pc = c->kind() == CollectionKind::PcLibrary;
  if (item == c->rootItem()) return pc ? NodeRole::PcRoot : NodeRole::PlayerRoot;
  if (item == c->allSongsItem()) return pc ? NodeRole::PcAllSongs : NodeRole::PlayerAllSongs;
  if (item == c->listsItem()) return pc ? NodeRole::PcListsBranch : NodeRole::PlayerListsBranch;
  if (!pc && item == c->recordingsItem()) return NodeRole::PlayerRecordings;
  if (!group) return NodeRole::Branch;
  if (group->kind() == GroupKind::UserList) return pc ? NodeRole::PcUserList : NodeRole::PlayerUserList;
  return pc ? NodeRole::PcGroup : NodeRole::PlayerGroup;
}

QIcon LibraryTree::imageOf(const QTreeWidgetItem* item) const {
  TreeItem handle = handleOf(const_cast<QTreeWidgetItem*>(item));
  switch (roleOf(handle)) {
    case NodeRole::PcRoot: return TreeImageIcon(TreeImage::Computer);
    case NodeRole::PcAllSongs:
    case NodeRole::PlayerAllSongs: return TreeImageIcon(TreeImage::AllSongs);
    case NodeRole::PcListsBranch:
    case NodeRole::PlayerListsBranch: return TreeImageIcon(TreeImage::Lists);
    case NodeRole::PcUserList:
    case NodeRole::PlayerUserList: return TreeImageIcon(TreeImage::List);
    case NodeRole::PcGroup:
    case NodeRole::PlayerGroup: return TreeImageIcon(TreeImage::Group);
    case NodeRole::PlayerRoot: return TreeImageIcon(TreeImage::Player);
    case NodeRole::PlayerRecordings: return TreeImageIcon(TreeImage::Recordings);
    case NodeRole::CdRoot: return TreeImageIcon(TreeImage::AudioCd);
    case NodeRole::Branch:
      // A Branch whose kind cannot be found shows the title picture.
      switch (branchKindOf(handle).value_or(GroupKind::Title)) {
        case GroupKind::Artist: return TreeImageIcon(TreeImage::Artist);
        case GroupKind::Album: return TreeImageIcon(TreeImage::Album);
        case GroupKind::Genre: return TreeImageIcon(TreeImage::Genre);
        default: return TreeImageIcon(TreeImage::Title);
      }
    // A node outside every collection gets an empty icon.
    case NodeRole::None: break;
  }
  return {};
}

DetectionChange LibraryTree::detectPlayer() { return RunPlayerDetection(device_, player_); }

DiscChange LibraryTree::checkCd(CdLookup::Done lookupDone) {
  DiscChange change = audioCd_->detectDisc(std::move(lookupDone));
  // Only an arriving disc changes the root's caption; any other change leaves it as it is.
  if (change == DiscChange::Arrived) setCaption(cdCollection_.rootItem(), audioCd_->caption());
  return change;
}

void LibraryTree::cdLookupFinished(int result) {
  audioCd_->lookupFinished(result);
  // The caption is refreshed only while a disc is still present after the lookup.
  if (audioCd_->present()) setCaption(cdCollection_.rootItem(), audioCd_->caption());
}

void LibraryTree::contextMenuEvent(QContextMenuEvent* event) {
  // A mouse click takes the node under the cursor, while the keyboard menu key takes the current
  // node. Empty space shows no menu, and the node is selected first so the popup's commands act on
  // it.
  QTreeWidgetItem* item = event->reason() == QContextMenuEvent::Mouse ? itemAt(event->pos()) : currentItem();
  if (!item) return;
  setCurrentItem(item);
  emit contextMenuWanted(event->globalPos());
}

void LibraryTree::keyPressEvent(QKeyEvent* event) {
  // While a caption editor is open, Delete reaches the base for text editing; otherwise it becomes
  // deletePressed and goes no further.
  if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
    emit deletePressed();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

QStringList LibraryTree::mimeTypes() const { return {QString::fromLatin1(kSongDragMimeType)}; }

Qt::DropActions LibraryTree::supportedDropActions() const { return Qt::CopyAction; }

// target receives the group under the point, or nullptr over empty space or a node without a
// group. With no handler set, every drop is refused.
SongDrop LibraryTree::dropAt(const QPoint& position, SongGroup** target) const {
  QTreeWidgetItem* item = itemAt(position);
  *target = groupOfItem(item);
  return dropHandler_ ? dropHandler_->songDropOnto(*target) : SongDrop::Refused;
}

void LibraryTree::dragEnterEvent(QDragEnterEvent* event) {
  // Data of any other type is turned away at entry; whether a node takes the songs is judged per
  // node in dragMoveEvent.
  if (!event->mimeData()->hasFormat(kSongDragMimeType)) {
    event->ignore();
    return;
  }
  QTreeWidget::dragEnterEvent(event);
  event->acceptProposedAction();
}

void LibraryTree::dragMoveEvent(QDragMoveEvent* event) {
  QPoint at = event->position().toPoint();
  QTreeWidgetItem* item = itemAt(at);
  if (item) {
    // Branches open under the cursor, and what is above the node shows.
    switch (roleOf(handleOf(item))) {
      case NodeRole::PcRoot:
      case NodeRole::PcListsBranch:
      case NodeRole::PlayerRoot:
      case NodeRole::PlayerListsBranch: item->setExpanded(true); break;
      default: break;
    }
    // Scrolling to the node above first, then to the node, keeps one row of context above the
    // target.
    QTreeWidgetItem* above = itemAbove(item);
    scrollToItem(above ? above : item);
    scrollToItem(item);
  }
  // The base runs first so that the accept or ignore below is the decision that stands.
  QTreeWidget::dragMoveEvent(event);
  SongGroup* target = nullptr;
  if (event->mimeData()->hasFormat(kSongDragMimeType) && dropAt(at, &target) != SongDrop::Refused)
    event->acceptProposedAction();
  else
    event->ignore();
}

void LibraryTree::dropEvent(QDropEvent* event) {
  SongGroup* target = nullptr;
  // Validity is judged before the base handler runs.
  bool valid = event->mimeData()->hasFormat(kSongDragMimeType) &&
               dropAt(event->position().toPoint(), &target) != SongDrop::Refused;
  // The base ends the drag's highlight and scrolling.
  QTreeWidget::dropEvent(event);
  if (!valid) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Songs move only after the drop is accepted, and only when a handler is set.
  if (dropHandler_) dropHandler_->dropSongs(target);
}

}  // namespace virelo
