// Turning CD tracks into files: the job the extraction dialog holds, its
// worker, and the names it gives the files. The dialog itself draws the
// job; here it is reached through ExtractionProgress.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "music/cd/cd_disc.h"
#include "music/cd/cd_manager.h"
#include "music/core/library_services.h"
#include "music/core/song_record.h"

namespace virelo {

enum class ExtractFormat { Wav = 0, Mp3 = 1, Wma = 2 };

constexpr int kLibraryNone = 0;
constexpr int kLibraryAdd = 1;
constexpr int kLibraryAddAndList = 2;

struct ExtractionJob {
  ExtractFormat format = ExtractFormat::Wav;
  std::vector<SongRecord> tracks;  // records of the AudioCd collection, in list order
  std::string baseFolder = "C:\\CD\\";
  std::string album;               // default: the CD branch caption
  int bitRate = 192;               // kbit/s
  int sampleRate = 44100;
  int libraryOption = kLibraryNone;
  std::atomic<bool> running{false};
  std::atomic<bool> cancel{false};
  int overall = 0;                 // 100 per finished track
  std::vector<std::string> produced;
  // Why the job stopped early (empty when it ran to its end or was cancelled).
  std::string failure;

  std::string outputFolder() const { return baseFolder + album + "\\"; }
};

// What the dialog shows of a running job. Called on the worker's thread.
class ExtractionProgress {
 public:
  virtual ~ExtractionProgress() = default;
  virtual void currentFile(const std::string& path) = 0;
  // The track's percent (0..100) and the whole job's (tracks × 100).
  virtual void progress(int trackPercent, int overall) = 0;
};

struct ExtractionContext {
  CdManager& cd;
  const CdDisc* disc;  // null: no disc
  LibraryServices& services;
  ExtractionProgress* progress = nullptr;
};

// The album name the dialog proposes: the caption, or "caption 1",
// "caption 2", ... while base + name is a folder already.
std::string UniqueAlbumName(const std::string& baseFolder, const std::string& caption);
// The record's `path` text with each of \/:*?<>| made a blank, plus the
// format's extension; a name left with nothing but blanks becomes
// "Track %02d", and one that would make the path too long is cut.
std::string TrackFileName(const SongRecord& track, ExtractFormat format, std::size_t folderLength = 0);

// OK of the dialog, its first step: the base folder and the output folder
// are made; false with text 61247 shown when the output folder cannot be.
bool PrepareOutputFolder(ExtractionJob& job, LibraryServices& services);
// The worker: every track in turn until cancelled, the overwrite question
// through the interaction seam, the files appended to `produced` when the
// library option asks for it.
void RunExtractionWorker(ExtractionJob& job, ExtractionContext& context);

// One track to one file; false when it failed (the partial file removed,
// `failure` says why) or was cancelled (what was written stays).
bool extractWav(ExtractionContext& context, int track, const std::string& path, std::atomic<bool>& cancel,
                int overall, std::string& failure);
bool extractMp3(ExtractionContext& context, int track, const std::string& path, std::atomic<bool>& cancel,
                int bitRate, int sampleRate, int overall, std::string& failure);

// The ID3v1 tag of a new MP3 file: title, artist and album of the record,
// its genre (148 outside 0..147), this year, no comment.
bool WriteId3v1Tag(const std::string& path, const SongRecord& track);

}  // namespace virelo
