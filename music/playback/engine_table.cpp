/*
 * Owns at most one playback engine and forwards the shared operations to it. It keeps typed
 * pointers to the same object so that file-only and CD-only calls reach it without a cast.
 * openSong always closes first, so only one engine lives at a time. Each file engine's notify
 * carries a fresh instance number, which fileEngineOf checks before handing the engine out.
 */
#include "music/playback/engine_table.h"

namespace virelo {

EngineTable::EngineTable(PlaybackFrame& frame, LyricEngine& lyrics, CdManager* cd)
    : frame_(frame), lyrics_(lyrics), cd_(cd) {}

EngineTable::~EngineTable() { close(); }

int EngineTable::openSong(SongRecord& record) {
  // Closing runs even for a CD record with no CD manager, so such a record leaves nothing open and
  // returns 0.
  close();
  if (record.cdTrack != 0) {
    lyrics_.dropLyrics();
    if (!cd_) return 0;
    auto engine = std::make_unique<CdEngine>(*cd_, record);
    cdEngine_ = engine.get();
    engine_ = std::move(engine);
    return 1;
  }
  // The counter rises on each file open, so a message posted by an earlier engine carries a number
  // that fileEngineOf no longer accepts.
  std::intptr_t instance = ++instance_;
  PlaybackFrame* frame = &frame_;
  auto engine = FileEngine::open(record, lyrics_, frame_.autoPlayLyrics(),
                                 [frame, instance] { frame->postMessage(kGraphEventMessage, instance); });
  if (!engine) return 0;
  fileEngine_ = engine.get();
  engine_ = std::move(engine);
  return 1;
}

void EngineTable::close() {
  if (!engine_) return;
  if (fileEngine_) {
    // The graph notifies no more before what it queued is taken away.
    fileEngine_->close();
    frame_.removeQueuedMessages(kGraphEventMessage);
  } else {
    engine_->close();
  }
  engine_.reset();
  fileEngine_ = nullptr;
  cdEngine_ = nullptr;
}

int EngineTable::play() { return engine_ ? engine_->play() : 0; }
int EngineTable::pause() { return engine_ ? engine_->pause() : 0; }
std::int32_t EngineTable::position() { return engine_ ? engine_->position() : 0; }
int EngineTable::seek(std::int32_t ms) { return engine_ ? engine_->seek(ms) : 0; }
EngineState EngineTable::state() const { return engine_ ? engine_->state() : kNothingOpen; }

std::int32_t EngineTable::playingFileNumber() const { return fileEngine_ ? fileEngine_->fileNumber() : -1; }

std::string EngineTable::playingPath() const { return fileEngine_ ? fileEngine_->path() : std::string(); }

FileEngine* EngineTable::fileEngineOf(std::intptr_t instance) {
  // Both tests are needed: after close the number still matches, but fileEngine_ is null.
  return fileEngine_ && instance == instance_ ? fileEngine_ : nullptr;
}

}  // namespace virelo
