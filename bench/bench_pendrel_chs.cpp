// The CHS search at its worst: a medium just below 0xFC0000 sectors whose
// count is prime, so no geometry fits exactly and every combination of
// cylinders, heads and sectors per track is examined.
// Target: within 100 ms.
#include <benchmark/benchmark.h>

#include "updater/device/kv_disk.h"
#include "updater/device/kv_result_codes.h"

namespace {

constexpr std::uint32_t kPrimeBelowLimit = 16515067;  // 0xFBFFFB

void BM_ChsSearchWorstCase(benchmark::State& state) {
  for (auto _ : state) {
    pendrel::KvChsSolution chs;
    if (pendrel::SolveChs(kPrimeBelowLimit, chs) != pendrel::kKvOk || chs.exactFit)
      state.SkipWithError("the search did not run to its end");
    benchmark::DoNotOptimize(chs);
  }
}
BENCHMARK(BM_ChsSearchWorstCase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
