// What a collection does with the files of a player: copying songs onto
// it, numbering them on a disk player, and deleting them.
#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "music/core/file_utils.h"
#include "music/core/library_services.h"
#include "music/core/music_collection.h"
#include "music/core/music_collection_text.h"
#include "music/core/record_builder.h"
#include "platform/win/ansi_text.h"
#include "platform/win/codepage.h"
#include "platform/win/files.h"

namespace virelo {
namespace {

std::string namePartOfPath(const std::string& path) { return std::string(win::FileNameOf(path)); }

// The number of a song file name: decimal digits alone, 1 or more.
std::optional<int> songFileNumber(std::string_view name) {
  if (name.empty() || name.size() > 9 || name[0] == '0') return std::nullopt;
  int number = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

// The number of a song's lyric file name ("12.LRC", any letter case).
std::optional<int> lyricFileNumber(std::string_view name) {
  std::size_t dot = win::ExtensionOffset(name);
  if (dot == std::string_view::npos || !win::AnsiEqualNoCase(name.substr(dot), ".LRC")) return std::nullopt;
  return songFileNumber(name.substr(0, dot));
}

}  // namespace

bool MusicCollection::copyToPlayer(SongRecord& record) {
  std::string source = pathOf(record);
  if (!source.empty() && std::toupper(static_cast<unsigned char>(source[0])) == driveLetter_) return false;
  std::string name = fileNamePartOf(record);
  std::string lyrics = lyricPathOf(source);
  bool withLyrics = services_.autoDownloadLyrics() && fileSizeOf(lyrics) > 0;
  if (kind_ == CollectionKind::DiskPlayer) {
    if (record.fileNumber != 0) return false;
    int number = smallestUnusedNumber();
    std::string target = musicFolder_ + std::to_string(number);
    // A file under a number that no song uses is one the load could not
    // take back: it keeps its number, and the song takes the next.
    while (win::GetFileAttributesA(target.c_str()) != win::INVALID_FILE_ATTRIBUTES) {
      useNumber(number, +1);
      number = smallestUnusedNumber();
      target = musicFolder_ + std::to_string(number);
    }
    if (!copyFile(target, source, true)) return false;
    record.fileNumber = number;
    // A free number has no lyric file: removing a song takes its lyrics
    // along, and loading removes those of songs that are gone. A copy that
    // failed half-way leaves nothing behind either.
    if (withLyrics && !copyFile(target + ".LRC", lyrics, true)) deleteLyricsOf(target);
  } else {
    std::string target = musicFolder_ + name;
    if (!copyFile(target, source, false)) return false;
    win::SetFileAttributesA(target.c_str(), win::FILE_ATTRIBUTE_ARCHIVE);
    if (withLyrics) {
      std::string lyricTarget = musicFolder_ + namePartOfPath(lyrics);
      if (copyFile(lyricTarget, lyrics, false)) win::SetFileAttributesA(lyricTarget.c_str(), win::FILE_ATTRIBUTE_ARCHIVE);
    }
  }
  setPath(record, musicFolder_ + name);
  record.nameOffset = static_cast<std::uint8_t>(musicFolder_.size());
  return true;
}

int MusicCollection::smallestUnusedNumber() const {
  std::size_t n = std::max<std::size_t>(lowestFreeNumber_, 1);
  while (n < numberUse_.size() && numberUse_[n] != 0) ++n;
  lowestFreeNumber_ = n;
  return static_cast<int>(n);
}

void MusicCollection::useNumber(std::int32_t number, int delta) {
  if (kind_ != CollectionKind::DiskPlayer || number < 1 || static_cast<std::size_t>(number) >= numberUse_.size())
    return;
  std::uint32_t& uses = numberUse_[static_cast<std::size_t>(number)];
  if (delta > 0) {
    ++uses;
  } else if (uses > 0 && --uses == 0 && static_cast<std::size_t>(number) < lowestFreeNumber_) {
    lowestFreeNumber_ = static_cast<std::size_t>(number);
  }
}

void MusicCollection::deleteSongFiles(const SongRecord& record) {
  if (kind_ == CollectionKind::DiskPlayer) {
    if (record.fileNumber == 0) return;
    stopPlaybackOf(musicFolder_ + std::to_string(record.fileNumber));
    filesGoingAtSave_.push_back(record.fileNumber);
  } else if (kind_ == CollectionKind::FlashPlayer) {
    deleteFileAndLyrics(pathOf(record));
  }
}

void MusicCollection::deleteFilesGoingAtSave() {
  for (std::int32_t number : filesGoingAtSave_) {
    deleteFileAndLyrics(musicFolder_ + std::to_string(number));
    useNumber(number, -1);
  }
  filesGoingAtSave_.clear();
}

void MusicCollection::deleteLyricsOf(const std::string& path) {
  std::string lyrics = lyricPathOf(path);
  if (win::GetFileAttributesA(lyrics.c_str()) != win::INVALID_FILE_ATTRIBUTES) deleteFile(lyrics);
}

// Numbered song files that no record names: what an interrupted download
// copied before its list file was written. Each is taken back as a song of
// its own number, with the tags it carries, so that no song on the player
// goes unlisted and no number is handed out twice. Lyric files whose song
// file is gone (its download was cut before the song, or another program
// deleted it) are removed, so that they never show beside the next song
// given that number.
void MusicCollection::recoverUnlistedSongs() {
  win::WIN32_FIND_DATAA entry{};
  win::HANDLE find = win::FindFirstFileA((musicFolder_ + "*.*").c_str(), &entry);
  if (find == win::INVALID_HANDLE_VALUE) return;
  std::vector<int> unlisted;
  std::set<int> songFiles;
  std::vector<std::pair<int, std::string>> lyricFiles;
  do {
    if (entry.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) continue;
    if (std::optional<int> number = songFileNumber(entry.cFileName)) {
      songFiles.insert(*number);
      if (static_cast<std::size_t>(*number) < numberUse_.size() && numberUse_[*number] == 0)
        unlisted.push_back(*number);
    } else if (std::optional<int> lyricNumber = lyricFileNumber(entry.cFileName)) {
      lyricFiles.emplace_back(*lyricNumber, entry.cFileName);
    }
  } while (win::FindNextFileA(find, &entry));
  win::FindClose(find);
  for (const auto& [number, name] : lyricFiles)
    if (!songFiles.count(number)) deleteFile(musicFolder_ + name);
  std::sort(unlisted.begin(), unlisted.end());
  for (int number : unlisted) {
    if (songCount() >= kMaxListFileSongs) break;
    std::string file = musicFolder_ + std::to_string(number);
    SongRecord record{};
    if (!BuildSongRecordFromContent(file, record)) continue;
    // The source's name is gone with the interrupted list file: the song
    // is named after its number.
    bool mp3 = record.bitRate != 0;
    setPath(record, file + (mp3 ? ".mp3" : ".wma"));
    record.nameOffset = static_cast<std::uint8_t>(musicFolder_.size());
    record.fileNumber = number;
    if (addSong(record, nullptr, false)) ++recoveredSongs_;
  }
}

// Playback lets go of the file first when it is the one playing.
void MusicCollection::stopPlaybackOf(const std::string& path) {
  std::string playing = services_.nowPlayingPath();
  if (!playing.empty() && win::AnsiEqualNoCase(playing, path, codePage_)) services_.stopPlayback();
}

void MusicCollection::deleteFileAndLyrics(const std::string& path) {
  stopPlaybackOf(path);
  deleteLyricsOf(path);
  deleteFile(path);
}

}  // namespace virelo
