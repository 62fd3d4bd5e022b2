// The controller over the deterministic media backend: the test plays the
// listener's part (a song ends when the test ends it) and the window's
// (which group is on screen, which messages are served).
#include "music/playback/playback_controller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "music/playback/tests/recording_frame.h"
#include "platform/media/fake_backend.h"
#include "platform/testing/temp_machine.h"
#include "platform/win/paths.h"

namespace {

using playbacktest::RecordingFrame;
using virelo::PlayLook;
using virelo::SongGroup;
using virelo::SongRecord;

class ControllerTest : public testing::Test {
 protected:
  // backend is declared before selectBackend, and frame before controller, so each is built before
  // it is used. Group one gets song0 to song2, and group two gets song3, each with a 3 s duration
  // in the backend.
  ControllerTest() : selectBackend(backend), controller(frame, 1252, nullptr) {
    groups.push_back(std::make_unique<SongGroup>(virelo::CollectionKind::PcLibrary, virelo::GroupKind::UserList, "one"));
    groups.push_back(std::make_unique<SongGroup>(virelo::CollectionKind::PcLibrary, virelo::GroupKind::UserList, "two"));
    for (int i = 0; i < 3; ++i) addSong(*groups[0]);
    addSong(*groups[1]);
    frame.shown = groups[0].get();
  }

  SongRecord* addSong(SongGroup& group) {
    auto record = std::make_unique<SongRecord>();
    std::string path = "C:\\Music\\song" + std::to_string(songs.size()) + ".mp3";
    // Copies the path with its terminator, and the name comes from the total song count, so the
    // names differ across both groups.
    std::memcpy(record->path, path.c_str(), path.size() + 1);
    backend.setDuration(win::HostPathOf(path), 3.0);
    group.add(record.get());
    songs.push_back(std::move(record));
    return songs.back().get();
  }
  SongGroup& one() { return *groups[0]; }
  SongRecord* member(int i) { return one().members()[static_cast<std::size_t>(i)]; }
  // Returns -1 when nothing is current.
  int currentIndex() { return controller.currentSong() ? one().indexOf(controller.currentSong()) : -1; }
  std::string hostPathOf(const SongRecord* record) { return win::HostPathOf(record->path); }
  // The graph reports an event from its own thread; the window serves it.
  void graphReports(media::GraphEvent event) {
    ASSERT_TRUE(backend.post(event));
    // Serves the queued messages as the window would, which passes the engine's instance to
    // controller.graphEvents.
    frame.pump(controller);
  }

