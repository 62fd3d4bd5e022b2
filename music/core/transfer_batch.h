// What a transfer command hands its worker: private copies of the song
// records to copy (all 386 bytes each), or the paths of files to add, in
// the order the command took them. The command owns it until the progress
// dialog has closed.
#pragma once

#include <string>
#include <vector>

#include "music/core/song_record.h"

namespace virelo {

struct TransferBatch {
  std::vector<SongRecord> songs;
  // For the add-files worker: the files chosen by the user.
  std::vector<std::string> paths;
  // 1 while a flash player's collection is filled from a scan of its root
  // folder: no copy, no question, no Cancel.
  int scanMode = 0;

  void addSong(const SongRecord& record) { songs.push_back(record); }
  // The number of files the progress bar counts.
  int fileCount() const { return static_cast<int>(songs.empty() ? paths.size() : songs.size()); }
};

}  // namespace virelo
