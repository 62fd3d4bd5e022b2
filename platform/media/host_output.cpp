/*
 * Keeps one process-wide output volume and applies it to every playbin registered with it. Follow
 * gives a playbin the current volume and adds it to the set, Set stores a new volume and pushes it
 * to the whole set, and Forget removes a playbin. The set holds raw pointers and takes no
 * references, so Forget has to run before a playbin is released.
 */
#include "platform/media/host_output.h"

#include <gst/gst.h>

#include <atomic>
#include <mutex>
#include <set>

namespace media {
namespace {

// Both 16-bit channels at full, which linearVolume turns into 1.0.
std::atomic<std::uint32_t> g_volume{0xFFFFFFFFu};

struct Followers {
  std::mutex mutex;
  std::set<GstElement*> playbins;
};

Followers& followers() {
  // Allocated and never destroyed, so calls made during static destruction still find the mutex
  // and the set.
  static Followers& f = *new Followers;
  return f;
}

// The two channels' mean as playbin's linear volume (1.0 is the stream as
// it is).
double linearVolume(std::uint32_t waveVolume) {
  // The low half is the left channel and the high half the right; for example 0xFFFF0000 gives
  // left 0 and right 65535, a mean of 0.5.
  double left = waveVolume & 0xFFFFu;
  double right = waveVolume >> 16;
  return (left + right) / 2.0 / 65535.0;
}

}  // namespace

void SetHostOutputVolume(std::uint32_t waveVolume) {
  g_volume.store(waveVolume);
  Followers& f = followers();
  std::lock_guard lock(f.mutex);
  // Runs under the lock, so a concurrent Forget waits until the update has finished.
  for (GstElement* playbin : f.playbins) g_object_set(playbin, "volume", linearVolume(waveVolume), nullptr);
}

std::uint32_t HostOutputVolume() { return g_volume.load(); }

void FollowHostOutputVolume(GstElement* playbin) {
  Followers& f = followers();
  std::lock_guard lock(f.mutex);
  g_object_set(playbin, "volume", linearVolume(g_volume.load()), nullptr);
  f.playbins.insert(playbin);
}

void ForgetHostOutputVolume(GstElement* playbin) {
  Followers& f = followers();
  std::lock_guard lock(f.mutex);
  f.playbins.erase(playbin);
}

}  // namespace media
