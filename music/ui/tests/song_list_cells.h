// What the song list's cells show, as a person reads them.
#pragma once

#include <string>
#include <vector>

#include "music/ui/song_list.h"

namespace uitest {

// The texts of one column, row after row.
inline std::vector<std::string> ColumnTexts(virelo::SongList& list, int column) {
  std::vector<std::string> texts;
  for (int r = 0; r < list.songs().rowCount(); ++r)
    texts.push_back(list.songs().data(list.songs().index(r, column), Qt::DisplayRole).toString().toStdString());
  return texts;
}

}  // namespace uitest
