/*
 * Maps panel levels to 16-bit sound-card volumes in steps of 45055 / 16 and back, and writes or
 * reads one level for the wave output and the CD-audio line.
 */
#include "music/playback/volume_level.h"

#include <algorithm>
#include <cmath>

#include "platform/media/sound_card.h"

namespace virelo {
namespace {

constexpr int kVolumeSpan = 45055;
constexpr int kLevels = 16;
constexpr double kLevelPerStep = 0.0003551215;  // 16 / 45055

}  // namespace

std::uint16_t volumeOfLevel(int level) {
  return static_cast<std::uint16_t>(std::clamp(level, 0, kLevels) * kVolumeSpan / kLevels);
}

int levelOfVolume(std::uint16_t volume) {
  // Rounds to nearest: 22527 × 16 / 45055 ≈ 7.9999, so it reads 8.
  return static_cast<int>(std::lround(std::min<int>(volume, kVolumeSpan) * kLevelPerStep));
}

void setVolumeLevel(int level) {
  std::uint16_t v = volumeOfLevel(level);
  // The same value in both halves sets the left and right channels alike, so 0xA4FF becomes
  // 0xA4FFA4FF.
  media::SetWaveOutVolume(std::uint32_t{v} | (std::uint32_t{v} << 16));
  media::SetCdAudioVolume(v);
}

int getVolumeLevel() {
  std::optional<std::uint32_t> wave = media::WaveOutVolume();
  if (!wave) return 0;
  return levelOfVolume(static_cast<std::uint16_t>(*wave & 0xFFFFu));
}

}  // namespace virelo
