// What the simulated sound card plays, written to a WAV file (16-bit PCM,
// stereo, 44,100 Hz) for tests and people to check. One recording per
// process and file: the first write to a file starts it afresh, later
// writes append, and the header is kept right after every write, so the
// file can be read while playing goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace media {

constexpr int kCardRate = 44100;
constexpr int kCardChannels = 2;

// Appends interleaved frames to the recording at a host path; false when
// the file cannot be written (playing goes on regardless).
bool RecordCardOutput(const std::string& hostPath, const std::int16_t* frames, std::size_t frameCount);

}  // namespace media
