// CD tracks through the controller and the CD engine, over the virtual
// drive (through Scalink, as the music manager reaches it): what reaches
// the drive, and the position its status poll reads.
#include "music/playback/cd_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "music/cd/cd_disc.h"
#include "music/cd/cd_result_codes.h"
#include "music/cd/cd_track_naming.h"
#include "music/cd/tests/support/cd_machine.h"
#include "music/playback/playback_controller.h"
#include "music/playback/tests/recording_frame.h"

namespace {

using devices::CdPlayState;

// The three numbers give the drive's track lengths. The members cd and frame are declared before
// controller, so they already exist when it is built.
class CdPlaybackTest : public testing::Test {
 protected:
  // Track 2 is long enough that it plays on while the test looks.
  CdPlaybackTest() : cdMachine(cdtest::Manager::Xp, {2.0, 30.0, 1.0}), controller(frame, 1252, &cd) {}

  // One record is added per track in track order, so tracks[1] is track 2. The group is then put
  // on screen, so the controller treats it as playable.
  void SetUp() override {
    ASSERT_EQ(cd.initCd(), virelo::kCdOk);
    ASSERT_EQ(cd.readToc(), virelo::kCdOk);
    disc = virelo::BuildCdDisc(cd.toc());
    for (int track = 1; track <= disc.trackCount; ++track) {
      tracks.push_back(std::make_unique<virelo::SongRecord>(virelo::nameCdTrack(disc, track)));
      group.add(tracks.back().get());
    }
    frame.shown = &group;
  }

  devices::CdDriveDescription drive() { return cdMachine.drive()->description(); }
  // The machine's time runs 50 times faster than the host's: waiting this
  // much of the host's time lets at least `ms` of the machine's pass.
  static void letMachineTimePass(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms / 50 + 1)); }
  // Seven ticks make exactly one drive poll, which lands on the seventh tick.
  void pollOnce() {
    for (int i = 0; i < 7; ++i) controller.timerTick();
  }

  cdtest::CdMachine cdMachine;
  virelo::CdManager cd;
  playbacktest::RecordingFrame frame;
  virelo::PlaybackController controller;
  virelo::CdDisc disc;
  virelo::SongGroup group{virelo::CollectionKind::AudioCd, virelo::GroupKind::AllSongs, "Audio CD"};
  std::vector<std::unique_ptr<virelo::SongRecord>> tracks;
};

TEST_F(CdPlaybackTest, ATrackPlaysOnTheDriveAndItsPositionAdvances) {
  ASSERT_EQ(controller.startSong(&group, tracks[1].get()), 1);
  devices::CdDriveDescription d = drive();
  EXPECT_EQ(d.play, CdPlayState::Playing);
  EXPECT_EQ(d.playStart, virelo::TrackStart(disc, 2));
  // Play runs from the track's first frame up to the frame before the next track begins.
  EXPECT_EQ(d.playEnd, virelo::TrackStart(disc, 3) - 1);
  EXPECT_EQ(controller.engines().state(), virelo::kEnginePlaying);
  EXPECT_EQ(controller.engines().position(), 0);

  letMachineTimePass(1500);
  // Ticks that do not poll leave the position at its last reading, which is 0. The redraw count
  // still includes all seven ticks.
  for (int i = 0; i < 6; ++i) controller.timerTick();
  EXPECT_EQ(controller.engines().position(), 0);
  controller.timerTick();
  // Positions move in whole 1/75 s frames: 1500 ms is 112.5 frames, and 112 frames give
  // 112*1000/75 = 1493 ms.
  EXPECT_GE(controller.engines().position(), 1493);
  EXPECT_EQ(frame.redraws, 7);
}

TEST_F(CdPlaybackTest, PauseResumeAndStopReachTheDrive) {
  ASSERT_EQ(controller.startSong(&group, tracks[1].get()), 1);
  letMachineTimePass(1000);
  controller.playPause();
  EXPECT_EQ(drive().play, CdPlayState::Paused);
  EXPECT_EQ(controller.engines().state(), virelo::kEnginePaused);
  controller.playPause();
  EXPECT_EQ(drive().play, CdPlayState::Playing);
  EXPECT_EQ(controller.engines().state(), virelo::kEnginePlaying);
  // Stopping closes the engine, which holds the drive with the pause command.
  frame.shown = nullptr;
  // Once no group is shown, the look becomes Stop, so the next playPause closes the engine instead
  // of pausing.
  controller.refreshPanel();
  controller.playPause();
  EXPECT_EQ(controller.engines().state(), virelo::kNothingOpen);
  EXPECT_EQ(drive().play, CdPlayState::Paused);
}

TEST_F(CdPlaybackTest, ASeekNeverLandsInTheLastSecond) {
  ASSERT_EQ(controller.startSong(&group, tracks[1].get()), 1);
  // The track length is counted in frames, and lastSecondStart is the millisecond position 75
  // frames, one second, before its end.
  std::int64_t frames = virelo::TrackStart(disc, 3) - virelo::TrackStart(disc, 2);
  std::int32_t lastSecondStart = static_cast<std::int32_t>((frames - 75) * 1000 / 75);
  for (std::int32_t ms : {tracks[1]->durationMs - 200, tracks[1]->durationMs + 5000}) {
    EXPECT_EQ(controller.engines().seek(ms), 1);
    EXPECT_EQ(controller.engines().position(), lastSecondStart) << ms;
    EXPECT_EQ(drive().playStart, virelo::TrackStart(disc, 2) + frames - 75) << ms;
  }
  // A negative seek lands on the track's first frame.
  EXPECT_EQ(controller.engines().seek(-5), 1);
  EXPECT_EQ(drive().playStart, virelo::TrackStart(disc, 2));
}

TEST_F(CdPlaybackTest, ADriveThatLostItsStatusPlaysOnWhereItStood) {
  ASSERT_EQ(controller.startSong(&group, tracks[1].get()), 1);
  // 10000 ms is 750 frames, which is where the drive restarts after its status is lost.
  ASSERT_EQ(controller.engines().seek(10000), 1);
  ASSERT_EQ(cd.stopAudio(), virelo::kCdOk);
  ASSERT_EQ(cd.audioStatus(), virelo::kAudioNoStatus);
  pollOnce();
  devices::CdDriveDescription d = drive();
  EXPECT_EQ(d.play, CdPlayState::Playing);
  EXPECT_EQ(d.playStart, virelo::TrackStart(disc, 2) + 750);
}

TEST_F(CdPlaybackTest, TheEndOfTheLastTrackStopsPlayback) {
  // The third track is the short one, so 1500 ms of machine time passes its end. The poll then
  // reports Ended, and with repeat off there is no member after the last one.
  ASSERT_EQ(controller.startSong(&group, tracks[2].get()), 1);
  letMachineTimePass(1500);
  pollOnce();
  EXPECT_EQ(controller.currentSong(), nullptr);
  EXPECT_EQ(controller.engines().state(), virelo::kNothingOpen);
  EXPECT_FALSE(frame.timerRunning);
}

TEST_F(CdPlaybackTest, ATrackNotOnTheDiscDoesNotPlay) {
  virelo::SongRecord missing = virelo::nameCdTrack(disc, 9);
  // The engine is built directly because the controller is not involved. Track 9 does not exist on
  // a three-track disc, so play fails and the drive is left idle.
  virelo::CdEngine engine(cd, missing);
  EXPECT_EQ(engine.play(), 0);
  EXPECT_EQ(engine.state(), virelo::kEngineStopped);
  EXPECT_EQ(drive().play, CdPlayState::Idle);
}

}  // namespace
