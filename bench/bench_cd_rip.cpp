// Ripping a 10-minute disc (ten tracks of a minute) from a virtual drive
// whose reads wander by up to 300 samples, through SCALINK.DLL as the music
// manager reaches it:
//   to WAV   target: at least 200 times real time (x_realtime);
//   to MP3 at 192 kbit/s, side by side in one run with the `lame` program
//            encoding the same PCM from the WAV files in the same stereo
//            mode (-m s, as the music manager configures it); target: the rip
//            within 1.15 times lame alone (ratio), so reading must overlap
//            encoding.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "music/cd/cd_track_naming.h"
#include "music/cd/extraction_job.h"
#include "music/cd/tests/support/cd_machine.h"
#include "platform/win/interaction.h"
#include "platform/win/paths.h"

namespace {

constexpr double kDiscSeconds = 600;

class Texts : public virelo::LibraryServices {
 public:
  const char* text(int) const override { return "%s"; }
  bool autoDownloadLyrics() const override { return false; }
  std::string nowPlayingPath() const override { return {}; }
  void stopPlayback() override {}
};

// One machine for the process: Scalink takes the machine's devices once.
struct Disc {
  Disc() : machine(cdtest::Manager::Xp, std::vector<double>(10, 60.0)) {
    machine.knob("jitter", "300");
    if (cd.initCd() != 0 || cd.readToc() != 0) throw std::runtime_error("no CD drive");
    disc = virelo::BuildCdDisc(cd.toc());
    auto answers = std::make_shared<win::ScriptedInteraction>();
    answers->setStandingAnswer(win::IDYES);
    win::SetInteraction(answers);
  }
  // Seconds on the clock for a rip of the whole disc; false when it failed.
  double rip(virelo::ExtractFormat format, int* jitterErrors) {
    virelo::ExtractionJob job;
    job.format = format;
    job.album = "Bench";
    job.bitRate = 192;
    for (int t = 1; t <= disc.trackCount; ++t) job.tracks.push_back(virelo::nameCdTrack(disc, t));
    virelo::ExtractionContext context{cd, &disc, texts, nullptr};
    if (!virelo::PrepareOutputFolder(job, texts)) return -1;
    auto start = std::chrono::steady_clock::now();
    virelo::RunExtractionWorker(job, context);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *jitterErrors += cd.jitterErrorCount();
    return job.failure.empty() && !job.cancel ? seconds : -1;
  }
  cdtest::CdMachine machine;
  virelo::CdManager cd;
  virelo::CdDisc disc;
  Texts texts;
};

Disc& disc() {
  static Disc d;
  return d;
}

void BM_RipDiscToWav(benchmark::State& state) {
  int errors = 0;
  double total = 0;
  for (auto _ : state) {
    double seconds = disc().rip(virelo::ExtractFormat::Wav, &errors);
    if (seconds < 0) state.SkipWithError("the rip failed");
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["x_realtime"] = kDiscSeconds * static_cast<double>(state.iterations()) / total;
  state.counters["jitter_errors"] = errors;
}
BENCHMARK(BM_RipDiscToWav)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

void BM_RipDiscToMp3BesideLame(benchmark::State& state) {
  int errors = 0;
  double ripTotal = 0, lameTotal = 0;
  std::string tracks = disc().machine.discFolder();
  std::string out = std::filesystem::temp_directory_path() / "kl570-bench-lame.mp3";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int t = 1; t <= 10; ++t) {
      char name[32];
      std::snprintf(name, sizeof name, "/track%02d.wav", t);
      std::string command = "lame --silent -m s -b 192 '" + tracks + name + "' '" + out + "'";
      if (std::system(command.c_str()) != 0) state.SkipWithError("lame failed");
    }
    double lame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double rip = disc().rip(virelo::ExtractFormat::Mp3, &errors);
    if (rip < 0) state.SkipWithError("the rip failed");
    state.SetIterationTime(rip);
    ripTotal += rip;
    lameTotal += lame;
  }
  std::filesystem::remove(out);
  state.counters["lame_s"] = lameTotal / static_cast<double>(state.iterations());
  state.counters["rip_s"] = ripTotal / static_cast<double>(state.iterations());
  state.counters["ratio"] = ripTotal / lameTotal;
  state.counters["jitter_errors"] = errors;
}
BENCHMARK(BM_RipDiscToMp3BesideLame)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
