// Render speed next to one-core memcpy of the same 6000 x 4000 RGB image (24 MP), on one thread
// and on all of them: the point filters' final render through the filter object without control
// points, the 16-bit render's growth from 6 to 48 MP, the mask and blend with one control point,
// the real blur at sigma 2 and 10, and the same-depth region copy. The soft-glow and soft-focus
// filters render the same way, each tile with its blurred copies; so do the heavy filters with
// histograms, masks and wide Gaussian blurs (Bleach Bypass, Vignette Blur, Polaroid Transfer,
// Glamour Glow), on one thread and on all; Film Effects has its own bench (bench/film).
//
// Each figure carries "memcpy=": memcpy's time over its own, so 0.25 is a quarter of memcpy's speed.
// Run side by side with nothing else busy (each figure carries the load it ran under); the thread
// count is TAV_THREADS or the machine's cores.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../BenchHost.h"
#include "BlurLevels.h"
#include "ControlPointMask.h"
#include "DynamicParametersCommon.h"
#include "BWConversion.h"
#include "ClassicalSoftFocus.h"
#include "Duplex.h"
#include "EnVogue.h"
#include "DynamicSkinSoftener.h"
#include "Fog.h"
#include "Glamour.h"
#include "Highkey.h"
#include "InfraredFilm.h"
#include "Lowkey.h"
#include "Midnight.h"
#include "MondayMorning.h"
#include "OldPhoto.h"
#include "Pastel.h"
#include "PolaroidTransfer.h"
#include "VignetteBlur.h"
#include "BrillianceWarmth.h"
#include "BurntSienna.h"
#include "ColorStylizer.h"
#include "Colorize.h"
#include "ContrastColorRange.h"
#include "ContrastOnly.h"
#include "Foliage.h"
#include "IndianSummer.h"
#include "Ink.h"
#include "PaperToner.h"
#include "PhotoStylizer.h"
#include "ProContrast.h"
#include "SaturationStylizer.h"
#include "IPMFilterObject.h"
#include "Polarization.h"
#include "RemoveColorCast.h"
#include "SkylightFilter.h"
#include "Solarization.h"
#include "WhiteNeutralizer.h"
#include "SoftFocusPixels.h"
#include "SoftGlowPixels.h"
#include "tavThreads.h"

namespace {

constexpr int32_t kWidth = 6000, kHeight = 4000;
constexpr int32_t kTile = 1000;  // the render's plan for 6000 x 4000: 6 x 4 tiles of 1000 x 1000

using Clock = std::chrono::steady_clock;

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

Buffer Filled(size_t bytes, uint32_t seed) {
  Buffer b(static_cast<uint8_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64)));
  uint32_t s = seed;
  for (size_t i = 0; i < bytes; ++i) {
    s = s * 1664525u + 1013904223u;
    b.get()[i] = uint8_t(s >> 24);
  }
  return b;
}

// Best of five one-core memcpy runs over three planes of w x h samples, in seconds.
double MemcpySeconds(int32_t bytes, int64_t pixels = int64_t(kWidth) * kHeight) {
  static std::map<std::pair<int32_t, int64_t>, double> known;
  auto it = known.find({bytes, pixels});
  if (it != known.end()) return it->second;
  const size_t size = size_t(pixels) * 3 * size_t(bytes);
  Buffer from = Filled(size, 1), to = Filled(size, 2);
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = Clock::now();
    std::memcpy(to.get(), from.get(), size);
    benchmark::ClobberMemory();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  known[{bytes, pixels}] = best;
  return best;
}

// Runs body once untimed, so that kept buffers and the thread pool are in place as they are for
// every tile after a render's first, then once per iteration, and reports memcpy's time over the
// iteration's. "load" is the machine's one-minute load average at the end: other work on the
// machine slows every figure, memcpy's too, unevenly.
template <class Body>
void Measure(benchmark::State& state, int32_t bytes, int64_t pixels, const Body& body) {
  const double reference = MemcpySeconds(bytes, pixels);
  body();
  double total = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    body();
    total += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  const double each = total / double(state.iterations());
  state.counters["memcpy"] = reference / each;
  state.counters["ms"] = each * 1e3;
  state.counters["memcpy_ms"] = reference * 1e3;
  state.counters["ns/px"] = each * 1e9 / double(pixels);
  double load[1] = {0.0};
  if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
}

