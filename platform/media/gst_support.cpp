#include "platform/media/gst_support.h"

#include <gst/gst.h>

#include <mutex>

namespace media {
namespace {

// A file that has not prerolled by then is taken as unplayable; a local
// file prerolls in milliseconds.
constexpr GstClockTime kPrerollTimeout = 10 * GST_SECOND;

bool waitPrerolled(GstElement* pipeline, GstBus* bus) {
  GstClockTime deadline = gst_util_get_timestamp() + kPrerollTimeout;
  for (;;) {
    GstClockTime now = gst_util_get_timestamp();
    if (now >= deadline) return false;
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, deadline - now, static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
    if (!message) return false;
    bool done = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE;
    bool fromPipeline = GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline);
    gst_message_unref(message);
    if (!done) return false;
    if (fromPipeline) return true;
  }
}

}  // namespace

bool GstreamerReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    GError* error = nullptr;
    ready = gst_init_check(nullptr, nullptr, &error) != FALSE;
    if (error) g_error_free(error);
    if (!ready) return;
    // MP3 is decoded by mpg123, which honours the encoder's gapless
    // information; libav's decoder would otherwise win the tie of ranks.
    if (GstPluginFeature* mpg123 = gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec")) {
      gst_plugin_feature_set_rank(mpg123, GST_RANK_PRIMARY + 1);
      gst_object_unref(mpg123);
    }
  });
  return ready;
}

std::string RegularFileUri(const std::string& hostPath) {
  if (hostPath.empty() || !GstreamerReady()) return {};
  if (!g_file_test(hostPath.c_str(), G_FILE_TEST_IS_REGULAR)) return {};
  GError* error = nullptr;
  gchar* uri = gst_filename_to_uri(hostPath.c_str(), &error);
  if (error) g_error_free(error);
  if (!uri) return {};
  std::string text = uri;
  g_free(uri);
  return text;
}

bool PrerollPipeline(GstElement* pipeline, GstBus* bus) {
  switch (gst_element_set_state(pipeline, GST_STATE_PAUSED)) {
    case GST_STATE_CHANGE_FAILURE: return false;
    case GST_STATE_CHANGE_ASYNC: return waitPrerolled(pipeline, bus);
    default: return true;
  }
}

}  // namespace media
