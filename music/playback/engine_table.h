// The one table of engine operations: whichever engine the open song
// needed (the CD engine for a CD track, else the file engine), called
// through the same operations. Every operation answers 0 while no engine
// is open, so a state of 0 means that nothing is open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "music/cd/cd_manager.h"
#include "music/playback/cd_engine.h"
#include "music/playback/file_engine.h"
#include "music/playback/lyric_engine.h"
#include "music/playback/playback_frame.h"

namespace virelo {

class EngineTable {
 public:
  // cd: the CD manager, or nullptr where there is none (no CD track opens).
  EngineTable(PlaybackFrame& frame, LyricEngine& lyrics, CdManager* cd);
  ~EngineTable();
  EngineTable(const EngineTable&) = delete;
  EngineTable& operator=(const EngineTable&) = delete;

  // Closes the open engine, then opens the one the record needs; 1 on
  // success. The record's hasLyrics is set from the song's lyric file.
  int openSong(SongRecord& record);
  void close();
  bool isOpen() const { return engine_ != nullptr; }

  int play();
  int pause();
  std::int32_t position();
  int seek(std::int32_t ms);
  EngineState state() const;

  // The open file's number (-1 when no file is open) and path (empty).
  std::int32_t playingFileNumber() const;
  std::string playingPath() const;

  // The file engine behind an instance number of message 0x94F; nullptr
  // when that engine is no longer the open one.
  FileEngine* fileEngineOf(std::intptr_t instance);
  CdEngine* cdEngine() { return cdEngine_; }

 private:
  PlaybackFrame& frame_;
  LyricEngine& lyrics_;
  CdManager* cd_;
  std::unique_ptr<PlaybackEngine> engine_;
  FileEngine* fileEngine_ = nullptr;
  CdEngine* cdEngine_ = nullptr;
  // Each file engine's instance number: a message of an engine closed
  // meanwhile never reaches the next one.
  std::intptr_t instance_ = 0;
};

}  // namespace virelo