struct ThreadScope {
  explicit ThreadScope(int64_t all) { tav::SetThreadCount(all ? 0 : 1); }
  ~ThreadScope() { tav::SetThreadCount(0); }
};

// ---- point filters through the filter object ----------------------------------------------------

using tavbench::BenchHost;

// The plug-in's side of a final render of w x h: tile after tile of the plan, the host's input
// and output blocks in planar buffers of their own, as the host hands them over.
template <class F>
void Render(benchmark::State& state, int32_t bytes, int32_t width, int32_t height,
            const std::map<std::string, int>& params = {}) {
  ThreadScope threads(state.range(0));
  BenchHost host;
  F filter(&host.record);
  filter.GetDefaultParameters();
  for (const auto& [name, value] : params) host.ints[name] = value;
  IPM_CALL_PREFILTER pre{};
  filter.PreFilter(&pre);
  DynamicParametersCommon store;
  const tavSize size{width, height};
  const tavRect whole{0, 0, width, height};
  IPMFilterObject object(filter.GetEntryInstance(), &store, &size, &whole, bytes == 1 ? 3 : 11, "lup3::Bench");
  const int32_t row = (kTile * bytes + 15) / 16 * 16, plane = row * kTile;
  Buffer in = Filled(size_t(plane) * 3, 3), out = Filled(size_t(plane) * 3, 4);
  if (bytes == 2) {  // host samples run 0..32768
    for (int64_t i = 0; i < int64_t(plane) * 3 / 2; ++i) reinterpret_cast<uint16_t*>(in.get())[i] &= 0x7FFF;
  }
  Measure(state, bytes, int64_t(width) * height, [&] {
    for (int32_t y = 0; y < height; y += kTile)
      for (int32_t x = 0; x < width; x += kTile) {
        const tavRect tile{x, y, std::min(kTile, width - x), std::min(kTile, height - y)};
        const tavRect source = object.GetSourceRect(&tile, 1);
        if (object.FilterBlock(1, &source, bytes, row, plane, in.get(), &tile, bytes, row, plane, out.get(),
                               nullptr) != 0)
          state.SkipWithError("render failed");
      }
  });
}

template <class F>
void Point8(benchmark::State& s) { Render<F>(s, 1, kWidth, kHeight); }
template <class F>
void Point16(benchmark::State& s) { Render<F>(s, 2, kWidth, kHeight); }

// 16-bit growth: range(1) megapixels at the 3:2 side ratio.
void Growth16(benchmark::State& s) {
  const int64_t mp = s.range(1);
  const int32_t h = int32_t(std::sqrt(double(mp) * 1e6 / 1.5) + 0.5);
  const int32_t w = int32_t(double(mp) * 1e6 / h);
  Render<Foliage>(s, 2, w, h);
}

#define POINT_FILTER(F)                                                                                   \
  BENCHMARK_TEMPLATE(Point8, F)->ArgName("all_threads")->Arg(0)->Arg(1)->Iterations(3)->UseRealTime();   \
  BENCHMARK_TEMPLATE(Point16, F)->ArgName("all_threads")->Arg(0)->Arg(1)->Iterations(3)->UseRealTime();
POINT_FILTER(Foliage)
POINT_FILTER(WhiteNeutralizer)
POINT_FILTER(Solarization)
POINT_FILTER(SkylightFilter)
POINT_FILTER(RemoveColorCast)
POINT_FILTER(Polarization)
POINT_FILTER(SaturationStylizer)
POINT_FILTER(ProContrast)
POINT_FILTER(PhotoStylizer)
POINT_FILTER(PaperToner)
POINT_FILTER(Ink)
POINT_FILTER(IndianSummer)
POINT_FILTER(ContrastOnly)
POINT_FILTER(ContrastColorRange)
POINT_FILTER(ColorStylizer)
POINT_FILTER(Colorize)
POINT_FILTER(BWConversion)
POINT_FILTER(BurntSienna)
POINT_FILTER(BrillianceWarmth)
// The soft-glow and soft-focus filters at their defaults; Infrared Film with its glow method.
template <class F>
void Glow8(benchmark::State& s) { Render<F>(s, 1, kWidth, kHeight); }
template <class F>
void Glow16(benchmark::State& s) { Render<F>(s, 2, kWidth, kHeight); }
void InfraredGlow8(benchmark::State& s) { Render<InfraredFilm>(s, 1, kWidth, kHeight, {{"popup", 2}}); }
void InfraredGlow16(benchmark::State& s) { Render<InfraredFilm>(s, 2, kWidth, kHeight, {{"popup", 2}}); }

