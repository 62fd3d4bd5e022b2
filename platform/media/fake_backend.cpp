/*
 * An in-memory MediaBackend. A map from path to duration decides which paths open and render, a
 * count per path records the renders, and one shared FakePlayback record stands for the graph
 * rendered most recently. The playback graph and the backend's test-side calls (setPosition, post,
 * playing) read and write that record under the backend's single mutex, so they always see the
 * same state. A graph that is destroyed clears live_ only while it is still the current one.
 */
#include "platform/media/fake_backend.h"

namespace media {

namespace {

// Holds only the duration copied at open; a later setDuration or remove does not change graphs
// that are already open.
class FakeGraph final : public MediaGraph {
 public:
  explicit FakeGraph(std::optional<double> seconds) : seconds_(seconds) {}
  std::optional<double> durationSeconds() override { return seconds_; }

 private:
  std::optional<double> seconds_;
};

}  // namespace

class FakePlaybackGraph final : public PlaybackGraph {
 public:
  // The graph keeps a reference to the backend and locks backend_.mutex_ in every method and in
  // its destructor, so the backend must outlive every graph rendered from it.
  FakePlaybackGraph(FakeMediaBackend& backend, std::shared_ptr<FakePlayback> playback, std::optional<double> seconds)
      : backend_(backend), playback_(std::move(playback)), seconds_(seconds) {}
  // The shared_ptr keeps this graph's record alive even after a newer render has replaced live_;
  // forget then finds a different pointer and leaves the newer record alone.
  ~FakePlaybackGraph() override { backend_.forget(playback_.get()); }

  std::optional<double> durationSeconds() override { return seconds_; }
  bool run() override { return set(FakePlayState::Running); }
  bool pause() override { return set(FakePlayState::Paused); }
  bool stop() override { return set(FakePlayState::Stopped); }
  // Nothing advances the position; it is whatever the test or setPositionSeconds last stored.
  std::optional<double> positionSeconds() override {
    std::lock_guard lock(backend_.mutex_);
    return playback_->position;
  }
  bool setPositionSeconds(double seconds) override {
    std::lock_guard lock(backend_.mutex_);
    playback_->position = seconds;
    return true;
  }
  void setEventNotify(std::function<void()> notify) override {
    std::lock_guard lock(backend_.mutex_);
    playback_->notify = std::move(notify);
  }
  std::optional<GraphEvent> nextEvent() override {
    std::lock_guard lock(backend_.mutex_);
    if (playback_->events.empty()) return std::nullopt;
    GraphEvent event = playback_->events.front();
    playback_->events.pop_front();
    return event;
  }

 private:
  // Every state change succeeds, and no transition is refused.
  bool set(FakePlayState state) {
    std::lock_guard lock(backend_.mutex_);
    playback_->state = state;
    return true;
  }

  FakeMediaBackend& backend_;
  std::shared_ptr<FakePlayback> playback_;
  std::optional<double> seconds_;
};

void FakeMediaBackend::setDuration(const std::string& hostPath, std::optional<double> seconds) {
  std::lock_guard lock(mutex_);
  media_[hostPath] = seconds;
}

void FakeMediaBackend::remove(const std::string& hostPath) {
  std::lock_guard lock(mutex_);
  media_.erase(hostPath);
}

std::unique_ptr<MediaGraph> FakeMediaBackend::openFile(const std::string& hostPath) {
  std::lock_guard lock(mutex_);
  auto found = media_.find(hostPath);
  if (found == media_.end()) return nullptr;
  return std::make_unique<FakeGraph>(found->second);
}

std::unique_ptr<PlaybackGraph> FakeMediaBackend::renderFile(const std::string& hostPath) {
  std::lock_guard lock(mutex_);
  auto found = media_.find(hostPath);
  if (found == media_.end()) return nullptr;
  // A render is only counted for a known path, so a failed render leaves renders() unchanged.
  ++renders_[hostPath];
  // Each render replaces live_, so playing, setPosition and post reach only the newest graph.
  live_ = std::make_shared<FakePlayback>();
  live_->path = hostPath;
  return std::make_unique<FakePlaybackGraph>(*this, live_, found->second);
}

std::optional<FakePlayback> FakeMediaBackend::playing() {
  std::lock_guard lock(mutex_);
  if (!live_) return std::nullopt;
  // Returns a copy, a snapshot that later changes do not touch.
  return *live_;
}

int FakeMediaBackend::renders(const std::string& hostPath) {
  std::lock_guard lock(mutex_);
  auto found = renders_.find(hostPath);
  return found == renders_.end() ? 0 : found->second;
}

bool FakeMediaBackend::setPosition(double seconds) {
  std::lock_guard lock(mutex_);
  if (!live_) return false;
  live_->position = seconds;
  return true;
}

bool FakeMediaBackend::post(GraphEvent event) {
  // notify is copied under the lock and called after it is released, so a callback that calls
  // nextEvent, which takes the same non-recursive mutex, does not deadlock.
  std::function<void()> notify;
  {
    std::lock_guard lock(mutex_);
    if (!live_) return false;
    live_->events.push_back(event);
    notify = live_->notify;
  }
  if (notify) notify();
  return true;
}

void FakeMediaBackend::forget(const FakePlayback* playback) {
  std::lock_guard lock(mutex_);
  // Compares pointers only: forgetting a record that is no longer live does nothing.
  if (live_.get() == playback) live_.reset();
}

}  // namespace media
