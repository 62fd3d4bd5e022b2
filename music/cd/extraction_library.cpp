/*
 * Passes an extraction's produced files to the add-files transfer, together with the album's user
 * list when option 2 asks for one.
 */
#include "music/cd/extraction_library.h"

namespace virelo {

TransferOutcome AddExtractedFiles(const ExtractionJob& job, MusicCollection& library, TransferEnvironment& env) {
  TransferOutcome none;
  if (job.cancel || job.libraryOption == kLibraryNone || job.produced.empty()) return none;
  SongGroup* list = nullptr;
  if (job.libraryOption == kLibraryAddAndList) {
    list = library.findList(job.album);
    // An album name the collection refuses as a list name leaves list null, so the files go only
    // into the library.
    if (!list && library.isValidListName(job.album)) list = library.addList(job.album);
  }
  TransferBatch batch;
  batch.paths = job.produced;
  return RunAddFilesTransfer(batch, library, list, env);
}

}  // namespace virelo
