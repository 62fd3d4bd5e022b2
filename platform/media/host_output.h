// The host's audio output: GStreamer's default sink (the desktop's sound
// server), played at this process's wave-output volume. Every graph that
// plays on the host registers its volume element here while it lives.
#pragma once

#include <cstdint>

typedef struct _GstElement GstElement;

namespace media {

// The wave-output volume (left in the low word, right in the high word)
// for every graph that plays now and later.
void SetHostOutputVolume(std::uint32_t waveVolume);
// Full (0xFFFFFFFF) until it is set.
std::uint32_t HostOutputVolume();

// Applies the current volume to a playbin now and on every change, until
// it is forgotten.
void FollowHostOutputVolume(GstElement* playbin);
void ForgetHostOutputVolume(GstElement* playbin);

}  // namespace media
