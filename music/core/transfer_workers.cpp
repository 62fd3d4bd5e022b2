#include "music/core/transfer_workers.h"

#include "music/core/file_utils.h"
#include "music/core/music_collection_text.h"
#include "music/core/transfer_messages.h"
#include "music/core/text_argument.h"
#include "music/core/transfer_rules.h"
#include "platform/win/ansi_text.h"
#include "platform/win/files.h"
#include "platform/win/interaction.h"
#include "platform/win/sync.h"

namespace virelo {
namespace {

constexpr char kMessageCaption[] = "Virelo";

bool isPlayer(CollectionKind kind) { return kind == CollectionKind::DiskPlayer || kind == CollectionKind::FlashPlayer; }

// One run of a worker: what it walks, where it puts things, and what it
// reports back. The worker thread fills `outcome`; the run reads it once
// the thread has ended.
struct WorkerJob {
  enum class Kind { Copy, AddFiles, Upload };

  Kind kind;
  const TransferBatch& batch;
  MusicCollection* target;
  SongGroup* targetList;
  std::string folder;
  TransferEnvironment& env;
  bool checkPlayer = false;
  TransferOutcome outcome;

  // Worker-to-dialog messages. The file name is posted: the worker need not
  // wait for the label, and the step sent after the file comes behind it,
  // so the dialog still shows each file before its step.
  void show(const std::string& name) {
    TransferProgressDialog* dialog = &env.dialog;
    env.ui.post([dialog, name] { dialog->setCurrentFile(name); });
  }
  // After each file: the bar steps, and a Cancel ends the run.
  bool stepAndGoOn() {
    env.ui.send([&] {
      env.dialog.stepIt();
      return std::intptr_t{0};
    });
    if (!env.dialog.cancelled()) return true;
    outcome.end = TransferEnd::Cancelled;
    return false;
  }
  void endDialog() {
    TransferProgressDialog* dialog = &env.dialog;
    env.ui.post([dialog] { dialog->endDialog(); });
  }
  void showError(int text) {
    win::MessageBoxA(nullptr, env.services.text(text), kMessageCaption, win::MB_OK | win::MB_ICONERROR);
  }

  // The free-space rule, when the checks are on; false ends the batch.
  bool roomFor(std::uint64_t bytes) {
    if (!checkPlayer) return true;
    switch (CheckFreeSpace(*target, bytes)) {
      case FreeSpaceVerdict::Passes: return true;
      case FreeSpaceVerdict::NoRoom: showError(kNoRoomText); break;
      case FreeSpaceVerdict::QueryFailed: break;
    }
    outcome.end = TransferEnd::NoRoom;
    return false;
  }

  // A song of the same name and duration on the player: Yes replaces it,
  // No keeps it and skips the new one.
  bool askReplace(const std::string& name) {
    std::string question = FillTextArgument(env.services.text(kReplaceDuplicateText), name);
    return win::MessageBoxA(nullptr, question.c_str(), kMessageCaption, win::MB_YESNO | win::MB_ICONQUESTION) ==
           win::IDYES;
  }

  // Adds a song that replaces `old` (or none). A disk player keeps the old
  // song until the new one is copied under its own number, so that a copy
  // that fails (a full disk, an unplugged player) leaves the player as it
  // was; a flash player's copy takes the old file's own name, so the old
  // song goes first.
  bool replaceWith(const SongRecord& record, SongRecord* old, SongGroup* list) {
    if (old && target->kind() != CollectionKind::DiskPlayer) {
      target->removeSong(old);
      old = nullptr;
    }
    if (!add(record, list, true)) return false;
    if (old) target->removeSong(old);
    return true;
  }

  // What the target already has of this song: a duplicate, or on a flash
  // player whatever holds its file name (a song, or a plain file: `old`
  // stays nullptr). False when nothing is in the way.
  bool inTheWay(const SongRecord& record, SongRecord*& old) {
    old = FindTransferDuplicate(*target, record);
    return old || FindNameTaken(*target, record, old);
  }

  bool add(const SongRecord& record, SongGroup* list, bool copy) {
    if (target->addSong(record, list, copy)) {
      ++outcome.added;
      return true;
    }
    showError(kCopyFailedText);
    outcome.end = TransferEnd::CopyFailed;
    return false;
  }

  void copySongs() {
    for (const SongRecord& song : batch.songs) {
      show(fileNamePartOf(song));
      if (!roomFor(fileSizeOf(pathOf(song)))) return;
      SongRecord* old = nullptr;
      if (inTheWay(song, old) && !(isPlayer(target->kind()) && askReplace(fileNamePartOf(song)))) {
        ++outcome.skipped;
      } else if (!replaceWith(song, old, targetList)) {
        return;
      }
      if (!stepAndGoOn()) return;
    }
  }

