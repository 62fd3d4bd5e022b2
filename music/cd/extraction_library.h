// After an MP3 extraction: the new files go into the PC library through
// the add-files worker (with its duplicate check), and with library option
// 2 into the user list named after the album (found in any letter case,
// or made).
#pragma once

#include "music/cd/extraction_job.h"
#include "music/core/transfer_workers.h"

namespace virelo {

// Nothing is added after a cancelled job or with option 0.
TransferOutcome AddExtractedFiles(const ExtractionJob& job, MusicCollection& library, TransferEnvironment& env);

}  // namespace virelo
