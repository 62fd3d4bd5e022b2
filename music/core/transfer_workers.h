// The three transfer workers and the runs that start them: the command's
// user-interface thread opens progress dialog 226, a worker thread at
// below-normal priority walks the batch file by file, and the run returns
// when the worker has ended. Songs added before a stop stay added; the
// caller saves the collection afterwards in every case.
#pragma once

#include <string>

#include "music/core/library_services.h"
#include "music/core/music_collection.h"
#include "music/core/transfer_batch.h"
#include "music/core/transfer_progress_dialog.h"
#include "music/core/transfer_record_request.h"
#include "music/core/transfer_ui_thread.h"

namespace virelo {

// What a run talks to: the user-interface thread, the dialog, the main
// frame (message 0x40C) and the texts.
struct TransferEnvironment {
  UiThread& ui;
  TransferProgressDialog& dialog;
  RecordBuildRequests& frame;
  LibraryServices& services;
};

enum class TransferEnd {
  Finished,
  Cancelled,
  NoRoom,       // 61236 shown, or the free-space query failed
  CopyFailed,   // 61237 shown
  NotStarted,   // the worker thread could not be started
};

struct TransferOutcome {
  TransferEnd end = TransferEnd::Finished;
  int added = 0;    // songs added (or files uploaded)
  int skipped = 0;  // duplicates left alone and files whose information could not be read
};

// Copies the batch's song records into the target (and the target list,
// when given), copying their files onto a player.
TransferOutcome RunCopyTransfer(const TransferBatch& batch, MusicCollection& target, SongGroup* targetList,
                                TransferEnvironment& env);
// Builds a record for each of the batch's paths and adds it likewise; in
// scan mode without copying, without a list and without questions.
TransferOutcome RunAddFilesTransfer(const TransferBatch& batch, MusicCollection& target, SongGroup* targetList,
                                    TransferEnvironment& env);
// Copies the files of the batch's songs into a PC folder as folder + "\" +
// file name, replacing a file of that name; failed copies are passed over.
TransferOutcome RunUploadTransfer(const TransferBatch& batch, const std::string& folder, TransferEnvironment& env);

}  // namespace virelo
