// Exact values of the soft-glow filters: Pastel, Monday Morning and the Old Photo pieces, over
// a blur that copies (the scratch image equals the input), at 8 and 16 bits. Expected values are
// derived by hand or by a separate plain computation from the formulas, never by the code.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "PointTestImages.h"
#include "SoftGlowHarness.h"
#include "SoftGlowPixels.h"

namespace {

using glowtest::Made;
using glowtest::Params;
using pointtest::TestImage;
using Rgb3 = std::array<uint32_t, 3>;

// The filter over a row of pixels, one call over the whole row; the output pixels.
template <class F>
std::vector<Rgb3> RenderRow(Made<F>& f, const std::vector<Rgb3>& pixels, int32_t bytes) {
  const int32_t w = int32_t(pixels.size());
  TestImage in(w, 1, bytes), out(w, 1, bytes);
  for (int32_t x = 0; x < w; ++x) in.SetPixel(x, 0, pixels[size_t(x)][0], pixels[size_t(x)][1], pixels[size_t(x)][2]);
  EXPECT_EQ(0, f.Filter(in.get(), out.get(), tavRect{0, 0, w, 1}));
  std::vector<Rgb3> result;
  for (int32_t x = 0; x < w; ++x) result.push_back({out.Get(0, x, 0), out.Get(1, x, 0), out.Get(2, x, 0)});
  return result;
}

// 8-bit sample v as the 16-bit sample with the same working value (v << 3 == s >> 5).
Rgb3 Wide(const Rgb3& v) { return {v[0] << 8, v[1] << 8, v[2] << 8}; }

// ---------------------------------------------------------------------------------------------
// The grain generator

TEST(GrainRandom, DrawsAndStateFromSeedZero) {
  auto g = tav::glow::GrainRandom::FromState(0);
  EXPECT_EQ(g.Next(), 38);
  EXPECT_EQ(g.Next(), 7719);
  EXPECT_EQ(g.State(), 505908858u);
  EXPECT_EQ(g.Next(), 21238);
  // The seed of a call is rect.x + rect.y: (3, -3) starts as (0, 0) does; the sum wraps.
  EXPECT_EQ(tav::glow::GrainRandom(tavRect{3, -3, 1, 1}).Next(), 38);
  EXPECT_EQ(tav::glow::GrainRandom(tavRect{INT32_MAX, 1, 1, 1}).State(), 0x80000000u);
}

// ---------------------------------------------------------------------------------------------
// Pastel

TEST(Pastel, KnownPixelsAtDefaultsAt8And16Bits) {
  const std::vector<Rgb3> in = {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}, {200, 100, 50}};
  const std::vector<Rgb3> out8 = {{0, 23, 60}, {179, 188, 223}, {250, 251, 255}, {255, 156, 126}};
  // The working values before conversion: (-75, 191, 483), (1434, 1511, 1784),
  // (2006, 2011, 2064), (2069, 1253, 1012).
  const std::vector<Rgb3> out16 = {
      {0, 6112, 15456}, {45888, 48352, 57088}, {64192, 64352, 65504}, {65504, 40096, 32384}};
  Made<Pastel> f;
  EXPECT_EQ(RenderRow(f, in, 1), out8);
  std::vector<Rgb3> wide;
  for (const Rgb3& p : in) wide.push_back(Wide(p));
  EXPECT_EQ(RenderRow(f, wide, 2), out16);
  EXPECT_EQ(f.host.radii, (std::vector<double>{20.0, 20.0}));
}

TEST(Pastel, MethodsOtherThanZeroAndOneShareTheirFactors) {
  const std::vector<Rgb3> in = {{200, 100, 50}, {30, 90, 160}, {128, 128, 128}};
  std::vector<std::vector<Rgb3>> outs;
  for (int method : {0, 1, 2, 3, -1, INT32_MIN}) {
    Made<Pastel> f({{"popup", method}});
    outs.push_back(RenderRow(f, in, 1));
  }
  EXPECT_NE(outs[0], outs[1]);
  EXPECT_NE(outs[0], outs[2]);
  EXPECT_NE(outs[1], outs[2]);
  for (size_t i = 3; i < outs.size(); ++i) EXPECT_EQ(outs[i], outs[2]);
  int32_t fR = 0, fB = 0;
  tav::glow::PastelFactors(1, fR, fB);
  EXPECT_EQ(fR, 140);
  EXPECT_EQ(fB, 140);
}

