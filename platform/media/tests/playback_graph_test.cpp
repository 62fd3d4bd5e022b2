// Graphs rendered for playing on a simulated machine: what the machine's
// sound card plays, on the machine's clock, and what it records.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/media/gst_backend.h"
#include "platform/media/machine_clock_sink.h"
#include "platform/media/sound_card.h"
#include "platform/media/tests/media_files.h"
#include "platform/testing/temp_machine.h"

namespace {

using mediatest::ScratchFolder;

// Long enough for any machine to play a few seconds of audio at the test's
// time scale; reaching it is a failure, never a measurement.
constexpr auto kPatience = std::chrono::seconds(60);

// Differs from the default spec only in its time scale.
sim::MachineSpec ScaledMachine(double timeScale) {
  sim::MachineSpec spec;
  spec.settings.timeScale = timeScale;
  return spec;
}

// Collects a graph's events as its notification brings them.
class EventWatch {
 public:
  explicit EventWatch(media::PlaybackGraph& graph) : graph_(graph) {
    // The notification only counts, since it must not call back into the graph; next() takes the
    // event later on the test thread.
    graph.setEventNotify([this] {
      std::lock_guard lock(mutex_);
      ++notified_;
      arrived_.notify_all();
    });
  }
  // Notification is switched off before the watch is destroyed, so the graph's threads never reach
  // a destroyed object.
  ~EventWatch() { graph_.setEventNotify({}); }

  // Waits for the next event; nullopt when none came in time.
  std::optional<media::GraphEvent> next() {
    std::unique_lock lock(mutex_);
    // Each notification stands for one queued event and taken_ counts those handed out, so an
    // event notified before next() is called is still seen.
    arrived_.wait_for(lock, kPatience, [&] { return notified_ > taken_; });
    if (notified_ == taken_) return std::nullopt;
    ++taken_;
    lock.unlock();
    return graph_.nextEvent();
  }

 private:
  media::PlaybackGraph& graph_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  int notified_ = 0, taken_ = 0;
};

class PlaybackGraphTest : public testing::Test {
 protected:
  // Keeps the card's other settings and changes only where it records.
  void recordTo(const std::string& path) {
    media::SoundCardState card = media::CurrentSoundCard();
    card.recordTo = path;
    ASSERT_TRUE(media::WriteSoundCard(card));
  }

  ScratchFolder scratch;
  media::GstMediaBackend backend;
};

TEST_F(PlaybackGraphTest, TheCardPlaysTheDecodedSongOnTheMachineClockAndReportsItsEnd) {
  // At time scale 0.05, the three seconds of tone take at least 150 ms of host time.
  kltest::TempMachine machine(ScaledMachine(0.05));
  ASSERT_TRUE(mediatest::MakeToneMp3(scratch, "tone.mp3", 3));
  std::string reference = scratch.path("reference.wav");
  // mpg123 decodes the same MP3 to be compared sample by sample with what the card recorded.
  ASSERT_TRUE(mediatest::RunTool("mpg123 -q -w '" + reference + "' '" + scratch.path("tone.mp3") + "'"));
  recordTo(scratch.path("heard.wav"));

  auto graph = backend.renderFile(scratch.path("tone.mp3"));
  ASSERT_NE(graph, nullptr);
  EventWatch events(*graph);
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(graph->run());
  EXPECT_EQ(events.next(), media::GraphEvent::Complete);
  // Three seconds of the machine's time are 150 ms of the host's at least.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
  EXPECT_NEAR(graph->positionSeconds().value_or(0), 3.0, 0.05);

  auto compared = mediatest::CompareWavFiles(scratch.path("heard.wav"), reference);
  ASSERT_TRUE(compared.has_value());
  // Equal frame counts and a difference of at most 0.0001 mean the card recorded the whole decoded
  // stream unaltered.
  EXPECT_EQ(compared->framesA, compared->framesB);
  EXPECT_LE(compared->maximumDifference, 0.0001);
}

TEST_F(PlaybackGraphTest, PositionHoldsWhilePausedAndMovesToASeek) {
  kltest::TempMachine machine(ScaledMachine(0.1));
  ASSERT_TRUE(mediatest::MakeToneMp3(scratch, "tone.mp3", 6));
  auto graph = backend.renderFile(scratch.path("tone.mp3"));
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->positionSeconds(), 0.0);
  ASSERT_TRUE(graph->run());
  std::uint64_t before = media::CardFramesPlayed();
  while (media::CardFramesPlayed() - before < 44100) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(graph->pause());
  double paused = *graph->positionSeconds();
  // Frames count as played when they are handed over, so the position can trail the count by up to
  // one piece.
  EXPECT_GT(paused, 0.9);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Exact equality holds because a paused card returns held_ unchanged.
  EXPECT_EQ(*graph->positionSeconds(), paused);

