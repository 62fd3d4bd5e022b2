/*
 * Decides whether a song may be renamed, checks a proposed file name, and renames the song's file,
 * its lyric file and its record. RenameSong first runs SongNameAccepted and builds the new path
 * from the old path's folder. It renames on disk only when fileCarriesName says the collection's
 * file holds the name. The record's path is set last, and every collection other than the PC
 * library is then saved.
 */
#include "music/ui/song_rename.h"

#include "music/core/file_utils.h"
#include "music/core/music_collection_text.h"
#include "platform/win/files.h"

namespace virelo {
namespace {

constexpr std::size_t kShortestName = 5;

bool exists(const std::string& path) { return win::GetFileAttributesA(path.c_str()) != win::INVALID_FILE_ATTRIBUTES; }

// The song's file carries the name in its folder (and not a number).
bool fileCarriesName(const MusicCollection& collection, const SongGroup& shown) {
  // A disk player keeps the name in the file only for its recordings; CD tracks never do. A kind
  // outside these cases reaches the final false.
  switch (collection.kind()) {
    case CollectionKind::PcLibrary:
    case CollectionKind::FlashPlayer: return true;
    case CollectionKind::DiskPlayer: return shown.kind() == GroupKind::Recordings;
    case CollectionKind::AudioCd: return false;
  }
  return false;
}

}  // namespace

bool SongRenameAllowed(const SongGroup& shown, const SongRecord& song, const SongRecord* nowPlaying) {
  // Records are compared by address, so only the very record now playing is refused; a null
  // nowPlaying refuses only CD tracks.
  return shown.ownerKind() != CollectionKind::AudioCd && &song != nowPlaying;
}

bool SongNameAccepted(const std::string& oldName, const std::string& newName) {
  // Example: "a.mp3" has 5 characters and passes this check, while "a.mp" is refused.
  if (newName.size() < kShortestName) return false;
  // These are the characters a Windows file name cannot hold, the path separators among them.
  if (newName.find_first_of("\\/:*?\"<>|") != std::string::npos) return false;
  return audioKind(newName) == audioKind(oldName);
}

bool RenameSong(MusicCollection& collection, const SongGroup& shown, SongRecord& song, const std::string& newName,
                const LibraryServices& services) {
  std::string oldName = fileNamePartOf(song);
  // Renaming to the unchanged name also returns false.
  if (!SongNameAccepted(oldName, newName) || newName == oldName) return false;
  std::string oldPath = pathOf(song);
  // The folder is the old path without its trailing name part: "C:\M\old.mp3" with "old.mp3" gives
  // "C:\M\".
  std::string folder = oldPath.substr(0, oldPath.size() - oldName.size());
  std::string newPath = folder + newName;
  // The new path must fit in the record's path buffer with room left for its terminator.
  if (newPath.size() >= sizeof song.path) return false;
  if (fileCarriesName(collection, shown)) {
    if (!renameFile(oldPath, newPath, services)) return false;
    std::string oldLyrics = lyricPathOf(oldPath);
    if (exists(oldLyrics) && !renameFile(oldLyrics, lyricPathOf(newPath), services)) {
      // The song and its lyrics keep one name: the file goes back.
      win::MoveFileA(newPath.c_str(), oldPath.c_str());
      return false;
    }
  }
  setPath(song, newPath);
  if (collection.kind() != CollectionKind::PcLibrary) collection.save();
  return true;
}

}  // namespace virelo