TEST(Pastel, DiffusionZeroIgnoresTheBlur) {
  TestImage in(40, 12, 1), copied(40, 12, 1), blurred(40, 12, 1);
  in.FillRandom(7);
  const tavRect rect{0, 0, 40, 12};
  Made<Pastel> copy({{"slider3val", 0}}, glowtest::Blur::Copy);
  Made<Pastel> real({{"slider3val", 0}}, glowtest::Blur::Real);
  ASSERT_EQ(0, copy.Filter(in.get(), copied.get(), rect));
  ASSERT_EQ(0, real.Filter(in.get(), blurred.get(), rect));
  EXPECT_EQ(copied.Pixels(rect), blurred.Pixels(rect));
  // With diffusion the blur counts.
  Made<Pastel> diffused({}, glowtest::Blur::Real);
  ASSERT_EQ(0, diffused.Filter(in.get(), blurred.get(), rect));
  EXPECT_NE(copied.Pixels(rect), blurred.Pixels(rect));
}

// The protection curve of Pastel (full parabola) maps 1024 to 1024 for every pair of sliders;
// Old Photo's and Monday Morning's (half parabola) at (20, 20): slope 90, offset 100, 1022 before
// the parabola of amount 1.
TEST(ProtectionCurve, MidpointAndDefaults) {
  ToneCurve c;
  for (int sh : {0, 25, 50, 100})
    for (int hl : {0, 25, 60, 100}) {
      tav::point::BuildProtectionCurve(c, sh, hl, 6, 6, 3, 1);
      EXPECT_EQ(c[1024], 1024) << sh << ", " << hl;
    }
  tav::point::BuildProtectionCurve(c, 20, 20, 4, 4, 5, 2);
  EXPECT_EQ(c[1024], 1023);
  EXPECT_EQ(c[0], 100);
  EXPECT_EQ(c[2047], 1942);  // (2047 x 90 + 50) / 100 = 1842, + 100; the parabola adds 0 there
}

// ---------------------------------------------------------------------------------------------
// Monday Morning

struct ToneCase {
  int32_t set;
  Rgb3 in;
  Rgb3 out8;  // after the 8-bit conversion, the grain taken as 0
};

// Values before the grain, defaults otherwise, over a flat area.
TEST(MondayMorning, ToneBeforeTheGrain) {
  const ToneCase cases[] = {
      {0, {0, 0, 0}, {0, 0, 0}},          {0, {128, 128, 128}, {128, 128, 128}}, {0, {255, 255, 255}, {255, 255, 255}},
      {0, {200, 100, 50}, {202, 162, 152}}, {1, {0, 0, 0}, {0, 8, 16}},          {1, {128, 128, 128}, {122, 132, 140}},
      {1, {200, 100, 50}, {190, 168, 168}}, {4, {0, 0, 0}, {14, 0, 8}},           {4, {128, 128, 128}, {138, 124, 132}},
      {9, {128, 128, 128}, {138, 124, 132}},  // any set beyond 3 is violet
  };
  ToneCurve protect;
  tav::point::BuildProtectionCurve(protect, 0, 0, 4, 4, 5, 2);
  for (const ToneCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "set " << c.set << " (" << c.in[0] << ", " << c.in[1] << ", " << c.in[2] << ")");
    tav::glow::MondayMorningPixel p{protect.zero, 20, 30, c.set, 16, 16, tav::glow::GrainRandom::FromState(0)};
    int32_t v[3] = {int32_t(c.in[0] << 3), int32_t(c.in[1] << 3), int32_t(c.in[2] << 3)};
    const int32_t s[3] = {v[0], v[1], v[2]};
    p.Tone(v, s);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(tav::point::Out8(v[k]), c.out8[size_t(k)]);
      EXPECT_EQ(tav::point::Out16(v[k]), c.out8[size_t(k)] == 255 ? 65504u : c.out8[size_t(k)] << 8);
    }
  }
}

// Grain 20 at scale 1 (V = 56, B = 24) over a flat grey from seed 0: the first six pixels get
// n = 37, -5, -4, 2, 22, 25 on top of the working value 1024, in all three planes.
TEST(MondayMorning, GrainSequenceOverGreyAt8And16Bits) {
  const std::vector<Rgb3> grey(6, Rgb3{128, 128, 128});
  const uint32_t out8[6] = {132, 127, 127, 128, 130, 131};  // (1024 + n) >> 3
  const uint32_t out16[6] = {33952, 32608, 32640, 32832, 33472, 33568};  // (1024 + n) << 5
  Made<MondayMorning> f;
  const std::vector<Rgb3> got8 = RenderRow(f, grey, 1);
  std::vector<Rgb3> wide(6, Wide(grey[0]));
  const std::vector<Rgb3> got16 = RenderRow(f, wide, 2);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(got8[i], (Rgb3{out8[i], out8[i], out8[i]})) << i;
    EXPECT_EQ(got16[i], (Rgb3{out16[i], out16[i], out16[i]})) << i;
  }
}

