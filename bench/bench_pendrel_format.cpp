// A full format-and-download of a 64 MiB virtual player on a simulated
// Windows XP machine (re-partition, the four system drives written and
// verified, the data drive's FAT32 boot area, FATs and root directory
// written and read back), against writing and reading back the same number
// of bytes in 64 KiB chunks with plain file I/O.
// Target: the format-and-download within 1.5 times the plain writes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/player_description.h"
#include "platform/devices/player_setup.h"
#include "platform/devices/virtual_player.h"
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

void BM_FormatAndDownload64MiB(benchmark::State& state) {
  Fixture& f = fixture();
  std::unique_ptr<pendrel::CKvUsbMscDev> device;
  for (auto _ : state) {
    // The search that comes before the sequence (it loads the component
    // files) and the end of the previous device are not timed.
    state.PauseTiming();
    device = std::make_unique<pendrel::CKvUsbMscDev>(&f.updater);
    std::int32_t r = device->Open();
    state.ResumeTiming();
    if (r == pendrel::kKvOk || r == pendrel::kKvMediaTableUnreadable) r = device->PrepareForDownload();
    if (r == pendrel::kKvOk) {
      r = device->FormatAndDownload();
      device->FinishDownload();
    }
    if (r != pendrel::kKvOk) state.SkipWithError(("the format-and-download failed: " + std::to_string(r)).c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.writtenBytes()));
}
BENCHMARK(BM_FormatAndDownload64MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same bytes written in 64 KiB chunks, each read back and compared.
void BM_PlainWriteAndReadBack(benchmark::State& state) {
  Fixture& f = fixture();
  const std::uint64_t total = f.writtenBytes();
  const std::string path = f.machine.hostPath("C:\\plain.bin");
  std::vector<char> chunk(kChunkBytes, '\xFF'), back(kChunkBytes);
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    if (!file) {
      state.SkipWithError("cannot open the plain file");
      break;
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
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}
BENCHMARK(BM_PlainWriteAndReadBack)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
