// The final render of Film Effects with grain over a 6000 x 4000 RGB image, 8 and 16 bits, at the
// portable and SSE2 levels, in megapixels per second: PreFilter once, then Filter over tiles of
// 1024 x 1024 as the host renders. Each call builds its two grain layers over the tile and its
// margin, blurs them with the host's real blur and runs the film model beside them.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "../BenchImage.h"
#include "ConformanceHost.h"
#include "FilmTypes.h"

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int32_t kTile = 1024;

void Render(benchmark::State& state, int32_t bytes) {
  const int32_t level = static_cast<int32_t>(state.range(0));
  conformance::ConformanceHost host;
  FilmType filter(host.get());
  filter.GetDefaultParameters();
  // "Fuji Superia 1600": Extra Coarse grain in every tone range.
  int32_t preset = 9;
  host.ints["filmtypecombobox"] = preset;
  IPM_CALL_UPDATEPARAMETER choose{"filmtypecombobox", nullptr, &preset};
  filter.UpdateParameter(&choose);
  tavbench::BenchImage src(kWidth, kHeight, bytes), dst(kWidth, kHeight, bytes);
  for (auto _ : state) {
    IPM_CALL_PREFILTER pre{src.image, 1.0, 1, 0, 1, 0, 0};
    filter.PreFilter(&pre);
    for (int32_t y = 0; y < kHeight; y += kTile) {
      for (int32_t x = 0; x < kWidth; x += kTile) {
        IPM_CALL_FILTER call{src.image, dst.image,
                             tavRect{x, y, std::min(kTile, kWidth - x), std::min(kTile, kHeight - y)}, 1.0, 4, 0};
        const bool wide = bytes == 2;
        int status = 0;
        if (level == kTavLevelSSE2)
          status = wide ? filter.PixelPass16SSE2(&call) : filter.PixelPass8SSE2(&call);
        else
          status = wide ? filter.PixelPass16(&call) : filter.PixelPass8(&call);
        benchmark::DoNotOptimize(status);
      }
    }
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] =
      benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
  state.SetLabel(level == kTavLevelSSE2 ? "SSE2" : "portable");
}

void FilmEffectsGrain8(benchmark::State& s) { Render(s, 1); }
void FilmEffectsGrain16(benchmark::State& s) { Render(s, 2); }

}  // namespace

BENCHMARK(FilmEffectsGrain8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(FilmEffectsGrain16)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