TEST(MondayMorning, GrainSpanAndBias) {
  const struct {
    int32_t grain;
    double scale;
    int32_t span, bias;
  } cases[] = {
      {20, 1.0, 56, 24}, {0, 1.0, 16, 16},   {15, 1.0, 40, 16},  {16, 1.0, 48, 24},
      {40, 1.0, 96, 48}, {100, 1.0, 216, 104}, {100, 0.0, 16, 16}, {100, 0.25, 64, 32},
  };
  for (const auto& c : cases) {
    const tav::glow::GrainSpan g = tav::glow::MondayMorningGrain(c.grain, c.scale);
    EXPECT_EQ(g.span, c.span) << c.grain << " at " << c.scale;
    EXPECT_EQ(g.bias, c.bias) << c.grain << " at " << c.scale;
  }
}

TEST(MondayMorning, SmearSetsTheBlurRadiusTimesScale) {
  const struct {
    int smear;
    double radius;
  } cases[] = {{0, 3.0}, {30, 10.0}, {83, 23.0}, {84, 24.0}, {100, 24.0}};
  TestImage in(8, 4, 1), out(8, 4, 1);
  for (const auto& c : cases) {
    Made<MondayMorning> f({{"slider2val", c.smear}});
    ASSERT_EQ(0, f.Filter(in.get(), out.get(), tavRect{0, 0, 8, 4}, 0.5));
    EXPECT_EQ(f.host.radii, std::vector<double>{c.radius * 0.5}) << c.smear;
  }
}

// ---------------------------------------------------------------------------------------------
// Old Photo

TEST(OldPhoto, GainOfAPixelAmongItsSurroundings) {
  const struct {
    int32_t L, D, cap, q, G, k;
  } cases[] = {
      {1024, 512, 350, 398, 350, 225},  // capped
      {0, 512, 350, 0, 100, 100},       // black: gain 100
      {2040, 2040, 350, 100, 100, 100}, // white among white
      {1024, 1024, 350, 199, 199, 149}, // mid-grey among mid-grey
      {2, 1024, 350, 66, 100, 100},     // nearly black: L / (L + 4)
      {1, 0, 600, 40960, 600, 599},     // surroundings 0 divide by 1
  };
  for (const auto& c : cases) {
    const tav::glow::OldPhotoGain g = tav::glow::OldPhotoGainOf(c.L, c.D, c.cap);
    EXPECT_EQ(g.q, c.q) << c.L << ", " << c.D;
    EXPECT_EQ(g.G, c.G) << c.L << ", " << c.D;
    EXPECT_EQ(g.k, c.k) << c.L << ", " << c.D;
  }
}

TEST(OldPhoto, GrainRangeByBranchAndScale) {
  const struct {
    int32_t style, grain;
    double scale;
    int32_t m, h;
  } cases[] = {
      {1, 50, 1.0, 112, 56},  // n = 50 x 50 / 50 + 6
      {1, 0, 1.0, 12, 6},     // grain 0 still leaves noise -18..15
      {1, 50, 0.0, 12, 6},    // preview scale 0
      {5, 100, 0.5, 412, 206},  // trunc(200 x 0.5) x 100 / 50 + 6
      {8, 50, 1.0, 100, 50},  // colour, factor 50
      {8, 0, 1.0, 2, 2},      // colour, grain 0: noise -6..-3
      {8, 50, 0.0, 2, 2},
      {13, 30, 0.25, 24, 12},  // trunc(4800 / 50.0 x 0.25), trunc(0.25 x (2400 / 50))
  };
  for (const auto& c : cases) {
    const tav::glow::GrainRange g = tav::glow::OldPhotoGrain(tav::glow::OldPhotoStyleOf(c.style), c.grain, c.scale);
    EXPECT_EQ(g.m, c.m) << c.style << ", " << c.grain << " at " << c.scale;
    EXPECT_EQ(g.h, c.h) << c.style << ", " << c.grain << " at " << c.scale;
  }
}

