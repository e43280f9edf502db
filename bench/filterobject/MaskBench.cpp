// Building the control-point mask and blending through it over a 6000 x 4000 image at full
// scale, with 0, 1 and 8 control points, at both sample sizes. Rate in megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "ControlPointMask.h"

namespace {

// Times one mask build followed by one blend over full-size images. The images and control points
// are prepared before the timed loop, so only the two kernel calls count. Each pass writes the
// mask first, because the blend reads it.
constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;

struct Owned {
  _tavImage* image = nullptr;
  ~Owned() { tavImageFree(image); }
};

_tavImage* MakeImage(int32_t channels, int32_t bytes) {
  const int64_t row = int64_t(kWidth) * bytes;
  const int64_t plane = row * kHeight;
  uint8_t* buffer = new uint8_t[size_t(plane * channels + 15)];
  // The product is taken in 64 bits and the cast keeps the low byte after the shift: i = 1 gives
  // 324027, stored as 187.
  for (int64_t i = 0; i < plane * channels; ++i) buffer[i] = uint8_t((i * 2654435761u) >> 13);
  return tavImageCreate4Buffer(tavSize{kWidth, kHeight}, tavRect{0, 0, kWidth, kHeight},
                               channels == 1 ? tavColorModeGray : tavColorModeRGB, bytes, row, plane, buffer, 0);
}

void BM_MaskAndBlend(benchmark::State& state) {
  const int32_t count = int32_t(state.range(0));
  const int32_t bytes = int32_t(state.range(1));
  Owned source{MakeImage(3, bytes)}, filtered{MakeImage(3, bytes)}, output{MakeImage(3, bytes)},
      mask{MakeImage(1, bytes)};
  ControlPointSample points[8];
  for (int32_t i = 0; i < 8; ++i) {
    // The last point, i = 7, lies at 5200, 3350, so all eight fall inside the image.
    points[i] = ControlPointSample{700 * i + 300, 450 * i + 200, 0.1f + 0.1f * float(i), i % 2 ? 1.0f : 0.2f,
                                   0.1 * i, 0.5, 1.0 - 0.1 * i};
  }
  const tavSize size{kWidth, kHeight};
  const tavRect rect{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    int32_t status = BuildControlPointMask(count, points, &size, &rect, source.image, 0.5f, 1.0, output.image,
                                           mask.image);
    // The OR keeps a failure from either call; the blend runs even when the mask build fails.
    status |= BlendByMask(&rect, source.image, filtered.image, mask.image, output.image);
    if (status != 0) state.SkipWithError("mask or blend failed");
    benchmark::DoNotOptimize(output.image->data[0][0]);
  }
  // The 24 megapixels are counted once per iteration: 50 ms a pass reads as 480 MP/s.
  state.counters["MP/s"] =
      benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_MaskAndBlend)
    ->ArgNames({"points", "bytes"})
    ->ArgsProduct({{0, 1, 8}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