  ASSERT_TRUE(graph->setPositionSeconds(4.5));
  // The seek sets the held position at once, before any sample of the new position arrives.
  EXPECT_EQ(*graph->positionSeconds(), 4.5);
  ASSERT_TRUE(graph->run());
  EventWatch events(*graph);
  EXPECT_EQ(events.next(), media::GraphEvent::Complete);
  EXPECT_NEAR(*graph->positionSeconds(), 6.0, 0.05);
}

TEST_F(PlaybackGraphTest, AFileCutShortEndsWhereItsDataEnds) {
  kltest::TempMachine machine(ScaledMachine(0.05));
  ASSERT_TRUE(mediatest::MakeToneMp3(scratch, "tone.mp3", 4));
  // Halving the file keeps roughly the first two seconds of the four-second tone, and playing must
  // still end with Complete.
  std::filesystem::resize_file(scratch.path("tone.mp3"), std::filesystem::file_size(scratch.path("tone.mp3")) / 2);
  auto graph = backend.renderFile(scratch.path("tone.mp3"));
  ASSERT_NE(graph, nullptr);
  EventWatch events(*graph);
  ASSERT_TRUE(graph->run());
  EXPECT_EQ(events.next(), media::GraphEvent::Complete);
  EXPECT_NEAR(*graph->positionSeconds(), 2.0, 0.2);
}

TEST_F(PlaybackGraphTest, RefusesWhatIsNotAMedium) {
  kltest::TempMachine machine;
  // Text, an empty file and a missing path each yield no graph.
  scratch.write("notes.mp3", std::string(4000, 'x'));
  scratch.write("empty.mp3", "");
  for (const char* name : {"notes.mp3", "empty.mp3", "missing.mp3"})
    EXPECT_EQ(backend.renderFile(scratch.path(name)), nullptr) << name;
}

TEST_F(PlaybackGraphTest, TheCardKeepsItsVolumesInTheMachine) {
  kltest::TempMachine machine;
  // The new machine has no device.ini, so the volumes are the full defaults.
  EXPECT_EQ(media::WaveOutVolume(), 0xFFFFFFFFu);
  ASSERT_TRUE(media::SetWaveOutVolume(0xA4FFA4FFu));
  ASSERT_TRUE(media::SetCdAudioVolume(0xA4FF));
  EXPECT_EQ(media::WaveOutVolume(), 0xA4FFA4FFu);
  EXPECT_EQ(media::CdAudioVolume(), 0xA4FF);
  std::ifstream stored(machine.folder() + "/devices/audio/device.ini");
  std::string text((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  // The stored volume is written as eight hex digits.
  EXPECT_NE(text.find("Wave=0xA4FFA4FF"), std::string::npos);

  media::SoundCardState card = media::CurrentSoundCard();
  // Without a mixer, each setter fails and each getter is empty.
  card.mixer = false;
  ASSERT_TRUE(media::WriteSoundCard(card));
  EXPECT_FALSE(media::SetWaveOutVolume(0));
  EXPECT_FALSE(media::SetCdAudioVolume(0));
  EXPECT_FALSE(media::WaveOutVolume().has_value());
  EXPECT_FALSE(media::CdAudioVolume().has_value());
}

}  // namespace