TEST(OldPhoto, StoredStylesPickTheirRowsAndPivots) {
  using tav::glow::OldPhotoStyleOf;
  EXPECT_EQ(&OldPhotoStyleOf(-1), &OldPhotoStyleOf(0));
  EXPECT_EQ(&OldPhotoStyleOf(-10000), &OldPhotoStyleOf(0));
  EXPECT_EQ(&OldPhotoStyleOf(14), &OldPhotoStyleOf(7));
  EXPECT_EQ(&OldPhotoStyleOf(10000), &OldPhotoStyleOf(7));
  EXPECT_FALSE(OldPhotoStyleOf(0).colour);
  EXPECT_EQ(OldPhotoStyleOf(0).gainCap, 600);
  EXPECT_EQ(OldPhotoStyleOf(0).grainFactor, 30);
  EXPECT_TRUE(OldPhotoStyleOf(7).colour);
  EXPECT_EQ(OldPhotoStyleOf(7).gainCap, 350);
  EXPECT_EQ(OldPhotoStyleOf(7).saturation, 15);
  EXPECT_EQ(OldPhotoStyleOf(13).saturation, 40);
  EXPECT_EQ(OldPhotoStyleOf(9).pivot[2], 1400);
  EXPECT_EQ(OldPhotoStyleOf(12).slope[2], 108);
  using tav::glow::OldPhotoBrightnessPivot;
  EXPECT_EQ(OldPhotoBrightnessPivot(40, 1), 1448);
  EXPECT_EQ(OldPhotoBrightnessPivot(40, 13), 998);
  EXPECT_EQ(OldPhotoBrightnessPivot(40, 7), 1538);    // 2048 - 15 x (40 - 6)
  EXPECT_EQ(OldPhotoBrightnessPivot(40, 20), 368);    // 2048 - 15 x (40 + 72): its own pivot
  EXPECT_EQ(OldPhotoBrightnessPivot(40, -5), 1448);
}

// A black pixel has the gain 100: its output is the grain alone through the channel's curves.
// The curves are built here from the style table's numbers, the noise from the generator's rule.
TEST(OldPhoto, BlackPixelsShowTheGrainThroughTheCurvesAt8And16Bits) {
  const struct {
    int32_t stored, slope, smoothing, m, h;
    int32_t pivot[3], slopes[3];
    int32_t brightnessPivot;
  } styles[] = {
      {1, 290, 200, 112, 56, {2048, 1530, 0}, {70, 85, 88}, 1448},
      {0, 550, 80, 72, 36, {1100, 1100, 1100}, {90, 85, 80}, 1448},   // n = 30 + 6
      {13, 550, 80, 160, 80, {1100, 1100, 1100}, {90, 85, 80}, 998},
      {7, 550, 80, 60, 30, {1100, 1100, 1100}, {90, 85, 80}, 1538},
  };
  for (const auto& s : styles) {
    SCOPED_TRACE(testing::Message() << "stored style " << s.stored);
    ToneCurve protect, bright, channel[3];
    protect.SetLinear(0, 90);
    protect.Offset(100);
    protect.AddParabola(1);
    protect.Clamp();
    bright.SetLinear(s.brightnessPivot, s.slope);
    bright.Clamp();
    bright.Smooth(s.smoothing);
    for (int c = 0; c < 3; ++c) {
      channel[c].SetLinear(s.pivot[c], s.slopes[c]);
      channel[c].Clamp();
      channel[c].Smooth(s.smoothing);
    }
    constexpr int32_t kW = 7, kH = 3;
    for (int32_t bytes : {1, 2}) {
      Made<OldPhoto> f({{"popup", s.stored}});
      TestImage in(kW, kH, bytes), out(kW, kH, bytes);
      in.Fill(0, 0, 0);
      ASSERT_EQ(0, f.Filter(in.get(), out.get(), tavRect{0, 0, kW, kH}));
      uint32_t state = 0;  // rect.x + rect.y
      auto draw = [&state] {
        state = state * 214013u + 2531011u;
        return int32_t((state >> 16) & 0x7FFF);
      };
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
          const int32_t u1 = draw(), u2 = draw(), u3 = draw();
          const int32_t noise = u1 % s.m + u2 % s.m + u3 % s.m - 3 * s.h;
          for (int c = 0; c < 3; ++c) {
            const int32_t v = channel[c][bright[protect[noise]]];
            const uint32_t want = bytes == 1 ? uint32_t(v >> 3) : uint32_t(v << 5);
            ASSERT_EQ(out.Get(c, x, y), want) << bytes << " bytes, pixel " << x << ", " << y << ", plane " << c;
          }
        }
    }
  }
}

}  // namespace