  kltest::TempMachine machine;
  media::FakeMediaBackend backend;
  media::ScopedMediaBackend selectBackend;
  RecordingFrame frame;
  virelo::PlaybackController controller;
  std::vector<std::unique_ptr<SongGroup>> groups;
  std::vector<std::unique_ptr<SongRecord>> songs;
};

TEST_F(ControllerTest, StartingASongPlaysItWithTheTimerAndTheMark) {
  ASSERT_EQ(controller.startSong(&one(), member(1)), 1);
  EXPECT_EQ(controller.playingGroup(), &one());
  EXPECT_EQ(controller.currentSong(), member(1));
  EXPECT_EQ(std::strcmp(controller.nowPlaying().path, member(1)->path), 0);
  EXPECT_EQ(backend.playing()->state, media::FakePlayState::Running);
  EXPECT_TRUE(frame.timerRunning);
  EXPECT_EQ(frame.marked, member(1));
  EXPECT_EQ(frame.panel.look, PlayLook::Pause);
  EXPECT_TRUE(frame.panel.playEnabled);
  EXPECT_TRUE(frame.panel.navEnabled);
  EXPECT_EQ(frame.panel.showing, &controller.nowPlaying());
  EXPECT_EQ(controller.playingPath(), "C:\\Music\\song1.mp3");
  EXPECT_EQ(controller.playingFileNumber(), 0);
  // Null arguments return 0 before anything is closed, so the song already playing is unaffected.
  EXPECT_EQ(controller.startSong(nullptr, member(0)), 0);
  EXPECT_EQ(controller.startSong(&one(), nullptr), 0);
}

TEST_F(ControllerTest, EndNextAndPreviousFollowTheRepeatMode) {
  enum Action { End, Next, Previous };
  struct Case {
    Action action;
    int repeat;
    int from;
    int expected;  // -1: playback stops
  } cases[] = {
      {End, 0, 0, 1},  {End, 0, 2, -1},  {End, 1, 2, 0},      {End, 2, 1, 1},       {Next, 0, 0, 1},
      {Next, 0, 2, 0}, {Next, 2, 1, 2},  {Previous, 0, 0, 2}, {Previous, 1, 2, 1}, {Previous, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "action " << c.action << " repeat " << c.repeat << " from " << c.from);
    controller.setRepeatMode(c.repeat);
    ASSERT_EQ(controller.startSong(&one(), member(c.from)), 1);
    // Counting renders shows that the expected file was opened again, even when the same song
    // repeats.
    int rendersBefore = c.expected < 0 ? 0 : backend.renders(hostPathOf(member(c.expected)));
    switch (c.action) {
      case End: graphReports(media::GraphEvent::Complete); break;
      case Next: controller.nextSong(); break;
      case Previous: controller.previousSong(); break;
    }
    EXPECT_EQ(currentIndex(), c.expected);
    if (c.expected >= 0) {
      EXPECT_EQ(backend.renders(hostPathOf(member(c.expected))), rendersBefore + 1);
      EXPECT_EQ(controller.engines().state(), virelo::kEnginePlaying);
      EXPECT_EQ(frame.marked, member(c.expected));
    } else {
      EXPECT_EQ(controller.engines().state(), virelo::kNothingOpen);
      EXPECT_FALSE(frame.timerRunning);
      EXPECT_EQ(frame.marked, nullptr);
      EXPECT_EQ(frame.panel.showing, nullptr);
      EXPECT_EQ(frame.panel.look, PlayLook::Play);
      // After a stop, refreshPanel arms the shown group, which here is still group one.
      EXPECT_EQ(controller.playingGroup(), &one());
    }
  }
}

TEST_F(ControllerTest, NextWithShuffleWalksTheShuffleOrderAndWrapsToItsFirstEntry) {
  controller.setShuffle(true);
  controller.playPause();
  ASSERT_EQ(one().shuffleCount, 3);
  std::vector<int> order(one().shuffleOrder.begin(), one().shuffleOrder.end() - 1);
  EXPECT_EQ(currentIndex(), order[0]);
  controller.nextSong();
  EXPECT_EQ(currentIndex(), order[1]);
  controller.nextSong();
  EXPECT_EQ(currentIndex(), order[2]);
  controller.nextSong();
  // Next from the last entry wraps because step forces repeat-all; the song's end with repeat off
  // does not.
  EXPECT_EQ(currentIndex(), order[0]);
  // At the end of the order with repeat off, playback stops.
  controller.previousSong();
  EXPECT_EQ(currentIndex(), order[2]);
  graphReports(media::GraphEvent::Complete);
  EXPECT_EQ(currentIndex(), -1);
}

TEST_F(ControllerTest, ASongAddedToThePlayingGroupMixesTheOrderAgain) {
  controller.setShuffle(true);
  controller.playPause();
  std::vector<std::int32_t> before = one().shuffleOrder;
  addSong(one());
  controller.nextSong();
  // Adding a song made the count 4, which no longer matched, so the next step rebuilt the order.
  EXPECT_EQ(one().shuffleCount, 4);
  EXPECT_NE(one().shuffleOrder, before);
}

TEST_F(ControllerTest, AnotherGroupOnScreenLetsTheSongEndThenStops) {
  ASSERT_EQ(controller.startSong(&one(), member(0)), 1);
  frame.shown = groups[1].get();
  controller.refreshPanel();
  // The playing group is off screen, so the button shows Stop and next and previous are disabled,
  // while the song plays on.
  EXPECT_EQ(frame.panel.look, PlayLook::Stop);
  EXPECT_FALSE(frame.panel.navEnabled);
  EXPECT_EQ(controller.engines().state(), virelo::kEnginePlaying);
  graphReports(media::GraphEvent::Complete);
  EXPECT_EQ(controller.currentSong(), nullptr);
  EXPECT_EQ(controller.engines().state(), virelo::kNothingOpen);
  // The song ended while group two was shown, so nothing follows it and the shown group is armed.
  // Its one song enables play.
  EXPECT_EQ(controller.playingGroup(), groups[1].get());
  EXPECT_EQ(frame.panel.look, PlayLook::Play);
  EXPECT_TRUE(frame.panel.playEnabled);
}

TEST_F(ControllerTest, TheStopLookStopsAtOnceAndArmsTheShownGroup) {
  ASSERT_EQ(controller.startSong(&one(), member(0)), 1);
  frame.shown = groups[1].get();
  controller.refreshPanel();
  controller.playPause();
  EXPECT_EQ(controller.engines().state(), virelo::kNothingOpen);
  EXPECT_FALSE(frame.timerRunning);
  EXPECT_EQ(controller.playingGroup(), groups[1].get());
  EXPECT_EQ(controller.currentSong(), nullptr);
  EXPECT_EQ(frame.panel.look, PlayLook::Play);
  // The next press plays the shown group from its first song.
  controller.playPause();
  EXPECT_EQ(controller.currentSong(), groups[1]->members()[0]);
}

TEST_F(ControllerTest, PlayPausePausesAndResumesKeepingTheDisplay) {
  controller.playPause();
  EXPECT_EQ(currentIndex(), 0);
  EXPECT_EQ(frame.panel.look, PlayLook::Pause);
  controller.playPause();
  EXPECT_EQ(backend.playing()->state, media::FakePlayState::Paused);
  EXPECT_EQ(controller.engines().state(), virelo::kEnginePaused);
  EXPECT_FALSE(frame.timerRunning);
  EXPECT_EQ(frame.panel.look, PlayLook::Play);
  EXPECT_EQ(frame.panel.showing, &controller.nowPlaying());
  int starts = frame.timerStarts;
  controller.playPause();
  EXPECT_EQ(backend.playing()->state, media::FakePlayState::Running);
  // Resuming starts the timer again but does not reopen the file, so the render count stays at 1.
  EXPECT_EQ(frame.timerStarts, starts + 1);
  EXPECT_EQ(backend.renders(hostPathOf(member(0))), 1);
}

TEST_F(ControllerTest, NothingShownMeansNothingToPlay) {
  frame.shown = nullptr;
  controller.playPause();
  // With no group shown, startSong gets null pointers. nextSong, having no current song, falls
  // back to playPause and fails the same way.
  controller.nextSong();
  EXPECT_EQ(controller.engines().state(), virelo::kNothingOpen);
  EXPECT_FALSE(frame.panel.playEnabled);
  EXPECT_FALSE(frame.panel.navEnabled);
}

TEST_F(ControllerTest, ASongThatCannotStartIsTakenOutAndNothingPlays) {
  // Removing the file from the backend makes the open fail. The recording frame then takes the
  // record out of the group.
  backend.remove(hostPathOf(member(1)));
  SongRecord* broken = member(1);
  EXPECT_EQ(controller.startSong(&one(), broken), 0);
  EXPECT_EQ(frame.refused, std::vector<const SongRecord*>{broken});
  EXPECT_FALSE(one().contains(broken));
  EXPECT_EQ(controller.currentSong(), nullptr);
  EXPECT_EQ(controller.engines().state(), virelo::kNothingOpen);
  EXPECT_FALSE(frame.timerRunning);
  // refreshPanel after the refusal sets the armed group back to the shown one.
  EXPECT_EQ(controller.playingGroup(), &one());
}

TEST_F(ControllerTest, AnErrorInTheGraphEndsTheSong) {
  ASSERT_EQ(controller.startSong(&one(), member(0)), 1);
  graphReports(media::GraphEvent::ErrorAbort);
  EXPECT_EQ(currentIndex(), 1);
}

TEST_F(ControllerTest, EventsOfAnEngineClosedMeanwhileAreIgnored) {
  ASSERT_EQ(controller.startSong(&one(), member(0)), 1);
  ASSERT_TRUE(backend.post(media::GraphEvent::Complete));
  std::intptr_t first = frame.posted().back().second;
  // Closing the engine takes its queued message away.
  controller.nextSong();
  EXPECT_EQ(frame.queued(), 0u);
  EXPECT_EQ(currentIndex(), 1);
  // One that slipped through is not the open engine's.
  controller.graphEvents(first);
  EXPECT_EQ(currentIndex(), 1);
  EXPECT_EQ(controller.engines().state(), virelo::kEnginePlaying);
}

TEST_F(ControllerTest, TheTimerRedrawsEveryTick) {
  ASSERT_EQ(controller.startSong(&one(), member(0)), 1);
  backend.setPosition(1.2345);
  for (int i = 0; i < 10; ++i) controller.timerTick();
  EXPECT_EQ(frame.redraws, 10);
  // 1.2345 s reads as 1234 ms. No CD engine is present, so the ticks only redraw.
  EXPECT_EQ(controller.engines().position(), 1234);
}

TEST_F(ControllerTest, LyricsFollowTheSettingWhenASongOpens) {
  machine.writeFile("C:\\Music\\song0.LRC", "[00:01]one\r\n");
  ASSERT_EQ(controller.startSong(&one(), member(0)), 1);
  EXPECT_EQ(member(0)->hasLyrics, 1);
  EXPECT_TRUE(controller.lyrics().lyricsLoaded());
  EXPECT_EQ(controller.lyrics().lyricLineAt(1000), "one");

  frame.lyricsSetting = false;
  ASSERT_EQ(controller.startSong(&one(), member(0)), 1);
  // With the setting off, no lyrics are loaded, but the record's flag from the earlier start stays
  // at 1; song1 has no lyric file, so its flag is 0.
  EXPECT_EQ(member(0)->hasLyrics, 1);
  EXPECT_FALSE(controller.lyrics().lyricsLoaded());
  ASSERT_EQ(controller.startSong(&one(), member(1)), 1);
  EXPECT_EQ(member(1)->hasLyrics, 0);
}

TEST(PlayablePath, ANumberedSongIsTheMusicFolderAndItsNumber) {
  SongRecord record{};
  std::strcpy(record.path, "E:\\SYSTEM\\MP3\\Song Name.mp3");
  EXPECT_EQ(virelo::PlayablePathOf(record), "E:\\SYSTEM\\MP3\\Song Name.mp3");
  record.fileNumber = 12;
  // A file number replaces the file name with the number, while the folder part of the path stays.
  EXPECT_EQ(virelo::PlayablePathOf(record), "E:\\SYSTEM\\MP3\\12");
}

}  // namespace
