/*
 * Writes the card's frames into one WAV file at a time through libsndfile. A call with a new path
 * closes the old file and opens the new one afresh, a call with the same path appends, and the
 * header is refreshed after each write.
 */
#include "platform/media/sink_recording.h"

#include <sndfile.h>

#include <mutex>

namespace media {
namespace {

struct Recording {
  std::mutex mutex;
  std::string path;
  SNDFILE* file = nullptr;  // null after a failed open: that file is not tried again
};

Recording& recording() {
  // The object is never destroyed, so it outlives static destruction at exit.
  static Recording& r = *new Recording;
  return r;
}

}  // namespace

bool RecordCardOutput(const std::string& hostPath, const std::int16_t* frames, std::size_t frameCount) {
  Recording& r = recording();
  std::lock_guard lock(r.mutex);
  // After a failed open the path stays remembered with a null file, so later writes to it fail at
  // once.
  if (r.path != hostPath) {
    if (r.file) sf_close(r.file);
    r.file = nullptr;
    r.path = hostPath;
    SF_INFO info{};
    info.samplerate = kCardRate;
    info.channels = kCardChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    r.file = sf_open(hostPath.c_str(), SFM_WRITE, &info);
    if (r.file) sf_command(r.file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  }
  if (!r.file) return false;
  auto count = static_cast<sf_count_t>(frameCount);
  return sf_writef_short(r.file, frames, count) == count;
}

}  // namespace media
