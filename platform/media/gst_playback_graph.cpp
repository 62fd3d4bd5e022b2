#include "platform/media/gst_playback_graph.h"

// Before GLib, whose TRUE and FALSE are macros.
#include "platform/win/machine.h"

#include <gst/gst.h>

#include "platform/media/gst_support.h"
#include "platform/media/host_output.h"
#include "platform/media/sound_card.h"

namespace media {
namespace {

// playbin's flags: audio only, through its own volume element.
constexpr guint kPlayFlagAudio = 0x2;
constexpr guint kPlayFlagSoftVolume = 0x10;
// Far beyond any medium, and within the nanoseconds of a gint64.
constexpr double kLongestSeconds = 1e9;

}  // namespace

std::unique_ptr<GstPlaybackGraph> GstPlaybackGraph::Render(const std::string& hostPath) {
  std::string uri = RegularFileUri(hostPath);
  if (uri.empty()) return nullptr;

  std::unique_ptr<MachineClockSink> card;
  GstElement* audioSink = nullptr;
  if (win::CurrentMachine().simulated()) {
    card = std::make_unique<MachineClockSink>(CurrentSoundCard().recordTo);
    audioSink = card->element();
  } else {
    audioSink = gst_element_factory_make("autoaudiosink", nullptr);
  }
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  if (!playbin || !audioSink) {
    if (audioSink) gst_object_unref(gst_object_ref_sink(audioSink));
    if (playbin) gst_object_unref(gst_object_ref_sink(playbin));
    return nullptr;
  }
  gst_object_ref_sink(playbin);
  g_object_set(playbin, "uri", uri.c_str(), "audio-sink", audioSink, "flags", kPlayFlagAudio | kPlayFlagSoftVolume,
               nullptr);

  std::unique_ptr<GstPlaybackGraph> graph(new GstPlaybackGraph(playbin, std::move(card)));
  if (!graph->preroll()) return nullptr;
  graph->listen();
  return graph;
}

GstPlaybackGraph::GstPlaybackGraph(GstElement* playbin, std::unique_ptr<MachineClockSink> card)
    : playbin_(playbin), bus_(gst_element_get_bus(playbin)), card_(std::move(card)) {}

GstPlaybackGraph::~GstPlaybackGraph() {
  if (followsVolume_) ForgetHostOutputVolume(playbin_);
  // The card's thread first, then the graph's own: once the graph is down
  // nothing posts to the bus, and the handler can go.
  card_.reset();
  gst_element_set_state(playbin_, GST_STATE_NULL);
  gst_bus_set_sync_handler(bus_, nullptr, nullptr, nullptr);
  gst_object_unref(bus_);
  gst_object_unref(playbin_);
}

bool GstPlaybackGraph::preroll() { return PrerollPipeline(playbin_, bus_); }

void GstPlaybackGraph::listen() {
  gst_bus_set_sync_handler(
      bus_, [](GstBus* bus, GstMessage* message, gpointer self) -> GstBusSyncReply {
        return static_cast<GstBusSyncReply>(onBusMessage(bus, message, self));
      },
      this, nullptr);
  if (card_) {
    card_->setEnded([this] { queue(GraphEvent::Complete); });
  } else {
    FollowHostOutputVolume(playbin_);
    followsVolume_ = true;
  }
}

int GstPlaybackGraph::onBusMessage(GstBus*, GstMessage* message, void* self) {
  auto* graph = static_cast<GstPlaybackGraph*>(self);
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
      // The card reports its end once it has played it; the graph's end
      // comes as soon as the last buffer is queued.
      if (!graph->card_) graph->queue(GraphEvent::Complete);
      break;
    case GST_MESSAGE_ERROR: {
      bool first = false;
      {
        std::lock_guard lock(graph->eventMutex_);
        first = !graph->errorReported_;
        graph->errorReported_ = true;
      }
      if (first) graph->queue(GraphEvent::ErrorAbort);
      break;
    }
    default:
      break;
  }
  // Nobody reads the bus once the graph is built.
  return GST_BUS_DROP;
}

void GstPlaybackGraph::queue(GraphEvent event) {
  std::function<void()> notify;
  {
    std::lock_guard lock(eventMutex_);
    events_.push_back(event);
    notify = notify_;
  }
  if (notify) notify();
}

void GstPlaybackGraph::setEventNotify(std::function<void()> notify) {
  std::lock_guard lock(eventMutex_);
  notify_ = std::move(notify);
}

std::optional<GraphEvent> GstPlaybackGraph::nextEvent() {
  std::lock_guard lock(eventMutex_);
  if (events_.empty()) return std::nullopt;
  GraphEvent event = events_.front();
  events_.pop_front();
  return event;
}

std::optional<double> GstPlaybackGraph::durationSeconds() {
  gint64 nanoseconds = -1;
  if (!gst_element_query_duration(playbin_, GST_FORMAT_TIME, &nanoseconds) || nanoseconds < 0) return std::nullopt;
  return static_cast<double>(nanoseconds) / static_cast<double>(GST_SECOND);
}

bool GstPlaybackGraph::run() {
  if (gst_element_set_state(playbin_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return false;
  if (card_) card_->run();
  return true;
}

bool GstPlaybackGraph::pause() {
  // The card stops taking the stream and the graph waits on its queue.
  if (card_) {
    card_->pause();
    return true;
  }
  return gst_element_set_state(playbin_, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
}

bool GstPlaybackGraph::stop() { return pause(); }

std::optional<double> GstPlaybackGraph::positionSeconds() {
  if (card_) return card_->positionSeconds();
  gint64 nanoseconds = -1;
  if (!gst_element_query_position(playbin_, GST_FORMAT_TIME, &nanoseconds) || nanoseconds < 0) return std::nullopt;
  return static_cast<double>(nanoseconds) / static_cast<double>(GST_SECOND);
}

bool GstPlaybackGraph::setPositionSeconds(double seconds) {
  // The negated test also takes NaN to the start.
  if (!(seconds > 0)) seconds = 0;
  if (seconds > kLongestSeconds) seconds = kLongestSeconds;
  if (card_) return card_->seek(playbin_, seconds);
  auto at = static_cast<gint64>(seconds * static_cast<double>(GST_SECOND));
  return gst_element_seek_simple(playbin_, GST_FORMAT_TIME,
                                 static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), at) != FALSE;
}

}  // namespace media
