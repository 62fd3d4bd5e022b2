// A full format-and-download of a 64 MiB virtual player on a simulated
// Windows XP machine (re-partition, the four system drives written and
// verified, the data drive's FAT32 boot area, FATs and root directory
// written and read back), against writing and reading back the same number
// of bytes in 64 KiB chunks with plain file I/O, both in each iteration.
// Target: the format-and-download within 1.5 times the plain writes (the
// counter "ratio").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/player/player_description.h"
#include "platform/devices/player/player_setup.h"
#include "platform/devices/player/virtual_player.h"
#include "platform/sim/machine_builder.h"
#include "platform/testing/temp_machine.h"
#include "platform/win/paths.h"
#include "tools/kl570/fw_components.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_resource.h"
#include "updater/device/kv_disk.h"
#include "updater/device/kv_progress.h"
#include "updater/device/kv_result_codes.h"
#include "updater/device/kv_updater.h"
#include "updater/device/kv_usb_msc_dev.h"

namespace {

using Clock = std::chrono::steady_clock;

// The process's processor time (every thread), which a busy machine
// disturbs less than the wall clock.
double processorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Timing {
  double wall = 0, processor = 0;
};

constexpr std::uint64_t kPlayerBytes = 64ull << 20;
constexpr std::size_t kChunkBytes = 65536;

class SilentProgress : public pendrel::CKvProgress {
 public:
  SilentProgress() : CKvProgress("CKvProgress") {}
  void SetTotal(std::int32_t) override {}
  void BeginTask(std::int32_t, std::int32_t) override {}
  void Step(std::int32_t) override {}
  void StepTotal() override {}
};

sim::MachineSpec xpMachine() {
  sim::MachineSpec spec;
  spec.settings = *sim::SettingsForOs("xp");
  spec.settings.timeScale = 0.01;
  return spec;
}

// The machine with the player and the firmware files in C:\fw, and the
// updater's objects.
struct Fixture {
  Fixture() : machine(xpMachine()), resource(&config, 0x0409) {
    devices::PlayerOptions options;
    options.size = kPlayerBytes;
    folder = devices::AddVirtualPlayer(options).value_or("");
    const auto& files = kl570::FirmwareComponents();
    for (std::size_t i = 0; i < files.size(); ++i)
      machine.writeFile("C:\\fw\\" + files[i].fileName, kl570::ComponentFileBytes(files[i], i, {1, 1, 0}, {1, 1, 0}));
    win::SetCurrentDirectoryA("C:\\fw");
    config.SetResource(&resource);
    resource.SetErrorInfo(updater.m_errorInfo);
    updater.m_resource = &resource;
    updater.m_progress = &progress;
  }

  // The bytes the sequence writes (and reads back): every system drive's
  // allocation, and on the data drive the track before the partition, the
  // reserved area, both FATs, the root directory and the sectors after the
  // last cylinder.
  std::uint64_t writtenBytes() const {
    std::uint64_t bytes = 0;
    for (const devices::LogicalDrive& d : devices::VirtualPlayer::At(folder)->description().drives) {
      if (d.type == devices::kSystemDriveType) bytes += d.size;
      if (d.type != devices::kDataDriveType) continue;
      pendrel::CKvDisk disk(static_cast<std::uint32_t>(d.size / 512), 512, nullptr, 0, 0);
      bytes += 512ull * (disk.GetHiddenSectors() + disk.GetReservedSectors() + 2ull * disk.GetFatSectors() +
                         disk.GetRootDirSectors() + disk.GetRemainder());
    }
    return bytes;
  }

  kltest::TempMachine machine;
  std::string folder;
  pendrel::CKvConfigInfo config;
  pendrel::CKvUpdater updater{&config};
  pendrel::CKvLanguageResource resource;
  SilentProgress progress;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The format-and-download, timed on its own.
Timing formatAndDownload(Fixture& f, benchmark::State& state) {
  // The search that comes before the sequence (it loads the component
  // files) and the end of the previous device are not timed.
  auto device = std::make_unique<pendrel::CKvUsbMscDev>(&f.updater);
  std::int32_t r = device->Open();
  auto start = Clock::now();
  const double processor = processorSeconds();
  if (r == pendrel::kKvOk || r == pendrel::kKvMediaTableUnreadable) r = device->PrepareForDownload();
  if (r == pendrel::kKvOk) {
    r = device->FormatAndDownload();
    device->FinishDownload();
  }
  Timing t{std::chrono::duration<double>(Clock::now() - start).count(), processorSeconds() - processor};
  if (r != pendrel::kKvOk) state.SkipWithError(("the format-and-download failed: " + std::to_string(r)).c_str());
  return t;
}

// The same bytes written in 64 KiB chunks with plain file I/O, each chunk
// read back and compared.
Timing plainWrites(Fixture& f, benchmark::State& state) {
  const std::uint64_t total = f.writtenBytes();
  const std::string path = f.machine.hostPath("C:\\plain.bin");
  std::vector<char> chunk(kChunkBytes, '\xFF'), back(kChunkBytes);
  auto start = Clock::now();
  const double processor = processorSeconds();
  std::FILE* file = std::fopen(path.c_str(), "w+b");
  if (!file) {
    state.SkipWithError("cannot open the plain file");
    return {};
  }
  for (std::uint64_t at = 0; at < total; at += kChunkBytes) {
    const std::size_t n = total - at < kChunkBytes ? static_cast<std::size_t>(total - at) : kChunkBytes;
    std::fseek(file, static_cast<long>(at), SEEK_SET);
    std::fwrite(chunk.data(), 1, n, file);
    std::fflush(file);
    std::fseek(file, static_cast<long>(at), SEEK_SET);
    if (std::fread(back.data(), 1, n, file) != n || !std::equal(back.begin(), back.begin() + n, chunk.begin()))
      state.SkipWithError("the plain read-back differs");
  }
  std::fclose(file);
  return {std::chrono::duration<double>(Clock::now() - start).count(), processorSeconds() - processor};
}

// Both side by side in each iteration, so that a busy machine weighs on
// both alike: the time is the format-and-download's; the counters give the
// plain writes' time, the ratio of the two, and the ratio of the processor
// time they took (which a busy machine disturbs less).
void BM_FormatAndDownloadAgainstPlainWrites(benchmark::State& state) {
  Fixture& f = fixture();
  Timing sequence, plain;
  for (auto _ : state) {
    const Timing s = formatAndDownload(f, state);
    const Timing p = plainWrites(f, state);
    sequence.wall += s.wall;
    sequence.processor += s.processor;
    plain.wall += p.wall;
    plain.processor += p.processor;
    state.SetIterationTime(s.wall);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["plain_ms"] = plain.wall / iterations * 1000;
  state.counters["ratio"] = plain.wall > 0 ? sequence.wall / plain.wall : 0;
  state.counters["cpu_ratio"] = plain.processor > 0 ? sequence.processor / plain.processor : 0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.writtenBytes()));
}
BENCHMARK(BM_FormatAndDownloadAgainstPlainWrites)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
