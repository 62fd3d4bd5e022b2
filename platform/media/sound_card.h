// The machine's sound card as the programs reach it: the wave-output
// volume (both channels in one value, left in the low word, as
// waveOutSetVolume takes it), the volume of the mixer's CD-audio source
// line, and, on a simulated machine, where its output is recorded.
//
// On the host the wave volume is this process's output volume, applied to
// every graph that plays; the host has no analogue CD line, so the CD
// volume calls do nothing. A simulated machine keeps its card in
// devices/audio/device.ini of its folder:
//
//   [Device]  Kind=soundcard
//             Mixer=1          0: the machine has no mixer device, every
//                              volume call does nothing
//   [Mixer]   Wave=0xFFFFFFFF  the wave-output volume
//             CdAudio=0xFFFF   the CD-audio line's volume
//   [Sink]    Record=FILE      a WAV file (host path) that receives what
//                              the card plays; empty: nothing is recorded
//
// A machine without the file has a card with both volumes at full and no
// recording.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace media {

struct SoundCardState {
  bool mixer = true;
  std::uint32_t waveVolume = 0xFFFFFFFFu;
  std::uint16_t cdAudioVolume = 0xFFFF;
  std::string recordTo;
};

// The card of the current machine.
SoundCardState CurrentSoundCard();
// Writes the card of a simulated machine (through a temporary file, so
// that a reader sees the old or the new one); false on the host or when it
// cannot be written.
bool WriteSoundCard(const SoundCardState& card);

// What the programs call. Each setter is false (and changes nothing) when
// there is no mixer device; each getter nullopt then.
bool SetWaveOutVolume(std::uint32_t volume);
std::optional<std::uint32_t> WaveOutVolume();
bool SetCdAudioVolume(std::uint16_t volume);
std::optional<std::uint16_t> CdAudioVolume();

}  // namespace media
