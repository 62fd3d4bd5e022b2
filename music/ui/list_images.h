// The small pictures of the library tree (bitmap 197), the song list
// (icons 224, 225, 234), the summary list (icons 241 to 243) and the
// no-drop cursor 231, with pure red made transparent.
#pragma once

#include <QCursor>
#include <QIcon>

namespace virelo {

// The frames of bitmap 197, in its order.
enum class TreeImage {
  Computer, AllSongs, Lists, List, Title, Artist, Album, Genre, Player, Recordings, AudioCd, Group,
};
const QIcon& TreeImageIcon(TreeImage image);

// Song list images: 0 a song without lyrics, 1 the song now playing, 2 a
// song with lyrics.
const QIcon& SongImage(int index);
// Summary list images: 0 the all-songs row, 1 the lists row, 2 a group row.
const QIcon& SummaryImage(int index);

QCursor NoDropCursor();

}  // namespace virelo
