// What every GStreamer graph of the process shares: GStreamer initialised
// once with the decoders ranked as the kit wants them, and the wait for a
// graph to be built.
#pragma once

#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;

namespace media {

// Initialises GStreamer at the first call; false when it cannot start.
bool GstreamerReady();

// The URI of a regular file at a host path, after GStreamer is ready;
// empty when either fails.
std::string RegularFileUri(const std::string& hostPath);

// Sets the pipeline to PAUSED and waits (bounded) until it is complete;
// false on an error or when the wait runs out.
bool PrerollPipeline(GstElement* pipeline, GstBus* bus);

}  // namespace media
