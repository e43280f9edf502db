// The final render of the stylize filters (Dozeza Doduvoza, Flux, Du Vovad) over a 6000 x 4000 RGB image, 8 and 16 bits, at every
// level, in megapixels per second: PreFilter once, then Filter over tiles of 1024 x 1024 (rows
// outer, columns inner) as the host renders; the input is the whole image, so every tile's blur
// finds its margin; each call makes, blurs and releases its scratch images through the host record.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>

#include "BenchHost.h"
#include "BenchImage.h"
#include "DetailStylizer.h"
#include "EnVogue.h"
#include "Flux.h"
#include "LoopMembers.h"
#include "tavBlur.h"

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int32_t kTile = 1024;

using tavbench::BenchHost;

template <class F>
void FilterRender(benchmark::State& state, int32_t bytes, std::map<std::string, int> settings) {
  const int32_t level = static_cast<int32_t>(state.range(0));
  BenchHost host;
  F filter(&host.record);
  filter.GetDefaultParameters();
  for (const auto& [name, value] : settings) host.ints[name] = value;
  tavbench::BenchImage src(kWidth, kHeight, bytes), dst(kWidth, kHeight, bytes);
  for (auto _ : state) {
    IPM_CALL_PREFILTER pre{};
    filter.PreFilter(&pre);
    for (int32_t y = 0; y < kHeight; y += kTile) {
      for (int32_t x = 0; x < kWidth; x += kTile) {
        IPM_CALL_FILTER call{src.image, dst.image,
                             tavRect{x, y, std::min(kTile, kWidth - x), std::min(kTile, kHeight - y)}, 1.0, 4, 0};
        benchmark::DoNotOptimize(LoopMemberAccess::Run(&filter, level, &call));
      }
    }
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] =
      benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
  state.SetLabel(level == kTavLevelSSE2 ? "SSE2" : level == kTavLevelSSE ? "SSE" : "portable");
}

// Dozeza Doduvoza: its default style (Pop Art) and the one with a sine per pixel (Weird Lines).
void PopArt8(benchmark::State& s) { FilterRender<DetailStylizer>(s, 1, {}); }
void PopArt16(benchmark::State& s) { FilterRender<DetailStylizer>(s, 2, {}); }
void WeirdLines8(benchmark::State& s) { FilterRender<DetailStylizer>(s, 1, {{"LUPTab", 3}, {"popupWL", 3}}); }
void WeirdLines16(benchmark::State& s) { FilterRender<DetailStylizer>(s, 2, {{"LUPTab", 3}, {"popupWL", 3}}); }

// Flux: its default method (the displaced blur) and a channel spread (three displaced reads).
void Flux8(benchmark::State& s) { FilterRender<Flux>(s, 1, {}); }
void Flux16(benchmark::State& s) { FilterRender<Flux>(s, 2, {}); }
void FluxSpread8(benchmark::State& s) { FilterRender<Flux>(s, 1, {{"popup", 4}}); }
// Du Vovad at its defaults.
void BleachBypass8(benchmark::State& s) { FilterRender<EnVogue>(s, 1, {}); }
void BleachBypass16(benchmark::State& s) { FilterRender<EnVogue>(s, 2, {}); }

}  // namespace

#define TAV_LEVELS ->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond)
BENCHMARK(PopArt8) TAV_LEVELS;
BENCHMARK(PopArt16) TAV_LEVELS;
BENCHMARK(WeirdLines8) TAV_LEVELS;
BENCHMARK(WeirdLines16) TAV_LEVELS;
BENCHMARK(Flux8) TAV_LEVELS;
BENCHMARK(Flux16) TAV_LEVELS;
BENCHMARK(FluxSpread8) TAV_LEVELS;
BENCHMARK(BleachBypass8) TAV_LEVELS;
BENCHMARK(BleachBypass16) TAV_LEVELS;