#define GLOW_FILTER(F)                                                                                   \
  BENCHMARK_TEMPLATE(Glow8, F)->ArgName("all_threads")->Arg(1)->Iterations(2)->UseRealTime();           \
  BENCHMARK_TEMPLATE(Glow16, F)->ArgName("all_threads")->Arg(1)->Iterations(2)->UseRealTime();
GLOW_FILTER(Pastel)
GLOW_FILTER(OldPhoto)
GLOW_FILTER(MondayMorning)
GLOW_FILTER(Midnight)
GLOW_FILTER(Lowkey)
GLOW_FILTER(Highkey)
BENCHMARK(InfraredGlow8)->ArgName("all_threads")->Arg(1)->Iterations(2)->UseRealTime();
BENCHMARK(InfraredGlow16)->ArgName("all_threads")->Arg(1)->Iterations(2)->UseRealTime();
GLOW_FILTER(Glamour)
GLOW_FILTER(Fog)
GLOW_FILTER(DynamicSkinSoftener)
GLOW_FILTER(Duplex)
GLOW_FILTER(ClassicalSoftFocus)

// The heavy filters, at their defaults, on one thread and on all.
#define HEAVY_FILTER(F)                                                                                         \
  BENCHMARK_TEMPLATE(Glow8, F)->Name("Heavy8<" #F ">")->ArgName("all_threads")->Arg(0)->Arg(1)->Iterations(1)->UseRealTime(); \
  BENCHMARK_TEMPLATE(Glow16, F)->Name("Heavy16<" #F ">")->ArgName("all_threads")->Arg(0)->Arg(1)->Iterations(1)->UseRealTime();
HEAVY_FILTER(EnVogue)
HEAVY_FILTER(VignetteBlur)
HEAVY_FILTER(PolaroidTransfer)
HEAVY_FILTER(Glamour)

BENCHMARK(Growth16)->ArgNames({"all_threads", "MP"})->ArgsProduct({{0, 1}, {6, 12, 24, 48}})->Iterations(2)->UseRealTime();

// ---- mask and blend, real blur, region copy over whole images ----------------------------------------

struct Image {
  Image(int32_t channels, int32_t bytes, uint32_t seed) {
    const int64_t row = int64_t(kWidth) * bytes, plane = row * kHeight;
    pixels = Filled(size_t(plane * channels), seed);
    image = tavImageCreate4Buffer(tavSize{kWidth, kHeight}, tavRect{0, 0, kWidth, kHeight},
                                  channels == 1 ? tavColorModeGray : tavColorModeRGB, bytes, row, plane,
                                  pixels.get(), 1);
  }
  ~Image() { tavImageFree(image); }
  Buffer pixels;
  _tavImage* image;
};

void MaskAndBlendOnePoint(benchmark::State& state) {
  ThreadScope threads(state.range(0));
  const int32_t bytes = int32_t(state.range(1));
  Image source(3, bytes, 5), filtered(3, bytes, 6), output(3, bytes, 7), mask(1, bytes, 8);
  const ControlPointSample point{2000, 1500, 0.3f, 1.0f, 0.4, 0.5, 0.6};
  const tavSize size{kWidth, kHeight};
  const tavRect rect{0, 0, kWidth, kHeight};
  Measure(state, bytes, int64_t(kWidth) * kHeight, [&] {
    if (BuildControlPointMask(1, &point, &size, &rect, source.image, 0.5f, 1.0, filtered.image, mask.image) != 0 ||
        BlendByMask(&rect, source.image, filtered.image, mask.image, output.image) != 0)
      state.SkipWithError("mask or blend failed");
  });
}
BENCHMARK(MaskAndBlendOnePoint)->ArgNames({"all_threads", "bytes"})->ArgsProduct({{0, 1}, {1, 2}})->Iterations(2)->UseRealTime();

// range(1): sigma.
void RealBlur8(benchmark::State& state) {
  ThreadScope threads(state.range(0));
  Image source(3, 1, 9), destination(3, 1, 10);
  const tavRect rect{0, 0, kWidth, kHeight};
  Measure(state, 1, int64_t(kWidth) * kHeight, [&] {
    if (tav::blur::RealBlurAtLevel(source.image, destination.image, &rect, double(state.range(1)), kTavLevelSSE2) != 0)
      state.SkipWithError("blur failed");
  });
}
BENCHMARK(RealBlur8)->ArgNames({"all_threads", "sigma"})->ArgsProduct({{0, 1}, {2, 10}})->Iterations(2)->UseRealTime();

// ---- the soft-glow pixel loop alone ---------------------------------------------------------------

// The positional frame's loop over a whole image with N blurred copies beside it, without the
// blurs: the scalar loop (SSE member) against the four-lane one (SSE2 member). range(0): the
// level, range(1): bytes per sample. Sliders at middle values; the grainy looks start their
// grain afresh for every run.
template <int N, class Make>
void GlowLoop(benchmark::State& state, const Make& make) {
  ThreadScope threads(1);
  const int32_t level = int32_t(state.range(0)), bytes = int32_t(state.range(1));
  Image in(3, bytes, 13), out(3, bytes, 14), s0(3, bytes, 15), s1(3, bytes, 16), s2(3, bytes, 17);
  _tavImage* const extra[3] = {s0.image, s1.image, s2.image};
  const tavRect rect{0, 0, kWidth, kHeight};
  const auto never = [] { return false; };
  Measure(state, bytes, int64_t(kWidth) * kHeight, [&] {
    auto pixel = make();
    int32_t status;
    if (level == kTavLevelSSE2)
      status = bytes == 1 ? tav::position::RunPlacedRows<kTavLevelSSE2, uint8_t, N>(in.image, extra, out.image, rect, never, pixel)
                          : tav::position::RunPlacedRows<kTavLevelSSE2, uint16_t, N>(in.image, extra, out.image, rect, never, pixel);
    else
      status = bytes == 1 ? tav::position::RunPlacedRows<kTavLevelSSE, uint8_t, N>(in.image, extra, out.image, rect, never, pixel)
                          : tav::position::RunPlacedRows<kTavLevelSSE, uint16_t, N>(in.image, extra, out.image, rect, never, pixel);
    if (status != 0) state.SkipWithError("loop failed");
  });
}

struct GlowCurves {
  ToneCurve a, b, c, d, e;
};

void LoopPastel(benchmark::State& s) {
  GlowCurves k;
  tav::glow::BuildPastelCurves(k.a, k.b, k.c, 70, 50, 25, 25);
  GlowLoop<1>(s, [&] { return tav::glow::PastelPixel{k.a.zero, k.b.zero, k.c.zero, 50, 115, 160, 120}; });
}
void LoopOldPhoto(benchmark::State& s) {
  GlowCurves k;
  ToneCurve* channels[3] = {&k.c, &k.d, &k.e};
  tav::glow::BuildOldPhotoCurves(k.a, k.b, channels, 40, 1, 20, 20);
  const tav::glow::OldPhotoStyle& row = tav::glow::OldPhotoStyleOf(1);
  GlowLoop<1>(s, [&] {
    return tav::glow::OldPhotoPixel{k.a.zero, k.b.zero, k.c.zero, k.d.zero, k.e.zero, row.gainCap, row.saturation,
                                    tav::glow::OldPhotoGrain(row, 50, 1.0), tav::glow::GrainRandom(tavRect{0, 0, 1, 1})};
  });
}
void LoopMondayMorning(benchmark::State& s) {
  GlowCurves k;
  tav::point::BuildProtectionCurve(k.a, 0, 0, 4, 4, 5, 2);
  const tav::glow::GrainSpan g = tav::glow::MondayMorningGrain(20, 1.0);
  GlowLoop<1>(s, [&] {
    return tav::glow::MondayMorningPixel{k.a.zero, 20, 30, 0, g.span, g.bias, tav::glow::GrainRandom(tavRect{0, 0, 1, 1})};
  });
}
void LoopMidnight(benchmark::State& s) {
  GlowCurves k;
  tav::glow::BuildMidnightCurves(k.a, k.b, 60, 20, 0);
  GlowLoop<1>(s, [&] { return tav::glow::MidnightPixelOf(k.a.zero, k.b.zero, 0, 40, 40); });
}
void LoopLowkey(benchmark::State& s) {
  GlowCurves k;
  tav::glow::BuildKeyCurves(k.a, k.b, k.c, 50, 25, 25);
  GlowLoop<1>(s, [&] { return tav::glow::LowkeyPixel{k.a.zero, k.b.zero, k.c.zero, 50, 85, 50}; });
}
void LoopHighkey(benchmark::State& s) {
  GlowCurves k;
  tav::glow::BuildKeyCurves(k.a, k.b, k.c, 50, 0, 25);
  GlowLoop<1>(s, [&] { return tav::glow::HighkeyPixel{k.a.zero, k.b.zero, k.c.zero, 33, 85, 50}; });
}
void LoopInfraredGlow(benchmark::State& s) {
  GlowCurves k;
  tav::glow::BuildInfraredCurves(k.a, k.b, 2, 0, 0);
  GlowLoop<1>(s, [&] { return tav::glow::InfraredPixel{k.a.zero, k.b.zero, 2, 60, 250, 50, 50}; });
}
void LoopGlamour(benchmark::State& s) {
  GlowCurves k;
  tav::glow::BuildGlamourCurves(k.a, k.b, k.c, k.d, 0);
  GlowLoop<1>(s, [&] { return tav::glow::GlamourPixel{k.a.zero, {k.b.zero, k.c.zero, k.d.zero}, 50, 50, 130, 0, 0}; });
}
void LoopFog(benchmark::State& s) {
  GlowCurves k;
  tav::point::BuildProtectionCurve(k.a, 0, 0, 4, 2, 5, 2);
  GlowLoop<1>(s, [&] { return tav::glow::FogPixel{k.a.zero, 1024, 1024, 1523, tav::glow::GrainRandom(tavRect{0, 0, 1, 1})}; });
}
void LoopSkinSoftener(benchmark::State& s) {
  GlowLoop<3>(s, [&] { return tav::glow::SkinPixel{13, 6, 3, 25, 200, 140, 100}; });
}
void LoopDuplex(benchmark::State& s) {
  GlowCurves k;
  tav::glow::BuildDuplexCurves(k.a, k.b, k.c, 50, 50, 0, 0);
  GlowLoop<1>(s, [&] {
    tav::glow::DuplexPixel p{k.a.zero, k.b.zero, k.c.zero, 50, 25, {}};
    tav::glow::DuplexTint(200, 140, 80, 50, p.tint);
    return p;
  });
}
void LoopClassicalSoftFocus(benchmark::State& s) {
  GlowCurves k;
  const tav::glow::SoftFocusStyle style = tav::glow::SoftFocusStyleOf(0, false);
  tav::glow::BuildSoftFocusCurves(k.a, k.b, k.c, 50, 0, style, 0, 0);
  GlowLoop<1>(s, [&] {
    return tav::glow::SoftFocusPixel{k.a.zero, k.b.zero, k.c.zero, style.diffusion, 33, 47,
                                     tav::glow::SoftFocusJitter(style, 50, 1.0), tav::glow::GrainRandom(tavRect{0, 0, 1, 1})};
  });
}
#define GLOW_LOOP(F) \
  BENCHMARK(F)->ArgNames({"level", "bytes"})->ArgsProduct({{kTavLevelSSE, kTavLevelSSE2}, {1, 2}})->Iterations(3)->UseRealTime();
GLOW_LOOP(LoopPastel)
GLOW_LOOP(LoopOldPhoto)
GLOW_LOOP(LoopMondayMorning)
GLOW_LOOP(LoopMidnight)
GLOW_LOOP(LoopLowkey)
GLOW_LOOP(LoopHighkey)
GLOW_LOOP(LoopInfraredGlow)
GLOW_LOOP(LoopGlamour)
GLOW_LOOP(LoopFog)
GLOW_LOOP(LoopSkinSoftener)
GLOW_LOOP(LoopDuplex)
GLOW_LOOP(LoopClassicalSoftFocus)

void RegionCopy(benchmark::State& state) {
  const int32_t bytes = int32_t(state.range(0));
  Image source(3, bytes, 11), destination(3, bytes, 12);
  const tavRect rect{0, 0, kWidth, kHeight};
  Measure(state, bytes, int64_t(kWidth) * kHeight, [&] {
    if (tavImageCopyRect(source.image, destination.image, &rect, 7) != 0) state.SkipWithError("copy failed");
  });
}
BENCHMARK(RegionCopy)->ArgName("bytes")->Arg(1)->Arg(2)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
