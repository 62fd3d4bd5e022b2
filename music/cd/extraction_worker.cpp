/*
 * Runs an extraction job. It checks the output folder, then for each track builds the file name,
 * asks before overwriting a non-empty file, extracts to WAV or MP3 and tags an MP3. Progress goes
 * to the optional ExtractionProgress. Any failure sets cancel, which stops the loop before the
 * next track. Paths are collected in produced while a library option is set and the job is not
 * cancelled.
 */
#include <cstdio>

#include "music/cd/extraction_job.h"
#include "music/core/file_utils.h"
#include "music/core/text_argument.h"
#include "platform/win/files.h"
#include "platform/win/interaction.h"
#include "platform/win/sync.h"

namespace virelo {
namespace {

bool nonEmptyFile(const std::string& path) {
  win::DWORD attributes = win::GetFileAttributesA(path.c_str());
  // A missing path or a folder counts as no file, so only an existing file with bytes raises the
  // overwrite question.
  if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY)) return false;
  return fileSizeOf(path) != 0;
}

}  // namespace

bool PrepareOutputFolder(ExtractionJob& job, LibraryServices& services) {
  // The base folder's result is not checked; the output folder check below decides.
  if (!isFolder(job.baseFolder)) makeFolder(job.baseFolder, false);
  std::string folder = job.outputFolder();
  if (isFolder(folder)) return true;
  makeFolder(folder, false);
  if (isFolder(folder)) return true;
  std::string text = FillTextArgument(services.text(61247), folder);
  win::MessageBoxA(nullptr, text.c_str(), "", win::MB_OK | win::MB_ICONERROR);
  job.failure = text;
  return false;
}

void RunExtractionWorker(ExtractionJob& job, ExtractionContext& context) {
  job.running = true;
  std::string folder = job.outputFolder();
  if (!isFolder(folder)) {
    // Setting cancel also makes AddExtractedFiles add nothing for this job.
    job.cancel = true;
    job.running = false;
    return;
  }
  for (const SongRecord& track : job.tracks) {
    if (job.cancel) break;
    std::string path = folder + TrackFileName(track, job.format, folder.size());
    if (context.progress) context.progress->currentFile(path);
    bool write = true;
    if (nonEmptyFile(path)) {
      std::string question = FillTextArgument(context.services.text(61217), path);
      if (win::MessageBoxA(nullptr, question.c_str(), "", win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES)
        win::DeleteFileA(path.c_str());
      else
        write = false;
    }
    if (write) {
      bool ok = true;
      if (job.format == ExtractFormat::Wav) {
        ok = extractWav(context, track.cdTrack, path, job.cancel, job.overall, job.failure);
      } else if (job.format == ExtractFormat::Mp3) {
        ok = extractMp3(context, track.cdTrack, path, job.cancel, job.bitRate, job.sampleRate, job.overall, job.failure);
        if (ok && !job.cancel && !WriteId3v1Tag(path, track)) {
          ok = false;
          job.failure = "cannot write the tag of " + path;
        }
      }
      // A failed track sets cancel, so the next iteration breaks and this path is not recorded.
      if (!ok) job.cancel = true;
    }
    if (job.libraryOption != kLibraryNone && !job.cancel) job.produced.push_back(path);
    // Each processed track adds 100, so the total reaches tracks × 100 only when no cancel ended
    // the loop.
    job.overall += 100;
    if (context.progress) context.progress->progress(100, job.overall);
  }
  job.running = false;
}

}  // namespace virelo
