// A media backend for tests: the test says which host paths are media and
// how long each plays; every other path fails to render. Graphs rendered
// for playing do nothing by themselves: the test moves their position and
// ends them, as a listener's time passing would.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/media/media_backend.h"

namespace media {

enum class FakePlayState { Stopped, Running, Paused };

// What a graph rendered for playing shares with its backend.
struct FakePlayback {
  std::string path;
  FakePlayState state = FakePlayState::Stopped;
  double position = 0;
  std::function<void()> notify;
  std::deque<GraphEvent> events;
};

class FakeMediaBackend final : public MediaBackend {
 public:
  // Makes hostPath a medium of the given playing time; nullopt makes it a
  // medium that renders but does not tell its duration.
  void setDuration(const std::string& hostPath, std::optional<double> seconds);
  void remove(const std::string& hostPath);

  std::unique_ptr<MediaGraph> openFile(const std::string& hostPath) override;
  std::unique_ptr<PlaybackGraph> renderFile(const std::string& hostPath) override;

  // The graph rendered for playing that lives now (the last one rendered,
  // when several do), if any.
  std::optional<FakePlayback> playing();
  // How many graphs have been rendered for playing from the path.
  int renders(const std::string& hostPath);
  // Moves the living graph's position; false without one.
  bool setPosition(double seconds);
  // The living graph reports an event, as from its own thread; false
  // without one.
  bool post(GraphEvent event);

 private:
  friend class FakePlaybackGraph;
  void forget(const FakePlayback* playback);

  std::mutex mutex_;
  std::map<std::string, std::optional<double>> media_;
  std::map<std::string, int> renders_;
  std::shared_ptr<FakePlayback> live_;
};

}  // namespace media
