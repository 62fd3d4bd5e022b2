// The songs of a full library for the benchmarks: 32,767 records (the list
// file's 16-bit limit) whose paths name 64 files, with tags that make a few
// thousand title, artist, album and genre groups, and 200 user lists of
// 100 members each.
#pragma once

#include <algorithm>
#include <string>

#include "music/core/music_collection.h"
#include "music/core/song_record.h"

namespace benchlibrary {

constexpr int kSongs = virelo::MusicCollection::kMaxListFileSongs;
constexpr int kLists = 200;
constexpr int kListMembers = 100;
// The songs' paths name this many files, so that the PC library's check
// for files that are gone finds every one of them.
constexpr int kSongFiles = 64;

inline void putText(char (&field)[32], const std::string& text) {
  text.copy(field, std::min<std::size_t>(text.size(), virelo::kTagTextLimit));
}

// Song i of the PC library (C:\Music\songN.mp3) or of a disk player.
inline virelo::SongRecord FullLibrarySong(int i, bool onPlayer) {
  virelo::SongRecord r{};
  std::string folder = onPlayer ? "E:\\SYSTEM\\MP3\\" : "C:\\Music\\";
  std::string path = folder + "song" + std::to_string(i % kSongFiles) + ".mp3";
  path.copy(r.path, path.size());
  r.nameOffset = static_cast<std::uint8_t>(folder.size());
  r.fileNumber = onPlayer ? i + 1 : 0;
  putText(r.title, "Title " + std::to_string(i));
  putText(r.artist, "Artist " + std::to_string(i % 2000));
  putText(r.album, "Album " + std::to_string(i % 3000));
  r.genre = i % 149 - 1;
  r.durationMs = 180000 + i;
  r.bitRate = 128000;
  r.sampleRate = 44100;
  r.fileSize = 4000000 + i;
  return r;
}

// Fills a collection that is set up with the songs and the lists.
inline void FillFullLibrary(virelo::MusicCollection& c, bool onPlayer) {
  for (int i = 0; i < kSongs; ++i) c.addSong(FullLibrarySong(i, onPlayer), nullptr, false);
  for (int l = 0; l < kLists; ++l) {
    virelo::SongGroup* list = c.addList("List " + std::to_string(l));
    for (int m = 0; m < kListMembers; ++m) list->add(c.songAt((l * 7919 + m * 104729) % kSongs));
  }
}

}  // namespace benchlibrary
