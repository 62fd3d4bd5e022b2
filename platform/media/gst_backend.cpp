#include "platform/media/gst_backend.h"

#include <gst/gst.h>

#include "platform/media/gst_playback_graph.h"
#include "platform/media/gst_support.h"

namespace media {

namespace {

// Some demuxers post the duration shortly after preroll.
constexpr GstClockTime kDurationTimeout = 1 * GST_SECOND;

GstElement* MakeQuietSink() {
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  if (sink) g_object_set(sink, "sync", FALSE, nullptr);
  return sink;
}

class GstGraph final : public MediaGraph {
 public:
  // Takes the references of a playbin and its bus.
  GstGraph(GstElement* pipeline, GstBus* bus) : pipeline_(pipeline), bus_(bus) {}
  ~GstGraph() override {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(bus_);
    gst_object_unref(pipeline_);
  }
  GstGraph(const GstGraph&) = delete;
  GstGraph& operator=(const GstGraph&) = delete;

  std::optional<double> durationSeconds() override {
    if (auto seconds = queryDuration()) return seconds;
    GstMessage* message = gst_bus_timed_pop_filtered(bus_, kDurationTimeout, GST_MESSAGE_DURATION_CHANGED);
    if (!message) return std::nullopt;
    gst_message_unref(message);
    return queryDuration();
  }

 private:
  std::optional<double> queryDuration() {
    gint64 nanoseconds = -1;
    if (!gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &nanoseconds) || nanoseconds < 0) {
      return std::nullopt;
    }
    return static_cast<double>(nanoseconds) / static_cast<double>(GST_SECOND);
  }

  GstElement* pipeline_;
  GstBus* bus_;
};

}  // namespace

std::unique_ptr<MediaGraph> GstMediaBackend::openFile(const std::string& hostPath) {
  std::string uri = RegularFileUri(hostPath);
  if (uri.empty()) return nullptr;

  GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
  GstElement* audioSink = MakeQuietSink();
  GstElement* videoSink = MakeQuietSink();
  if (!pipeline || !audioSink || !videoSink) {
    if (audioSink) gst_object_unref(gst_object_ref_sink(audioSink));
    if (videoSink) gst_object_unref(gst_object_ref_sink(videoSink));
    if (pipeline) gst_object_unref(gst_object_ref_sink(pipeline));
    return nullptr;
  }
  gst_object_ref_sink(pipeline);
  g_object_set(pipeline, "uri", uri.c_str(), "audio-sink", audioSink, "video-sink", videoSink, nullptr);

  GstBus* bus = gst_element_get_bus(pipeline);
  auto graph = std::make_unique<GstGraph>(pipeline, bus);
  if (!PrerollPipeline(pipeline, bus)) return nullptr;
  return graph;
}

std::unique_ptr<PlaybackGraph> GstMediaBackend::renderFile(const std::string& hostPath) {
  return GstPlaybackGraph::Render(hostPath);
}

MediaBackend& GstreamerBackend() {
  static GstMediaBackend backend;
  return backend;
}

}  // namespace media

#if defined(__SANITIZE_ADDRESS__)
// GLib's quark table drops its first block when GStreamer's quarks make it
// grow, on purpose (its readers take no lock). A fast-unwound stack shows
// no more than GLib's allocator for it, so leak checks of builds that use
// GStreamer leave what GLib allocates to GLib.
extern "C" const char* __lsan_default_suppressions() { return "leak:g_malloc\n"; }
#endif
