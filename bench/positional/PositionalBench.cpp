// The final render of Vignette Blur over a 6000 x 4000 RGB image, 8 and 16 bits, at every level,
// in megapixels per second: PreFilter once, then Filter over tiles of 1024 x 1024 (rows outer,
// columns inner) as the host renders, with the host's scratch images and blurs. The blurring
// types and the fade (no blurred copy) are measured apart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "../BenchImage.h"
#include "VignetteBlur.h"
#include "tavBlur.h"

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int32_t kTile = 1024;

struct BenchHost {
  BenchHost() {
    params.version = 1;
    params.getIntParameter = [](_tavHost* h, const char* n, int* v) {
      auto& m = static_cast<BenchHost*>(h->context)->ints;
      auto it = m.find(n);
      if (it == m.end()) return 16;
      *v = it->second;
      return 0;
    };
    params.setIntParameter = [](_tavHost* h, const char* n, int v) {
      static_cast<BenchHost*>(h->context)->ints[n] = v;
      return 0;
    };
    params.getPointParameter = [](_tavHost*, const char*, tavPoint* p) {
      *p = tavPoint{-1, -1};
      return 0;
    };
    params.setPointParameter = [](_tavHost*, const char*, const tavPoint*) { return 0; };
    params.setBitmapHandleParameter = [](_tavHost*, const char*, const _tavBitmapHandle*) { return 0; };
    params.setStringParameter = [](_tavHost*, const char*, const char*) { return 0; };
    params.getImageInfoData = [](_tavHost*, tavImageInfo*) { return 0; };
    images.version = 1;
    images.imageCreate4Image = [](_tavImage* like, tavRect* rect) { return tavImageCreate4Image(like, rect); };
    images.imageLinearBlur = [](_tavImage* src, _tavImage* dst, tavRect* rect, double radius) {
      return tavImageLinearBlur(src, dst, rect, radius);
    };
    images.imageRelease = [](_tavImage* image) { tavImageRelease(image); };
    record = _tavHost{1, this, "TAV.BENCH", nullptr, [](_tavHost*) { return false; }, &params, nullptr, nullptr,
                      &images, nullptr};
  }
  std::map<std::string, int> ints;
  tavParameterSuite params{};
  tavImageSuite images{};
  _tavHost record{};
};

void Render(benchmark::State& state, int32_t bytes, int32_t type) {
  const int32_t level = static_cast<int32_t>(state.range(0));
  BenchHost host;
  VignetteBlur filter(&host.record);
  filter.GetDefaultParameters();
  host.ints["blurpopup"] = type;
  tavbench::BenchImage src(kWidth, kHeight, bytes), dst(kWidth, kHeight, bytes);
  for (auto _ : state) {
    IPM_CALL_PREFILTER pre{};
    pre.scale = 1.0;
    filter.PreFilter(&pre);
    for (int32_t y = 0; y < kHeight; y += kTile) {
      for (int32_t x = 0; x < kWidth; x += kTile) {
        IPM_CALL_FILTER call{src.image, dst.image,
                             tavRect{x, y, std::min(kTile, kWidth - x), std::min(kTile, kHeight - y)}, 1.0, 4, 0};
        const bool wide = bytes == 2;
        int32_t status;
        switch (level) {
          case kTavLevelSSE2:
            status = wide ? filter.Loop<kTavLevelSSE2, uint16_t>(&call) : filter.Loop<kTavLevelSSE2, uint8_t>(&call);
            break;
          case kTavLevelSSE:
            status = wide ? filter.Loop<kTavLevelSSE, uint16_t>(&call) : filter.Loop<kTavLevelSSE, uint8_t>(&call);
            break;
          default:
            status = wide ? filter.Loop<kTavLevelPortable, uint16_t>(&call)
                          : filter.Loop<kTavLevelPortable, uint8_t>(&call);
        }
        benchmark::DoNotOptimize(status);
      }
    }
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] =
      benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
  state.SetLabel(level == kTavLevelSSE2 ? "SSE2" : level == kTavLevelSSE ? "SSE" : "portable");
}

void VignetteBlur8(benchmark::State& s) { Render(s, 1, 0); }
void VignetteBlur16(benchmark::State& s) { Render(s, 2, 0); }
void VignetteBlurFade8(benchmark::State& s) { Render(s, 1, 3); }
void VignetteBlurFade16(benchmark::State& s) { Render(s, 2, 3); }

}  // namespace

BENCHMARK(VignetteBlur8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(VignetteBlur16)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(VignetteBlurFade8)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(VignetteBlurFade16)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
