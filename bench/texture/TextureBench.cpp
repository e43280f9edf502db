// The final render of each texture filter over a 6000 x 4000 RGB image at 8 and 16 bits, at the
// level in force (KESTREL_IMPLSEL), in megapixels per second: PreFilter once with the defaults,
// then Filter over tiles of 1024 x 1024 (rows outer, columns inner) as the host renders; the
// input is the whole image, so every tile finds its margin.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "BenchImage.h"
#include "ConformanceHost.h"
#include "Grain.h"
#include "PolaroidTransfer.h"
#include "SelectiveContrast.h"

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int32_t kTile = 1024;

template <class F>
void Render(benchmark::State& state) {
  const int32_t bytes = int32_t(state.range(0));
  conformance::ConformanceHost host;
  std::unique_ptr<ipmFilter> filter(F::Create(host.get()));
  filter->GetDefaultParameters();
  tavbench::BenchImage in(kWidth, kHeight, bytes), out(kWidth, kHeight, bytes);
  IPM_CALL_PREFILTER pre{in.image, 1.0, 1, 0, 1, 0, 0};
  if (filter->PreFilter(&pre) != 0) state.SkipWithError("PreFilter failed");
  for (auto _ : state) {
    for (int32_t y = 0; y < kHeight; y += kTile)
      for (int32_t x = 0; x < kWidth; x += kTile) {
        IPM_CALL_FILTER call{in.image, out.image,
                             tavRect{x, y, std::min(kTile, kWidth - x), std::min(kTile, kHeight - y)}, 1.0, 4, 0};
        if (filter->Filter(&call) != 0) state.SkipWithError("Filter failed");
      }
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_TEMPLATE(Render, Grain)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(Render, SelectiveContrast)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(Render, PolaroidTransfer)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
