// The final render of positional filters over a 6000 x 4000 RGB image, 8 and 16 bits, at every
// level, in megapixels per second: PreFilter once, then Filter over tiles of 1024 x 1024 (rows
// outer, columns inner) as the host renders, with the host's scratch images and blurs. Vignette
// Blur's blurring types and its fade (no blurred copy) are measured apart; the graduated filters
// at their defaults.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "../BenchHost.h"
#include "../BenchImage.h"
#include "BiColorFilter.h"
#include "BiColorUserDefined.h"
#include "Graduated.h"
#include "GraduatedFog.h"
#include "GraduatedNeutralDensity.h"
#include "GraduatedUserDefined.h"
#include "VignetteBlur.h"
#include "tavBlur.h"

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
// The image is not a whole number of tiles: 6000 = 5 x 1024 + 880 and 4000 = 3 x 1024 + 928, so a
// pass takes 6 x 4 = 24 tiles, with narrower ones at the right and shorter ones at the bottom.
constexpr int32_t kTile = 1024;

using tavbench::BenchHost;

// Calls the filter's Loop member directly, so the benchmark argument sets the instruction level
// and bytes (1 or 2) sets the sample type. A filter measured here must offer Loop for all three
// levels and both sample types, since every branch below is compiled for it.
template <class Filter>
void Render(benchmark::State& state, int32_t bytes, const std::map<std::string, int>& settings = {}) {
  const int32_t level = static_cast<int32_t>(state.range(0));
  BenchHost host;
  Filter filter(&host.record);
  filter.GetDefaultParameters();
  // Settings go in after the defaults are loaded and before the first PreFilter, so that they are
  // the last values written. They stay in the host for all iterations.
  for (const auto& [name, value] : settings) host.ints[name] = value;
  // Both images are made once, outside the timed loop, so their allocation is not in the figure.
  tavbench::BenchImage src(kWidth, kHeight, bytes), dst(kWidth, kHeight, bytes);
  for (auto _ : state) {
    // PreFilter runs inside the timed loop, so its cost is part of every iteration, spread over
    // the 24 tiles.
    IPM_CALL_PREFILTER pre{};
    pre.scale = 1.0;
    filter.PreFilter(&pre);
    for (int32_t y = 0; y < kHeight; y += kTile) {
      for (int32_t x = 0; x < kWidth; x += kTile) {
        // The minimum keeps the tile inside the image: at x = 5120 the width is 6000 - 5120 = 880,
        // at y = 3072 the height is 928.
        IPM_CALL_FILTER call{src.image, dst.image,
                             tavRect{x, y, std::min(kTile, kWidth - x), std::min(kTile, kHeight - y)}, 1.0, 4, 0};
        const bool wide = bytes == 2;
        int32_t status;
        // The level is a template argument, so the run-time value has to be mapped to a separate
        // instantiation; any other value runs the portable loop.
        switch (level) {
          case kTavLevelSSE2:
            status = wide ? filter.template Loop<kTavLevelSSE2, uint16_t>(&call) : filter.template Loop<kTavLevelSSE2, uint8_t>(&call);
            break;
          case kTavLevelSSE:
            status = wide ? filter.template Loop<kTavLevelSSE, uint16_t>(&call) : filter.template Loop<kTavLevelSSE, uint8_t>(&call);
            break;
          default:
            status = wide ? filter.template Loop<kTavLevelPortable, uint16_t>(&call)
                          : filter.template Loop<kTavLevelPortable, uint8_t>(&call);
        }
        benchmark::DoNotOptimize(status);
      }
    }
    // Makes the compiler treat the pixels written as used, so the stores are not dropped.
    benchmark::ClobberMemory();
  }
  // Each iteration counts 24 megapixels, and kIsRate divides the sum by the measured time: 10
  // iterations in 2 seconds give 120.
  state.counters["MP/s"] =
      benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
  state.SetLabel(level == kTavLevelSSE2 ? "SSE2" : level == kTavLevelSSE ? "SSE" : "portable");
}

void VignetteBlur8(benchmark::State& s) { Render<VignetteBlur>(s, 1, {{"blurpopup", 0}}); }
void VignetteBlur16(benchmark::State& s) { Render<VignetteBlur>(s, 2, {{"blurpopup", 0}}); }
void VignetteBlurFade8(benchmark::State& s) { Render<VignetteBlur>(s, 1, {{"blurpopup", 3}}); }
void VignetteBlurFade16(benchmark::State& s) { Render<VignetteBlur>(s, 2, {{"blurpopup", 3}}); }
void GraduatedNeutralDensity8(benchmark::State& s) { Render<GraduatedNeutralDensity>(s, 1); }
void GraduatedNeutralDensity16(benchmark::State& s) { Render<GraduatedNeutralDensity>(s, 2); }
void GraduatedFog8(benchmark::State& s) { Render<GraduatedFog>(s, 1); }
void GraduatedTone8(benchmark::State& s) { Render<Graduated>(s, 1); }
// Same class as GraduatedTone8; only the popup value differs.
void GraduatedOffset8(benchmark::State& s) { Render<Graduated>(s, 1, {{"popup", 16}}); }
void BiColor8(benchmark::State& s) { Render<BiColorFilter>(s, 1); }
void GraduatedUserDefined8(benchmark::State& s) { Render<GraduatedUserDefined>(s, 1); }
void BiColorUserDefined8(benchmark::State& s) { Render<BiColorUserDefined>(s, 1); }

}  // namespace

// Each Arg is a separate run and arrives in Render as state.range(0).
BENCHMARK(VignetteBlur8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(VignetteBlur16)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(VignetteBlurFade8)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(VignetteBlurFade16)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(GraduatedNeutralDensity8)
    ->Arg(kTavLevelPortable)
    ->Arg(kTavLevelSSE)
    ->Arg(kTavLevelSSE2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(GraduatedNeutralDensity16)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(GraduatedFog8)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(GraduatedTone8)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(GraduatedOffset8)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(BiColor8)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(GraduatedUserDefined8)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(BiColorUserDefined8)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