  void addFiles() {
    for (const std::string& path : batch.paths) {
      SongRecord record{};
      bool built = env.ui.send([&] { return std::intptr_t{env.frame.onBuildSongRecord(path, record) ? 1 : 0}; });
      if (!built) {
        ++outcome.skipped;
        if (!stepAndGoOn()) return;
        continue;
      }
      std::string name = fileNamePartOf(record);
      show(name);
      if (!roomFor(static_cast<std::uint32_t>(record.fileSize))) return;
      if (batch.scanMode == 1) {
        if (!add(record, nullptr, false)) return;
      } else {
        SongRecord* old = nullptr;
        bool taken = inTheWay(record, old);
        if (taken && !isPlayer(target->kind())) {
          // The library keeps one record per file: the list gets the one it has.
          if (targetList) targetList->add(old);
          ++outcome.skipped;
        } else if (taken && !askReplace(name)) {
          ++outcome.skipped;
        } else if (!replaceWith(record, old, targetList)) {
          return;
        }
      }
      if (!stepAndGoOn()) return;
    }
  }

  void upload() {
    std::string base = folder;
    if (win::EndsWithPathSeparator(base)) base.pop_back();
    for (const SongRecord& song : batch.songs) {
      std::string name = fileNamePartOf(song);
      show(name);
      // The copy keeps the attributes it gets; a failed copy is passed over.
      if (win::CopyFileA(pathOf(song).c_str(), (base + "\\" + name).c_str(), win::FALSE))
        ++outcome.added;
      else
        ++outcome.skipped;
      if (!stepAndGoOn()) return;
    }
  }

  void work() {
    switch (kind) {
      case Kind::Copy: copySongs(); break;
      case Kind::AddFiles: addFiles(); break;
      case Kind::Upload: upload(); break;
    }
    endDialog();
  }
};

win::DWORD workerMain(win::LPVOID parameter) {
  // Lowered here, before any work, so that the worker never runs a step at
  // normal priority (a thread cannot be started suspended on this layer).
  win::SetThreadPriority(win::GetCurrentThread(), win::THREAD_PRIORITY_BELOW_NORMAL);
  static_cast<WorkerJob*>(parameter)->work();
  return 0;
}

TransferOutcome runJob(WorkerJob& job) {
  TransferEnvironment& env = job.env;
  TransferDialogSetup setup;
  setup.caption = env.services.text(kTransferCaptionText);
  setup.cancelText = env.services.text(kTransferCancelId);
  setup.labelText = env.services.text(kTransferLabelId);
  setup.rangeMax = job.kind == WorkerJob::Kind::AddFiles ? static_cast<int>(job.batch.paths.size())
                                                         : static_cast<int>(job.batch.songs.size());
  if (job.batch.scanMode == 1) {
    setup.cancelShown = false;
  } else if (job.target && isPlayer(job.target->kind())) {
    job.checkPlayer = true;
    setup.animationShown = true;
  }
  win::HANDLE thread = nullptr;
  env.dialog.run(setup, [&] {
    thread = win::CreateThread(nullptr, 0, workerMain, &job, 0, nullptr);
    if (!thread) {
      job.outcome.end = TransferEnd::NotStarted;
      env.dialog.endDialog();
    }
  });
  if (thread) {
    win::WaitForSingleObject(thread, win::INFINITE);
    win::CloseHandle(thread);
  }
  return job.outcome;
}

}  // namespace

TransferOutcome RunCopyTransfer(const TransferBatch& batch, MusicCollection& target, SongGroup* targetList,
                                TransferEnvironment& env) {
  WorkerJob job{WorkerJob::Kind::Copy, batch, &target, targetList, {}, env, false, {}};
  return runJob(job);
}

TransferOutcome RunAddFilesTransfer(const TransferBatch& batch, MusicCollection& target, SongGroup* targetList,
                                    TransferEnvironment& env) {
  WorkerJob job{WorkerJob::Kind::AddFiles, batch, &target, targetList, {}, env, false, {}};
  return runJob(job);
}

TransferOutcome RunUploadTransfer(const TransferBatch& batch, const std::string& folder, TransferEnvironment& env) {
  WorkerJob job{WorkerJob::Kind::Upload, batch, nullptr, nullptr, folder, env, false, {}};
  return runJob(job);
}

}  // namespace virelo
