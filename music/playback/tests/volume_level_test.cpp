/*
 * Checks the mapping between panel levels and device values in both directions. On a temporary
 * machine it then checks that one level set reaches both channels of the wave output and the
 * CD-audio line. Without a mixer, neither volume changes and the level reads 0.
 */
#include "music/playback/volume_level.h"

#include <gtest/gtest.h>

#include "platform/media/sound_card.h"
#include "platform/testing/temp_machine.h"

namespace {

TEST(VolumeLevel, LevelsAreStepsOf45055Sixteenths) {
  struct Case {
    int level;
    std::uint16_t volume;
  } cases[] = {{0, 0}, {1, 2815}, {8, 22527}, {15, 0xA4FF}, {16, 0xAFFF}, {-3, 0}, {40, 0xAFFF}};
  for (const Case& c : cases) EXPECT_EQ(virelo::volumeOfLevel(c.level), c.volume) << c.level;
  // Reading back rounds to nearest. 1407 × 16 / 45055 ≈ 0.4997 gives 0, and 1408 gives 0.50001,
  // which rounds up to 1. 0xFFFF is capped at 45055 and reads 16.
  struct Back {
    std::uint16_t volume;
    int level;
  } backs[] = {{0, 0}, {0xA4FF, 15}, {0xAFFF, 16}, {0xFFFF, 16}, {22527, 8}, {1407, 0}, {1408, 1}};
  for (const Back& b : backs) EXPECT_EQ(virelo::levelOfVolume(b.volume), b.level) << b.volume;
}

TEST(VolumeLevel, OneLevelForTheWaveOutputAndTheCdLine) {
  kltest::TempMachine machine;
  virelo::setVolumeLevel(15);
  EXPECT_EQ(media::WaveOutVolume(), 0xA4FFA4FFu);
  EXPECT_EQ(media::CdAudioVolume(), 0xA4FF);
  EXPECT_EQ(virelo::getVolumeLevel(), 15);
  ASSERT_TRUE(media::SetWaveOutVolume(0xFFFFFFFFu));
  EXPECT_EQ(virelo::getVolumeLevel(), 16);
}

TEST(VolumeLevel, WithoutAMixerNothingHappens) {
  kltest::TempMachine machine;
  media::SoundCardState card;
  card.mixer = false;
  card.waveVolume = 0x1234;
  ASSERT_TRUE(media::WriteSoundCard(card));
  virelo::setVolumeLevel(15);
  EXPECT_EQ(virelo::getVolumeLevel(), 0);
  card = media::CurrentSoundCard();
  EXPECT_EQ(card.waveVolume, 0x1234u);
  EXPECT_EQ(card.cdAudioVolume, 0xFFFF);
}

}  // namespace
