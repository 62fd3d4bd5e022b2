// The volume steps of the panel (0..15) on the sound card: one level for
// the wave output (both channels) and the CD-audio line, so that files
// and a CD playing analogue audio follow the same step. Without a mixer
// device the calls do nothing.
#pragma once

#include <cstdint>

namespace virelo {

// Level L writes L × 45055 / 16 (level 15: 0xA4FF); levels are kept in
// 0..16.
void setVolumeLevel(int level);
// The wave output's left channel, at most 45055, in steps of 45055 / 16,
// rounded: a device at 0xFFFF reads as 16, which the panel keeps within
// 0..15. 0 without a mixer device.
int getVolumeLevel();

// The device value of a level, and the level of a device value.
std::uint16_t volumeOfLevel(int level);
int levelOfVolume(std::uint16_t volume);

}  // namespace virelo
