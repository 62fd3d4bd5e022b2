/*
 * Serves a disc's audio by absolute sample position. `read` walks the request in pieces, each
 * inside one track or one silent stretch. For each piece, `trackAt` finds the audio track and
 * where it ends, and `readTrack` supplies its samples from the WAV file or a generated tone. Each
 * WAV path is opened through libsndfile once and kept in `files_`, and the mutex lets only one
 * `read` use those handles and their seek positions at a time.
 */
#include "platform/devices/cdrom/disc_audio.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace devices {

// Owns one libsndfile handle and closes it when the entry is dropped.
struct DiscAudio::OpenFile {
  SNDFILE* file = nullptr;
  SF_INFO info{};
  ~OpenFile() {
    if (file) sf_close(file);
  }
};

DiscAudio::DiscAudio(DiscDescription disc) : disc_(std::move(disc)) {}
DiscAudio::~DiscAudio() = default;

const DiscTrack* DiscAudio::trackAt(std::int64_t at, std::int64_t& end) const {
  const DiscTrack* found = nullptr;
  std::int64_t foundStart = -1;
  // The end starts at the lead-out and is lowered to the next track start below.
  end = static_cast<std::int64_t>(disc_.leadOut) * kCdSamplesPerSector;
  // The track that starts last at or before `at` holds it; the next start
  // above it ends it. Descending tables are taken as they come.
  for (const DiscTrack& t : disc_.tracks) {
    std::int64_t s = static_cast<std::int64_t>(t.start) * kCdSamplesPerSector;
    // The strict `>` keeps the first of two tracks with the same start.
    if (s <= at && s > foundStart) {
      found = &t;
      foundStart = s;
    }
  }
  for (const DiscTrack& t : disc_.tracks) {
    std::int64_t s = static_cast<std::int64_t>(t.start) * kCdSamplesPerSector;
    // Tracks starting at sectors 0 and 1000 with `at` = 500 × 588 give the first track and an end
    // of 588000.
    if (s > at && s < end) end = s;
  }
  // Null before the first track, at or past the lead-out, or in a data track; `end` is still set,
  // so `read` knows how far the silence runs.
  if (!found || at >= static_cast<std::int64_t>(disc_.leadOut) * kCdSamplesPerSector || found->data()) return nullptr;
  return found;
}

bool DiscAudio::readTrack(const DiscTrack& track, std::uint64_t index, std::uint32_t count, std::uint8_t* out) {
  if (!track.audioFile.empty()) {
    // A failed open stays in the map with a null handle, so later reads fail at once without
    // trying to open it again.
    auto& f = files_[track.audioFile];
    if (!f) {
      f = std::make_unique<OpenFile>();
      f->file = sf_open(track.audioFile.c_str(), SFM_READ, &f->info);
    }
    // Only 2-channel 44100 Hz files are taken.
    if (!f->file || f->info.channels != 2 || f->info.samplerate != 44100) return false;
    // Zeroed first, so samples past the file's end stay silent when fewer frames are read than
    // asked for.
    std::memset(out, 0, std::size_t{count} * 4);
    if (index >= static_cast<std::uint64_t>(f->info.frames)) return true;
    if (sf_seek(f->file, static_cast<sf_count_t>(index), SEEK_SET) < 0) return false;
    std::vector<short> samples(std::size_t{count} * 2);
    sf_count_t got = sf_readf_short(f->file, samples.data(), count);
    for (sf_count_t i = 0; i < got * 2; ++i) {
      // Writing the low byte first gives little-endian output whatever the host's byte order.
      auto v = static_cast<std::uint16_t>(samples[static_cast<std::size_t>(i)]);
      out[2 * i] = static_cast<std::uint8_t>(v);
      out[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    return true;
  }
  for (std::uint32_t i = 0; i < count; ++i)
    for (int ch = 0; ch < 2; ++ch) {
      // A track with no file and no tone frequency is silence.
      auto v = static_cast<std::uint16_t>(track.toneHz > 0 ? ToneSample(track.toneHz, track.number, index + i, ch) : 0);
      out[4 * i + 2 * ch] = static_cast<std::uint8_t>(v);
      out[4 * i + 2 * ch + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  return true;
}

bool DiscAudio::read(std::int64_t first, std::uint32_t count, std::uint8_t* out) {
  std::lock_guard lock(mutex_);
  while (count > 0) {
    std::int64_t end = 0;
    const DiscTrack* track = first >= 0 ? trackAt(first, end) : nullptr;
    std::uint32_t n = count;
    // Before LBA 0 the piece runs up to 0: `first` −100 and `count` 300 give 100 silent samples.
    if (first < 0) n = static_cast<std::uint32_t>(std::min<std::int64_t>(count, -first));
    else if (end > first) n = static_cast<std::uint32_t>(std::min<std::int64_t>(count, end - first));
    if (!track) {
      std::memset(out, 0, std::size_t{n} * 4);
    } else {
      // The position within the track's own audio, counted from the track's first sample.
      std::uint64_t index = static_cast<std::uint64_t>(first - std::int64_t{track->start} * kCdSamplesPerSector);
      // A failure returns with `out` already filled up to this piece.
      if (!readTrack(*track, index, n, out)) return false;
    }
    out += std::size_t{n} * 4;
    first += n;
    count -= n;
  }
  return true;
}

}  // namespace devices
