// A playbin rendered for playing: on the host through GStreamer's default
// audio sink at the process's output volume, on a simulated machine into
// the machine's sound card (machine_clock_sink.h). The end of the medium
// and errors come from the graph's threads as queued events.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/media/machine_clock_sink.h"
#include "platform/media/media_backend.h"

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace media {

class GstPlaybackGraph final : public PlaybackGraph {
 public:
  // Renders the file to PAUSED; nullptr when it cannot be rendered.
  static std::unique_ptr<GstPlaybackGraph> Render(const std::string& hostPath);
  ~GstPlaybackGraph() override;

  std::optional<double> durationSeconds() override;
  bool run() override;
  bool pause() override;
  bool stop() override;
  std::optional<double> positionSeconds() override;
  bool setPositionSeconds(double seconds) override;
  void setEventNotify(std::function<void()> notify) override;
  std::optional<GraphEvent> nextEvent() override;

 private:
  GstPlaybackGraph(GstElement* playbin, std::unique_ptr<MachineClockSink> card);
  bool preroll();
  void listen();
  static int onBusMessage(GstBus* bus, GstMessage* message, void* self);
  void queue(GraphEvent event);

  GstElement* playbin_;
  GstBus* bus_;
  std::unique_ptr<MachineClockSink> card_;  // null on the host
  bool followsVolume_ = false;

  std::mutex eventMutex_;
  std::deque<GraphEvent> events_;
  std::function<void()> notify_;
  bool errorReported_ = false;
};

}  // namespace media
