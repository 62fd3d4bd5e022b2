#include "music/ui/song_list_model.h"

#include <QFont>
#include <cstdio>
#include <cstring>

#include "music/core/genre_names.h"
#include "platform/ui/ansi_qt.h"

namespace virelo {

const int SongListModel::kCaptionTexts[kColumns] = {61215, 61216, 61210, 61211, 61213, 61212};
const int SongListModel::kWidths[kColumns] = {155, 60, 80, 80, 80, 50};

std::string SongTimeText(std::int64_t seconds) {
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return text;
}

SongListModel::SongListModel(const LanguageTexts& texts, QObject* parent) : QAbstractTableModel(parent), texts_(texts) {}

void SongListModel::showGroup(SongGroup* group) {
  beginResetModel();
  group_ = group;
  endResetModel();
}

void SongListModel::setPlaying(const SongRecord* record) {
  if (record == playing_) return;
  playing_ = record;
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1), {Qt::FontRole});
}

int SongListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !group_ ? 0 : static_cast<int>(group_->size());
}

int SongListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant SongListModel::data(const QModelIndex& index, int role) const {
  if (!group_ || !index.isValid() || index.row() >= static_cast<int>(group_->size())) return {};
  const SongRecord& r = *group_->members()[static_cast<std::size_t>(index.row())];
  if (role == Qt::TextAlignmentRole && index.column() == 1) return int(Qt::AlignCenter);
  if (role == Qt::FontRole && &r == playing_) {
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  if (role != Qt::DisplayRole) return {};
  auto field = [](const char* bytes, std::size_t size) { return std::string(bytes, strnlen(bytes, size)); };
  switch (index.column()) {
    case 0: {
      std::string path = field(r.path, sizeof r.path);
      return ui::FromAnsi(r.nameOffset < path.size() ? path.substr(r.nameOffset) : path);
    }
    case 1: return QString::fromStdString(SongTimeText((static_cast<std::int64_t>(r.durationMs) + 500) / 1000));
    case 2: return ui::FromAnsi(field(r.title, sizeof r.title));
    case 3: return ui::FromAnsi(field(r.artist, sizeof r.artist));
    case 4: return ui::FromAnsi(field(r.album, sizeof r.album));
    case 5: {
      const char* name = GenreName(r.genre);
      return name ? ui::FromAnsi(name) : QString();
    }
  }
  return {};
}

QVariant SongListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
  const char* caption = texts_.LanguageText(kCaptionTexts[section]);
  return caption ? ui::FromAnsi(caption) : QString();
}

}  // namespace virelo
