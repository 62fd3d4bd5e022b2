#include "music/ui/library_tree.h"

#include <QHeaderView>

#include "music/ui/frame_ids.h"
#include "platform/ui/ansi_qt.h"

namespace virelo {
namespace {

constexpr int kGroupRole = Qt::UserRole + 1;

SongGroup* groupOf(QTreeWidgetItem* item) {
  return item ? reinterpret_cast<SongGroup*>(item->data(0, kGroupRole).value<quintptr>()) : nullptr;
}

}  // namespace

LibraryTree::LibraryTree(LibraryServices& services, CdManager& cd, QWidget* parent)
    : QTreeWidget(parent), services_(services), pc_(services), player_(services), cdCollection_(services) {
  setObjectName(QString::number(kLibraryTreeId));
  setHeaderHidden(true);
  setColumnCount(1);
  setUniformRowHeights(true);
  pc_.bindTree(this);
  player_.bindTree(this);
  cdCollection_.bindTree(this);
  audioCd_ = std::make_unique<AudioCd>(cd, cdCollection_, CddbServerOfInstallation());
  connect(this, &QTreeWidget::currentItemChanged, this, [this] { emit selectionMoved(); });
}

LibraryTree::~LibraryTree() {
  // The collections go before the control; their items must not be touched then.
  audioCd_.reset();
  pc_.bindTree(nullptr);
  player_.bindTree(nullptr);
  cdCollection_.bindTree(nullptr);
}

TreeItem LibraryTree::insertItem(TreeItem parent, const std::string& caption, SongGroup* group) {
  auto* item = new QTreeWidgetItem(QStringList{ui::FromAnsi(caption)});
  item->setData(0, kGroupRole, QVariant::fromValue(reinterpret_cast<quintptr>(group)));
  if (parent == kNoTreeItem) addTopLevelItem(item);
  else itemOf(parent)->addChild(item);
  return handleOf(item);
}

void LibraryTree::deleteItem(TreeItem item) {
  QTreeWidgetItem* doomed = itemOf(item);
  if (!doomed) return;
  if (!doomed->parent()) emit collectionGoing(collectionOf(item));
  bool wasSelected = false;
  for (QTreeWidgetItem* i = currentItem(); i; i = i->parent()) wasSelected |= i == doomed;
  delete doomed;
  if (wasSelected) emit selectionMoved();
}

void LibraryTree::expand(TreeItem item) {
  if (QTreeWidgetItem* i = itemOf(item)) i->setExpanded(true);
}

void LibraryTree::loadPcLibrary() {
  pc_.setup(CollectionKind::PcLibrary, 0);
  pc_.load(services_.text(61208));
}

void LibraryTree::selectTreeItem(TreeItem item) {
  if (QTreeWidgetItem* i = itemOf(item)) setCurrentItem(i);
}

TreeItem LibraryTree::selectedTreeItem() const { return handleOf(currentItem()); }

SongGroup* LibraryTree::selectedGroup() const { return groupOf(currentItem()); }

MusicCollection* LibraryTree::collectionOf(TreeItem item) const {
  QTreeWidgetItem* i = itemOf(item);
  while (i && i->parent()) i = i->parent();
  if (!i) return nullptr;
  TreeItem root = handleOf(i);
  for (const MusicCollection* c : {&pc_, &player_, &cdCollection_})
    if (c->rootItem() == root) return const_cast<MusicCollection*>(c);
  return nullptr;
}

NodeRole LibraryTree::roleOf(TreeItem item) const {
  MusicCollection* c = collectionOf(item);
  if (!c || item == kNoTreeItem) return NodeRole::None;
  SongGroup* group = groupOf(itemOf(item));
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

DetectionChange LibraryTree::detectPlayer() { return RunPlayerDetection(device_, player_); }

DiscChange LibraryTree::checkCd(CdLookup::Done lookupDone) { return audioCd_->detectDisc(std::move(lookupDone)); }

}  // namespace virelo
