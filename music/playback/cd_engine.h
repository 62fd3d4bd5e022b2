// The CD engine: a track of the audio CD played by the drive itself
// (analogue play through the CD manager). Its position is the one the
// controller's status poll last read from the drive.
#pragma once

#include <cstdint>

#include "music/cd/cd_manager.h"
#include "music/core/song_record.h"
#include "music/playback/playback_engine.h"

namespace virelo {

// What a status poll found.
enum class CdPoll { Playing, Ended };

class CdEngine final : public PlaybackEngine {
 public:
  // A copy of the track's record; stopped at position 0.
  CdEngine(CdManager& cd, const SongRecord& record);

  // Stopped: plays the track from its start on the first drive. Paused:
  // resumes, and answers 0 as the drive's own resume does. Playing: 0.
  int play() override;
  int pause() override;
  std::int32_t position() override;
  // Never into the track's last second.
  int seek(std::int32_t ms) override;
  EngineState state() const override { return state_; }
  // Holds the drive's play (the pause command).
  void close() override;

  // The status poll of every seventh timer tick while the track plays:
  // the end of play, a restart where it stood when the drive lost its
  // status, else the position the drive reports.
  CdPoll poll();

 private:
  // The track's first and last sector from the table of contents; false
  // when no entry has the record's track number.
  bool trackSectors(std::uint32_t& first, std::uint32_t& last) const;

  CdManager& cd_;
  SongRecord record_;
  EngineState state_ = kEngineStopped;
  std::int32_t position_ = 0;
};

}  // namespace virelo
