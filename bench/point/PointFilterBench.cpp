// The final render of Foliage, Polarization and Solarization over a 6000 x 4000 RGB image, 8 and 16 bits, at
// every level, in megapixels per second: PreFilter once, then Filter over tiles of 1024 x 1024
// (rows outer, columns inner) as the host renders. memcpy of the same image is the reference.
// The frame alone runs on one thread and on all (second argument 1 and 0), its "memcpy" figure
// against memcpy in the same iterations; the filters on TAV_THREADS.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "../BenchHost.h"
#include "../BenchImage.h"
#include "Foliage.h"
#include "PointFrame.h"
#include "Polarization.h"
#include "Solarization.h"
#include "tavThreads.h"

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
};

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int32_t kTile = 1024;

using tavbench::BenchHost;

void SetRates(benchmark::State& state) {
  state.counters["MP/s"] =
      benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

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
  SetRates(state);
  state.SetLabel(level == kTavLevelSSE2 ? "SSE2" : level == kTavLevelSSE ? "SSE" : "portable");
}

void Memcpy(benchmark::State& state) {
  const int32_t bytes = static_cast<int32_t>(state.range(0));
  tavbench::BenchImage src(kWidth, kHeight, bytes), dst(kWidth, kHeight, bytes);
  for (auto _ : state) {
    std::memcpy(dst.pixels.get(), src.pixels.get(), src.size);
    benchmark::ClobberMemory();
  }
  SetRates(state);
}

// The frame alone: a step that changes nothing, in its scalar and its four-lane form, so the
// frame's own cost per pixel shows next to memcpy and the filters.
struct KeepPixel {
  void operator()(int32_t&, int32_t&, int32_t&) const {}
};
struct KeepPixel4 : KeepPixel {
#if defined(__SSE2__)
  void Step4(__m128i&, __m128i&, __m128i&) const {}
#endif
};
struct KeepPixel8 : KeepPixel {
#if defined(__SSE2__)
  void Step8(__m128i&, __m128i&, __m128i&) const {}
#endif
};

// Each iteration first copies the same bytes with memcpy (untimed), so that both see the same
// load on a shared machine: "memcpy" is the best memcpy time over the best frame time.
template <class Pixel>
void Frame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int32_t bytes = static_cast<int32_t>(state.range(0));
  tav::SetThreadCount(static_cast<int32_t>(state.range(1)));
  tavbench::BenchImage src(kWidth, kHeight, bytes), dst(kWidth, kHeight, bytes), copy(kWidth, kHeight, bytes);
  const Pixel pixel{};
  const auto never = [] { return false; };
  double bestCopy = 1e9, bestFrame = 1e9;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::memcpy(copy.pixels.get(), src.pixels.get(), src.size);
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    for (int32_t y = 0; y < kHeight; y += kTile) {
      for (int32_t x = 0; x < kWidth; x += kTile) {
        const tavRect rect{x, y, std::min(kTile, kWidth - x), std::min(kTile, kHeight - y)};
        benchmark::DoNotOptimize(bytes == 1 ? tav::point::RunRows<kTavLevelSSE2, uint8_t>(src.image, dst.image, rect,
                                                                                            never, pixel)
                                            : tav::point::RunRows<kTavLevelSSE2, uint16_t>(src.image, dst.image,
                                                                                             rect, never, pixel));
      }
    }
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    const double frame = std::chrono::duration<double>(t2 - t1).count();
    bestCopy = std::min(bestCopy, std::chrono::duration<double>(t1 - t0).count());
    bestFrame = std::min(bestFrame, frame);
    state.SetIterationTime(frame);
  }
  tav::SetThreadCount(0);
  SetRates(state);
  state.counters["memcpy"] = bestCopy / bestFrame;
}

void Foliage8(benchmark::State& s) { Render<Foliage>(s, 1); }
void Foliage16(benchmark::State& s) { Render<Foliage>(s, 2); }
void Polarization8(benchmark::State& s) { Render<Polarization>(s, 1); }
void Polarization16(benchmark::State& s) { Render<Polarization>(s, 2); }
void Solarization8(benchmark::State& s) { Render<Solarization>(s, 1); }
void Solarization16(benchmark::State& s) { Render<Solarization>(s, 2); }

}  // namespace

BENCHMARK(Memcpy)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Frame, KeepPixel)->ArgsProduct({{1, 2}, {1, 0}})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Frame, KeepPixel4)->ArgsProduct({{1, 2}, {1, 0}})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Frame, KeepPixel8)->ArgsProduct({{1, 2}, {1, 0}})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Foliage8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(Foliage16)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(Polarization8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(Polarization16)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(Solarization8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(Solarization16)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
