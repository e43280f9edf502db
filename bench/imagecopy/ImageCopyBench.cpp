// Region copies of a 6000 x 4000 RGB image at every level, same depth and converting, in bytes
// written per second, next to memcpy of the same bytes.
#include "tavImageKernels.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Measures whole-image copies through a kernel picked by sample sizes and level, with a plain
// memcpy as the yardstick. Each benchmark allocates and fills its own source and destination
// before timing starts. Both report bytes written, so a converting copy compares with the memcpy
// of its destination depth.
constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;

// Memory from std::aligned_alloc has to go back through std::free, not delete.
struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};

// A whole-image RGB record over a 128-byte-aligned buffer with rows of a multiple of 16 bytes.
struct BenchImage {
  explicit BenchImage(int32_t bytes) {
    // Rounds up to the next multiple of 16: a row of 6000 bytes stays 6000, while 6001 would
    // become 6016.
    rowStride = (int64_t(kWidth) * bytes + 15) / 16 * 16;
    planeDistance = rowStride * kHeight;
    size = static_cast<size_t>(planeDistance * 3);
    // The size should be a multiple of the alignment: 72,000,000 bytes at 8 bits is 562,500 blocks
    // of 128.
    pixels.reset(static_cast<uint8_t*>(std::aligned_alloc(128, size)));
    for (size_t i = 0; i < size; ++i) pixels.get()[i] = static_cast<uint8_t>(i * 131u >> 3);
    image = tavImageCreate4Buffer(tavSize{kWidth, kHeight}, tavRect{0, 0, kWidth, kHeight}, tavColorModeRGB, bytes,
                                  rowStride, planeDistance, pixels.get(), 1);
  }
  // The record is freed first; the pixels it points to go afterwards, when the members are
  // destroyed.
  ~BenchImage() { tavImageFree(image); }
  int64_t rowStride, planeDistance;
  size_t size;
  std::unique_ptr<uint8_t, FreeDeleter> pixels;
  _tavImage* image;
};

void Copy(benchmark::State& state, int32_t srcBytes, int32_t dstBytes) {
  const int32_t level = static_cast<int32_t>(state.range(0));
  BenchImage src(srcBytes), dst(dstBytes);
  // Picked once, outside the loop, so the lookup is not timed.
  const tavCopyKernel member = tavCopyMember(false, srcBytes, dstBytes, level);
  const tavRect rect{0, 0, kWidth, kHeight};
  const tavPoint at{0, 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(member(src.image, dst.image, &rect, &at, 7));
    // Makes the compiler treat the written pixels as observed, so the stores are not dropped.
    benchmark::ClobberMemory();
  }
  // Counts destination bytes: 8 to 16 bits gives 144,000,000 a pass, 16 to 8 bits half that.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kWidth) * kHeight * 3 * dstBytes);
  state.SetLabel(level == kTavLevelSSE2 ? "SSE2" : level == kTavLevelSSE ? "SSE" : "portable");
}

void Memcpy(benchmark::State& state) {
  const int32_t bytes = static_cast<int32_t>(state.range(0));
  BenchImage src(bytes), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.pixels.get(), src.pixels.get(), src.size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size));
}

void CopyRgb8(benchmark::State& s) { Copy(s, 1, 1); }
void CopyRgb16(benchmark::State& s) { Copy(s, 2, 2); }
void CopyRgb8To16(benchmark::State& s) { Copy(s, 1, 2); }
void CopyRgb16To8(benchmark::State& s) { Copy(s, 2, 1); }

}  // namespace

BENCHMARK(Memcpy)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyRgb8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyRgb16)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyRgb8To16)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyRgb16To8)->Arg(kTavLevelPortable)->Arg(kTavLevelSSE)->Arg(kTavLevelSSE2)->Unit(benchmark::kMillisecond);
