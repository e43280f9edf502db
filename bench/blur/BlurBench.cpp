// Throughput of the linear and real blurs on a 6000 x 4000 RGB image, 8 and 16 bit, at radii
// (sigmas) 2, 10, 50 and 200, at each implementation level, in megapixels per second, next to
// one-thread memcpy of the same bytes (TAV_THREADS sets the blurs' thread count).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BlurLevels.h"
#include "tavImage.h"

namespace {

constexpr int32_t kWidth = 6000, kHeight = 4000;

struct BenchImage {
  std::vector<uint8_t> bytes;
  _tavImage* image = nullptr;
  BenchImage(int32_t bps, uint32_t seed) {
    const int64_t rowStride = int64_t(kWidth) * bps;  // a multiple of 16 bytes
    const int64_t plane = rowStride * kHeight;
    bytes.resize(size_t(plane * 3 + 16));
    uint32_t s = seed;
    for (auto& b : bytes) {
      s = s * 1664525u + 1013904223u;
      b = uint8_t(s >> 24);
    }
    image = tavImageCreate4Buffer(tavSize{kWidth, kHeight}, tavRect{0, 0, kWidth, kHeight}, tavColorModeRGB, bps,
                                  rowStride, plane, bytes.data(), 1);
  }
  ~BenchImage() { tavImageFree(image); }
};

BenchImage& Source(int32_t bps) {
  static BenchImage eight(1, 1), sixteen(2, 1);
  return bps == 1 ? eight : sixteen;
}
BenchImage& Destination(int32_t bps) {
  static BenchImage eight(1, 2), sixteen(2, 2);
  return bps == 1 ? eight : sixteen;
}

// Arguments: bytes per sample, radius or sigma, level.
void Run(benchmark::State& state, bool real) {
  const int32_t bps = int32_t(state.range(0));
  const double amount = double(state.range(1));
  const int32_t level = int32_t(state.range(2));
  _tavImage* src = Source(bps).image;
  _tavImage* dst = Destination(bps).image;
  const tavRect rect{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    const int32_t status = real ? tav::blur::RealBlurAtLevel(src, dst, &rect, amount, level)
                                : tav::blur::LinearBlurAtLevel(src, dst, &rect, amount, level);
    if (status != 0) state.SkipWithError("blur failed");
  }
  state.counters["MP/s"] =
      benchmark::Counter(double(kWidth) * kHeight / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// memcpy of the three planes of the 8- or 16-bit image: the reference for the blurs' figures.
void BM_Memcpy(benchmark::State& state) {
  const int32_t bps = int32_t(state.range(0));
  BenchImage& src = Source(bps);
  BenchImage& dst = Destination(bps);
  const size_t bytes = size_t(kWidth) * kHeight * 3 * size_t(bps);
  for (auto _ : state) {
    std::memcpy(dst.bytes.data(), src.bytes.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] =
      benchmark::Counter(double(kWidth) * kHeight / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LinearBlur(benchmark::State& state) { Run(state, false); }
void BM_RealBlur(benchmark::State& state) { Run(state, true); }

void Arguments(benchmark::internal::Benchmark* b, bool real) {
  for (int64_t bps : {1, 2})
    for (int64_t amount : {2, 10, 50, 200})
      for (int64_t level : {1, 2, 3}) {
        b->Args({bps, amount, level});
      }
  b->ArgNames({"bytes", real ? "sigma" : "radius", "level"});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
  // The wide Gaussians take seconds per call: one call gives the figure.
  if (real) b->Iterations(1);
}

BENCHMARK(BM_Memcpy)->ArgName("bytes")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinearBlur)->Apply([](benchmark::internal::Benchmark* b) { Arguments(b, false); });
BENCHMARK(BM_RealBlur)->Apply([](benchmark::internal::Benchmark* b) { Arguments(b, true); });

}  // namespace

BENCHMARK_MAIN();
