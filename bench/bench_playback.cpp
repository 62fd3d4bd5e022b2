// Playback on a simulated machine whose sound card plays in real time
// (time scale 1):
// - from startSong to the first audio buffer reaching the card, for an
//   MP3 started again after its first start (target: at most 150 ms);
// - the CPU the program spends while an MP3 plays, with the panel's
//   100 ms redraw, as a share of one core (target: at most 3 %);
// and the lyric lookup of each redraw on a 2,000-line LRC file (target:
// at most 50 µs per redraw), with the load that builds its index.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "music/core/record_builder.h"
#include "music/core/song_group.h"
#include "music/playback/lyric_display.h"
#include "music/playback/lyric_engine.h"
#include "music/playback/playback_controller.h"
#include "music/playback/tests/recording_frame.h"
#include "platform/testing/temp_machine.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kSong[] = "C:\\Music\\tone.mp3";
constexpr int kSongSeconds = 30;
constexpr int kLyricLines = 2000;

// A machine with a 30-second 128 kbit/s MP3 of a tone, made once.
struct SongMachine {
  std::unique_ptr<kltest::TempMachine> machine;
  virelo::SongRecord record{};
  bool ready = false;
};

SongMachine& TheSongMachine() {
  static SongMachine m;
  if (m.ready) return m;
  m.machine = std::make_unique<kltest::TempMachine>();
  std::string mp3 = m.machine->hostPath(kSong);
  std::string wav = mp3 + ".wav";
  m.machine->writeFile(kSong, "");
  std::string make = "sox -r 44100 -n -c 2 -b 16 '" + wav + "' synth " + std::to_string(kSongSeconds) +
                     " sine 440 vol 0.5 && lame --quiet -b 128 '" + wav + "' '" + mp3 + "'";
  m.ready = std::system(make.c_str()) == 0 && virelo::BuildSongRecord(kSong, m.record);
  return m;
}

struct Player {
  playbacktest::RecordingFrame frame;
  virelo::SongGroup group{virelo::CollectionKind::PcLibrary, virelo::GroupKind::UserList, "bench"};
  virelo::SongRecord record;
  std::unique_ptr<virelo::PlaybackController> controller;

  explicit Player(const virelo::SongRecord& song) : record(song) {
    group.add(&record);
    frame.shown = &group;
    controller = std::make_unique<virelo::PlaybackController>(frame, 1252, nullptr);
  }
  // Starts the song and waits for the card to take its first frames;
  // the time that took, or a negative time when it never came.
  double startToFirstBuffer() {
    auto started = Clock::now();
    if (!controller->startSong(&group, &record)) return -1;
    auto limit = started + std::chrono::seconds(10);
    while (controller->engines().position() <= 0) {
      if (Clock::now() > limit) return -1;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::chrono::duration<double>(Clock::now() - started).count();
  }
  void stop() { controller->engines().close(); }
};

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_StartSongToFirstBuffer(benchmark::State& state) {
  SongMachine& m = TheSongMachine();
  if (!m.ready) return state.SkipWithError("the MP3 could not be made (sox, lame)");
  Player player(m.record);
  // The first start of the process loads the decoders; the figure is for
  // the starts after it.
  if (player.startToFirstBuffer() < 0) return state.SkipWithError("the song did not reach the card");
  player.stop();
  for (auto _ : state) {
    double seconds = player.startToFirstBuffer();
    if (seconds < 0) return state.SkipWithError("the song did not reach the card");
    state.SetIterationTime(seconds);
    player.stop();
  }
}
BENCHMARK(BM_StartSongToFirstBuffer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CpuWhilePlayingAnMp3(benchmark::State& state) {
  SongMachine& m = TheSongMachine();
  if (!m.ready) return state.SkipWithError("the MP3 could not be made (sox, lame)");
  Player player(m.record);
  constexpr int kRedraws = 50;  // five seconds of playing
  double share = 0;
  for (auto _ : state) {
    if (player.startToFirstBuffer() < 0) return state.SkipWithError("the song did not reach the card");
    double cpu = CpuSeconds();
    auto started = Clock::now();
    for (int i = 0; i < kRedraws; ++i) {
      std::this_thread::sleep_until(started + std::chrono::milliseconds(100 * (i + 1)));
      player.controller->timerTick();
    }
    double wall = std::chrono::duration<double>(Clock::now() - started).count();
    share = (CpuSeconds() - cpu) / wall;
    player.stop();
  }
  state.counters["cpu_percent_of_one_core"] = share * 100;
}
BENCHMARK(BM_CpuWhilePlayingAnMp3)->Unit(benchmark::kMillisecond)->Iterations(1);

// 2,000 lines of a few words each, a line every 1.5 s, some with two
// tags, in CR LF lines, behind the usual header tags.
std::string LongLyrics() {
  std::string lrc = "[ti:Long Song]\r\n[ar:Someone]\r\n[al:Somewhere]\r\n[offset:+100]\r\n";
  char tag[32];
  for (int i = 0; i < kLyricLines; ++i) {
    int ms = i * 1500;
    std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", ms / 60000, ms / 1000 % 60, ms / 10 % 100);
    lrc += tag;
    if (i % 10 == 0) {
      int again = ms + 3000000;
      std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", again / 60000, again / 1000 % 60, again / 10 % 100);
      lrc += tag;
    }
    lrc += "the words of line " + std::to_string(i) + " as a singer sings them\r\n";
  }
  return lrc;
}

void BM_LyricLookupPerRedraw(benchmark::State& state) {
  virelo::LyricEngine lyrics(1252);
  lyrics.loadLyricBytes(LongLyrics());
  std::int64_t position = 0;
  for (auto _ : state) {
    // A redraw every 100 ms of a song of 2,000 lines at 1.5 s.
    benchmark::DoNotOptimize(virelo::songRowAt(lyrics, position));
    position = (position + 100) % (kLyricLines * 1500);
  }
}
BENCHMARK(BM_LyricLookupPerRedraw)->Unit(benchmark::kMicrosecond);

void BM_LyricLoad(benchmark::State& state) {
  std::string file = LongLyrics();
  virelo::LyricEngine lyrics(1252);
  for (auto _ : state) {
    lyrics.loadLyricBytes(file);
    benchmark::DoNotOptimize(lyrics.index().lines().size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_LyricLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
