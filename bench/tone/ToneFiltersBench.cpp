// The final render of the second tone and colour filters over a 6000 x 4000 RGB image, 8 and 16
// bits, at the portable and SSE2 levels, in megapixels per second: PreFilter once, then Filter
// over tiles of 1024 x 1024 as the host renders. Contrast Color Range takes three powers per
// pixel, the others table look-ups and integer arithmetic. Sunshine, at its defaults, also
// prefilters each tile grown by 200 pixels on every side into a scratch image and blurs it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "../BenchHost.h"
#include "../BenchImage.h"
#include "BWConversion.h"
#include "BrillianceWarmth.h"
#include "BurntSienna.h"
#include "ColorStylizer.h"
#include "Colorize.h"
#include "ContrastColorRange.h"
#include "ContrastOnly.h"
#include "IndianSummer.h"
#include "Sunshine.h"
#include "tavBlur.h"

// Runs one loop member of a filter class directly (the classes name this struct their friend).
struct PointFilterAccess {
  template <class F>
  static int Run(F* f, int32_t level, IPM_CALL_FILTER* call) {
    const bool wide = tavImageBytesPerSample(call->src) == 2;
    switch (level) {
      case kTavLevelSSE2: return wide ? f->FilterRows16SSE2(call) : f->FilterRows8SSE2(call);
      case kTavLevelSSE: return wide ? f->FilterRows16SSE(call) : f->FilterRows8SSE(call);
      default: return wide ? f->FilterRows16(call) : f->FilterRows8(call);
    }
  }
  static int Run(Sunshine* f, int32_t level, IPM_CALL_FILTER* call) {
    const bool wide = tavImageBytesPerSample(call->src) == 2;
    switch (level) {
      case kTavLevelSSE2:
        return wide ? f->Loop<kTavLevelSSE2, uint16_t>(call) : f->Loop<kTavLevelSSE2, uint8_t>(call);
      default:
        return wide ? f->Loop<kTavLevelPortable, uint16_t>(call) : f->Loop<kTavLevelPortable, uint8_t>(call);
    }
  }
};

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int32_t kTile = 1024;

using tavbench::BenchHost;

template <class F>
void Render(benchmark::State& state, int32_t bytes) {
  const int32_t level = static_cast<int32_t>(state.range(0));
  BenchHost host;
  F filter(&host.record);
  filter.GetDefaultParameters();
  tavbench::BenchImage src(kWidth, kHeight, bytes), dst(kWidth, kHeight, bytes);
  for (auto _ : state) {
    IPM_CALL_PREFILTER pre{};
    filter.PreFilter(&pre);
    for (int32_t y = 0; y < kHeight; y += kTile) {
      for (int32_t x = 0; x < kWidth; x += kTile) {
        IPM_CALL_FILTER call{src.image, dst.image,
                             tavRect{x, y, std::min(kTile, kWidth - x), std::min(kTile, kHeight - y)}, 1.0, 4, 0};
        benchmark::DoNotOptimize(PointFilterAccess::Run(&filter, level, &call));
      }
    }
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] =
      benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
  state.SetLabel(level == kTavLevelSSE2 ? "SSE2" : "portable");
}

void IndianSummer8(benchmark::State& s) { Render<IndianSummer>(s, 1); }
void ContrastOnly8(benchmark::State& s) { Render<ContrastOnly>(s, 1); }
void ContrastColorRange8(benchmark::State& s) { Render<ContrastColorRange>(s, 1); }
void ContrastColorRange16(benchmark::State& s) { Render<ContrastColorRange>(s, 2); }
void ColorStylizer8(benchmark::State& s) { Render<ColorStylizer>(s, 1); }
void BrillianceWarmth8(benchmark::State& s) { Render<BrillianceWarmth>(s, 1); }
void BrillianceWarmth16(benchmark::State& s) { Render<BrillianceWarmth>(s, 2); }
void Colorize8(benchmark::State& s) { Render<Colorize>(s, 1); }
void BWConversion8(benchmark::State& s) { Render<BWConversion>(s, 1); }
void BurntSienna8(benchmark::State& s) { Render<BurntSienna>(s, 1); }
void Sunshine8(benchmark::State& s) { Render<Sunshine>(s, 1); }
void Sunshine16(benchmark::State& s) { Render<Sunshine>(s, 2); }

}  // namespace

BENCHMARK(IndianSummer8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(ContrastOnly8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(ContrastColorRange8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(ContrastColorRange16)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(ColorStylizer8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(BrillianceWarmth8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(BrillianceWarmth16)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(Colorize8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(BWConversion8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(BurntSienna8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(Sunshine8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(Sunshine16)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
