// The operations both playback engines offer, whatever plays underneath:
// a file through the media graph, or a CD track through the drive's
// analogue play. Results are 1 for success and 0 for failure.
#pragma once

#include <cstdint>

namespace virelo {

enum EngineState : int {
  kNothingOpen = 0,
  kEnginePlaying = 1,
  kEnginePaused = 2,
  kEngineStopped = 3,
};

class PlaybackEngine {
 public:
  virtual ~PlaybackEngine() = default;
  virtual int play() = 0;
  virtual int pause() = 0;
  // Milliseconds into the song.
  virtual std::int32_t position() = 0;
  virtual int seek(std::int32_t ms) = 0;
  virtual EngineState state() const = 0;
  // Lets go of what the engine holds (the graph, the drive's play); the
  // engine is freed right after.
  virtual void close() = 0;
};

}  // namespace virelo
