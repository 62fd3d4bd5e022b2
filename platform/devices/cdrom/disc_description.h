// The disc in a virtual CD drive, as a readable file (disc.ini) beside its
// audio:
//
//   [Disc]
//   LeadOut=60000        start of the lead-out (LBA)
//   [Track 1]            one section per table-of-contents entry, in order
//   Number=1             the track number the table gives (default: the
//                        section's own number)
//   Control=0            the control nibble: 0 audio, 4 data
//   Start=0              start address (LBA)
//   Audio=track01.wav    the track's audio from its first sector on: a
//                        44,100 Hz 16-bit stereo file (WAV or anything
//                        libsndfile reads), relative to the disc file's
//                        folder; audio past its end is silence
//   Tone=440             or a generated tone of that frequency (a sine
//                        with a faint noise, so that no stretch of it
//                        repeats another)
//
// A track with neither is silent; a data track's sectors read as zeros.
// The file may describe what no pressed disc holds (no tracks, 100 tracks,
// descending addresses, a lead-out before the last track): the drive
// answers the table as it stands, so that readers can be tried on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devices {

constexpr std::uint32_t kCdSectorBytes = 2352;
constexpr std::uint32_t kCdSamplesPerSector = 588;  // stereo samples of 4 bytes
constexpr std::uint32_t kCdSectorsPerSecond = 75;
// The most table-of-contents entries a disc file may give.
constexpr std::size_t kMaxDiscEntries = 120;

struct DiscTrack {
  std::uint8_t number = 1;
  std::uint8_t control = 0;
  std::uint32_t start = 0;
  std::string audioFile;  // host path, empty for none
  double toneHz = 0;      // 0 for none
  bool data() const { return (control & 0x04) != 0; }
};

struct DiscDescription {
  std::vector<DiscTrack> tracks;
  std::uint32_t leadOut = 0;
};

// Reads a disc file; nothing with a message when it is missing or makes no
// sense as a file (a track without a start, more than kMaxDiscEntries).
std::optional<DiscDescription> ReadDiscDescription(const std::string& file, std::string* error = nullptr);
// Writes one; audio paths are written as they are given (relative to the
// file's folder when they are plain names).
bool WriteDiscDescription(const std::string& file, const DiscDescription& disc);

// The sample of the generated tone of a track at a stereo sample index
// counted from the track's start, for one channel (0 left, 1 right).
std::int16_t ToneSample(double hz, std::uint8_t track, std::uint64_t index, int channel);

// What `kl570 vcd make-disc` writes: disc.ini in `folder` with one
// generated WAV file per audio track (trackNN.wav, tones of different
// pitch), tracks back to back from LBA 0; with a data track, it follows
// the last audio track after the session gap of a multisession disc
// (11,250 sectors) and holds 300 sectors. Nothing with a message.
std::optional<std::string> MakeDisc(const std::string& folder, const std::vector<double>& trackSeconds,
                                    bool dataTrack, std::string* error = nullptr);

}  // namespace devices
