// The simulated machine's sound card as the end of a GStreamer graph. It
// takes the decoded stream as the card's format (16-bit stereo at 44,100
// Hz) and consumes it in real time on the machine's clock: at a time scale
// of 0.05 a three-second song is played in 150 ms of host time, and its
// position advances as a listener at the machine would hear it. What it
// plays may be recorded to a WAV file (sink_recording.h).
//
// The graph keeps running underneath; pausing the card stops its
// consumption, and the graph waits on the card's full queue.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

typedef struct _GstElement GstElement;
typedef struct _GstSample GstSample;

namespace media {

class MachineClockSink {
 public:
  // recordTo: a WAV file for what is played, empty for none.
  explicit MachineClockSink(std::string recordTo);
  ~MachineClockSink();
  MachineClockSink(const MachineClockSink&) = delete;
  MachineClockSink& operator=(const MachineClockSink&) = delete;

  // The element to hand to playbin as its audio sink (a floating
  // reference, made at the first call); nullptr when an element of it is
  // missing.
  GstElement* element();
  // Called on the card's thread once the end of the stream has been played.
  void setEnded(std::function<void()> ended);

  void run();
  void pause();
  double positionSeconds();
  // A flushing seek of the pipeline the card plays in; what the card held
  // of the old position is dropped.
  bool seek(GstElement* pipeline, double seconds);

 private:
  void consume();
  // Plays the frames of one sample of the given generation, piece by piece
  // on the machine's clock. Called with the lock held.
  void play(std::unique_lock<std::mutex>& lock, GstSample* sample, unsigned generation);
  // Waits until the piece just handed to the card has been played,
  // through pauses; false when a seek or the end of the card came first.
  bool finishPiece(std::unique_lock<std::mutex>& lock, unsigned generation);
  std::int64_t planHostNs(std::int64_t frames) const;
  double positionLocked() const;

  std::string recordTo_;
  double timeScale_;
  GstElement* bin_ = nullptr;
  GstElement* appsink_ = nullptr;
  std::function<void()> ended_;

  // Held across a pull from the queue, so that a seek never races a
  // sample of the old position into the card.
  std::mutex pullMutex_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
  bool started_ = false;
  bool quit_ = false;
  bool running_ = false;
  bool drained_ = false;  // the end was played (until the next seek)
  unsigned generation_ = 0;

  // The clock: frames played since the anchor, which moves on every start,
  // resume, seek and underrun.
  bool anchored_ = false;
  std::int64_t anchorHostNs_ = 0;
  std::int64_t anchorFrames_ = 0;
  // The piece being played, and where playing stands between pieces.
  bool inPiece_ = false;
  double pieceStart_ = 0, pieceSeconds_ = 0;
  std::int64_t pieceHostNs_ = 0;
  double held_ = 0;
};

// Frames the simulated card has played in this process, for watching
// playing from outside (benchmarks).
std::uint64_t CardFramesPlayed();

}  // namespace media
