// Downloading 500 songs of 1 MiB each to a HARDDISK player (command 32775:
// the worker thread behind the progress dialog, the free-space and
// duplicate checks, the numbered copies, the list file written once at the
// end), against copying the same files with plain file I/O.
// Target: the download within 1.3 times the plain copy.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "music/core/file_utils.h"
#include "music/core/library_services.h"
#include "music/core/player_commands.h"
#include "platform/testing/temp_machine.h"
#include "platform/win/machine.h"

namespace {

namespace fs = std::filesystem;
using virelo::CollectionKind;
using virelo::MusicCollection;
using virelo::SongRecord;

constexpr int kSongs = 500;
constexpr std::size_t kSongBytes = 1u << 20;

class Services : public virelo::LibraryServices {
 public:
  const char* text(int) const override { return ""; }
  bool autoDownloadLyrics() const override { return true; }
  std::string nowPlayingPath() const override { return {}; }
  void stopPlayback() override {}
};

sim::MachineSpec playerMachine() {
  sim::MachineSpec spec;
  sim::DriveSpec player;
  player.letter = 'E';
  player.type = win::DRIVE_REMOVABLE;
  spec.drives.push_back(player);
  spec.programs.push_back({"Virelo", "C:\\Virelo\\Virelo.exe", ""});
  return spec;
}

std::string songName(int i) { return "song" + std::to_string(i) + ".mp3"; }

// CPU time of the whole process (every thread, user and system), which a
// busy machine disturbs less than the time on the clock.
double processCpuMs() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The machine with the 500 song files on C: and an empty player on E:.
struct Fixture {
  Fixture() : machine(playerMachine()) {
    win::SetProgramIdentity("Virelo");
    machine.writeFile("C:\\Virelo\\Virelo.exe", "MZ");
    std::string bytes(kSongBytes, '\x55');
    for (int i = 0; i < kSongs; ++i) {
      bytes[0] = static_cast<char>(i);
      bytes[1] = static_cast<char>(i >> 8);
      machine.writeFile("C:\\Music\\" + songName(i), bytes);
    }
    fs::create_directories(machine.hostPath("E:\\") + "/plain");
    settle();
  }
  // Written-back pages before each timed run, so that neither side pays
  // for the other's (or the set-up's) dirty pages.
  static void settle() { ::sync(); }
  kltest::TempMachine machine;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_DownloadAllToDiskPlayer(benchmark::State& state) {
  Fixture& f = fixture();
  Services services;
  MusicCollection pc(services);
  pc.setup(CollectionKind::PcLibrary, 0);
  for (int i = 0; i < kSongs; ++i) {
    SongRecord r{};
    std::string path = "C:\\Music\\" + songName(i);
    path.copy(r.path, path.size());
    r.nameOffset = 9;
    r.durationMs = 60000 + i;
    r.fileSize = static_cast<std::int32_t>(kSongBytes);
    pc.addSong(r, nullptr, false);
  }
  virelo::HeadlessUiThread ui;
  virelo::HeadlessProgressDialog dialog(ui);
  virelo::RecordBuilderFrame frame;
  virelo::TransferEnvironment env{ui, dialog, frame, services};
  double cpuMs = 0;
  for (auto _ : state) {
    double cpuStart = processCpuMs();
    MusicCollection player(services);
    player.setup(CollectionKind::DiskPlayer, 'E');
    virelo::PlayerCommandContext ctx{pc, player, true, env, nullptr, {}};
    virelo::PlayerCommandResult result = virelo::DownloadAllMusicToPlayer(ctx);
    if (result.transfer.added != kSongs || !result.saved) state.SkipWithError("the download did not finish");
    cpuMs += processCpuMs() - cpuStart;
    state.PauseTiming();
    virelo::deleteFilesIn("E:\\SYSTEM\\MP3\\");
    virelo::deleteFile("E:\\SYSTEM\\VIRELO.LST");
    Fixture::settle();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kSongs * static_cast<std::int64_t>(kSongBytes));
  state.counters["process_cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
  (void)f;
}
BENCHMARK(BM_DownloadAllToDiskPlayer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same files copied by the host's own file copy, nothing else.
void BM_PlainCopy(benchmark::State& state) {
  Fixture& f = fixture();
  std::string from = f.machine.hostPath("C:\\Music");
  std::string to = f.machine.hostPath("E:\\") + "/plain";
  double cpuMs = 0;
  for (auto _ : state) {
    double cpuStart = processCpuMs();
    for (int i = 0; i < kSongs; ++i)
      fs::copy_file(from + "/" + songName(i), to + "/" + std::to_string(i + 1), fs::copy_options::overwrite_existing);
    cpuMs += processCpuMs() - cpuStart;
    state.PauseTiming();
    for (int i = 0; i < kSongs; ++i) fs::remove(to + "/" + std::to_string(i + 1));
    Fixture::settle();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kSongs * static_cast<std::int64_t>(kSongBytes));
  state.counters["process_cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
