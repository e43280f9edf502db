// The final render of Old Photo and of Glamour over a 6000 x 4000 RGB image, 8 and 16 bits, at every level, in
// megapixels per second: PreFilter once, then Filter over tiles of 1024 x 1024 (rows outer,
// columns inner) as the host renders; the input is the whole image, so every tile's blur finds
// its margin; each call makes, blurs and releases its scratch image through the host record.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "../BenchHost.h"
#include "Glamour.h"
#include "OldPhoto.h"
#include "tavBlur.h"

// Runs one loop member of a filter class directly (the classes name this struct their friend).
struct SoftGlowAccess {
  template <class F>
  static int Run(F* f, int32_t level, IPM_CALL_FILTER* call) {
    const bool wide = tavImageBytesPerSample(call->src) == 2;
    switch (level) {
      case kTavLevelSSE2: return wide ? f->FilterPixels16SSE2(call) : f->FilterPixels8SSE2(call);
      case kTavLevelSSE: return wide ? f->FilterPixels16SSE(call) : f->FilterPixels8SSE(call);
      default: return wide ? f->FilterPixels16(call) : f->FilterPixels8(call);
    }
  }
};

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int32_t kTile = 1024;

using tavbench::BenchHost;

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};

// A whole-image RGB record over a 128-byte-aligned buffer with rows of a multiple of 16 bytes,
// filled with smooth gradients and some texture.
struct BenchImage {
  explicit BenchImage(int32_t bytes) {
    rowStride = (int64_t(kWidth) * bytes + 15) / 16 * 16;
    planeDistance = rowStride * kHeight;
    size = static_cast<size_t>(planeDistance * 3);
    pixels.reset(static_cast<uint8_t*>(std::aligned_alloc(128, size)));
    for (int p = 0; p < 3; ++p)
      for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
          const uint32_t v = uint32_t((x * (p + 1) + y * (3 - p)) / 40 + ((x * 7 + y * 13) & 15)) & 0xFF;
          uint8_t* at = pixels.get() + p * planeDistance + y * rowStride + int64_t(x) * bytes;
          if (bytes == 1) {
            *at = uint8_t(v);
          } else {
            const uint16_t w = uint16_t(v * 257);
            std::memcpy(at, &w, 2);
          }
        }
    image = tavImageCreate4Buffer(tavSize{kWidth, kHeight}, tavRect{0, 0, kWidth, kHeight}, tavColorModeRGB, bytes,
                                  rowStride, planeDistance, pixels.get(), 1);
  }
  ~BenchImage() { tavImageFree(image); }
  int64_t rowStride, planeDistance;
  size_t size;
  std::unique_ptr<uint8_t, FreeDeleter> pixels;
  _tavImage* image;
};

template <class F>
void FilterRender(benchmark::State& state, int32_t bytes) {
  const int32_t level = static_cast<int32_t>(state.range(0));
  BenchHost host;
  F filter(&host.record);
  filter.GetDefaultParameters();
  BenchImage src(bytes), dst(bytes);
  for (auto _ : state) {
    IPM_CALL_PREFILTER pre{};
    filter.PreFilter(&pre);
    for (int32_t y = 0; y < kHeight; y += kTile) {
      for (int32_t x = 0; x < kWidth; x += kTile) {
        IPM_CALL_FILTER call{src.image, dst.image,
                             tavRect{x, y, std::min(kTile, kWidth - x), std::min(kTile, kHeight - y)}, 1.0, 4, 0};
        benchmark::DoNotOptimize(SoftGlowAccess::Run(&filter, level, &call));
      }
    }
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] =
      benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
  state.SetLabel(level == kTavLevelSSE2 ? "SSE2" : level == kTavLevelSSE ? "SSE" : "portable");
}

void OldPhoto8(benchmark::State& s) { FilterRender<OldPhoto>(s, 1); }
void OldPhoto16(benchmark::State& s) { FilterRender<OldPhoto>(s, 2); }
void Glamour8(benchmark::State& s) { FilterRender<Glamour>(s, 1); }
void Glamour16(benchmark::State& s) { FilterRender<Glamour>(s, 2); }

}  // namespace

BENCHMARK(OldPhoto8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(OldPhoto16)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(Glamour8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(Glamour16)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
