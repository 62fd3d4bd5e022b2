// The audio of a disc as the drive reads it: 16-bit little-endian stereo
// samples addressed from LBA 0 on, taken from each track's WAV file or its
// generated tone. Before LBA 0, past the lead-out, in a data track and past
// the end of a track's file the samples are silence.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/devices/cdrom/disc_description.h"

namespace devices {

class DiscAudio {
 public:
  explicit DiscAudio(DiscDescription disc);
  ~DiscAudio();
  DiscAudio(const DiscAudio&) = delete;
  DiscAudio& operator=(const DiscAudio&) = delete;

  // Fills `count` stereo samples (4 bytes each) from the absolute sample
  // position `first` (LBA × 588 + sample); false when a track's audio file
  // cannot be read.
  bool read(std::int64_t first, std::uint32_t count, std::uint8_t* out);

 private:
  struct OpenFile;
  // The audio track holding sample `at`, or nullptr; `end` becomes the
  // first sample after it.
  const DiscTrack* trackAt(std::int64_t at, std::int64_t& end) const;
  bool readTrack(const DiscTrack& track, std::uint64_t index, std::uint32_t count, std::uint8_t* out);

  DiscDescription disc_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<OpenFile>> files_;
};

}  // namespace devices
