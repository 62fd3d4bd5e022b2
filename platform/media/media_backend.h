// The media graph: what the programs build for one medium in place of a
// DirectShow filter graph. A backend renders a file into a graph that is
// built but not running; the graph answers what is known of the medium.
// A graph rendered for playing also runs, pauses, stops, seeks and tells
// its position, and reports the end of the medium as an event.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace media {

// One rendered medium. It exists only built; nothing plays until asked.
class MediaGraph {
 public:
  virtual ~MediaGraph() = default;
  // Playing time in seconds; nullopt when the medium does not tell it.
  virtual std::optional<double> durationSeconds() = 0;
};

// The events a playing graph reports, with DirectShow's numbers.
enum class GraphEvent : long {
  Complete = 1,    // the whole medium has been played
  ErrorAbort = 3,  // playing stopped on an error (a file cut short, a decoder failure)
};

// A medium rendered to the machine's audio output. Its calls come from one
// thread (the program's user-interface thread); the graph plays on threads
// of its own and only the event notification comes from them.
class PlaybackGraph : public MediaGraph {
 public:
  // Each false when the graph refuses; the graph's state is then unchanged.
  virtual bool run() = 0;
  virtual bool pause() = 0;
  // Stops playing; the position stays where it was.
  virtual bool stop() = 0;
  // Where playing stands, in seconds of the medium; nullopt when it
  // cannot be told.
  virtual std::optional<double> positionSeconds() = 0;
  virtual bool setPositionSeconds(double seconds) = 0;

  // Called on the graph's own threads each time an event is queued; it
  // must neither block nor call back into the graph. Set it before run;
  // an empty function switches the notification off.
  virtual void setEventNotify(std::function<void()> notify) = 0;
  // Takes the oldest queued event without waiting; nullopt when none.
  virtual std::optional<GraphEvent> nextEvent() = 0;
};

class MediaBackend {
 public:
  virtual ~MediaBackend() = default;
  // Renders the file at a host path (UTF-8) without running it, its
  // outputs going nowhere (for measuring). nullptr when the file cannot be
  // rendered (missing, not a medium, no decoder). Safe to call from any
  // thread.
  virtual std::unique_ptr<MediaGraph> openFile(const std::string& hostPath) = 0;
  // Renders the file for playing through the machine's audio output,
  // paused at its start. nullptr when it cannot be rendered.
  virtual std::unique_ptr<PlaybackGraph> renderFile(const std::string& hostPath) = 0;
};

// The backend of this process: GStreamer unless one was selected.
MediaBackend& CurrentMediaBackend();
// Selects a backend for the whole process (tests); nullptr goes back to
// GStreamer. The caller keeps the backend alive while it is selected.
void SelectMediaBackend(MediaBackend* backend);

// Selects a backend while the object lives, then restores the one before.
class ScopedMediaBackend {
 public:
  explicit ScopedMediaBackend(MediaBackend& backend);
  ~ScopedMediaBackend();
  ScopedMediaBackend(const ScopedMediaBackend&) = delete;
  ScopedMediaBackend& operator=(const ScopedMediaBackend&) = delete;

 private:
  MediaBackend* previous_;
};

}  // namespace media
