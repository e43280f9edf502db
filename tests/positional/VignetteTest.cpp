// Vignette against hand-computed reference pixels, at 8 and 16 bits, through Filter and each level's
// loop; the mask's independence of the tiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PlainToneCurve.h"
#include "PositionalHarness.h"
#include "Vignette.h"

using namespace postest;

namespace {

struct Case {
  const char* what;
  std::map<std::string, int> params;  // over the defaults
  std::array<int, 3> colour;          // bytes; white unless set
  int32_t x, y;                       // the pixel looked at, on a flat 101 x 101 image
  Rgb in8, out8, in16, out16;
};

TEST(Vignette, KnownPixels) {
  const std::array<int, 3> white{255, 255, 255}, grey{128, 128, 128};
  const Case cases[] = {
      {"defaults: a black corner goes to one step below white", {}, white, 0, 0, {0, 0, 0}, {254, 254, 254},
       {0, 0, 0}, {65248, 65248, 65248}},
      {"defaults: the middle keeps its value", {}, white, 50, 50, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {"opacity 0", {{"slider1val", 0}}, white, 0, 0, {9, 99, 199}, {9, 99, 199}, {300, 3000, 30000},
       {288, 2976, 29984}},
      {"opacity 200 overshoots past a grey colour (a 4080 or 4094)", {{"slider1val", 200}}, grey, 0, 0,
       {255, 255, 255}, {1, 1, 1}, {65535, 65535, 65535}, {32, 32, 32}},
      {"a shape beyond the list: the curve at 0 everywhere, 0 at the defaults", {{"popup", 9}}, white, 0, 0,
       {3, 4, 5}, {3, 4, 5}, {3000, 4000, 5000}, {2976, 4000, 4992}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t bytes : {1, 2}) {
      SCOPED_TRACE(bytes == 1 ? "8-bit" : "16-bit");
      const Rgb& in = bytes == 1 ? c.in8 : c.in16;
      const Rgb& expected = bytes == 1 ? c.out8 : c.out16;
      TestImage src(101, 101, bytes);
      src.Fill(in[0], in[1], in[2]);
      for (int32_t level : {0, int32_t(kTavLevelPortable), int32_t(kTavLevelSSE), int32_t(kTavLevelSSE2)}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        Made f(&Vignette::Create);
        for (const auto& [name, value] : c.params) f.host.ints[name] = value;
        f.host.colours["advancedColor1"] = c.colour;
        ASSERT_EQ(0, f.Pre());
        TestImage dst(101, 101, bytes);
        ASSERT_EQ(0, f.Run(src.get(), dst.get(), {0, 0, 101, 101}, 1.0, level));
        EXPECT_EQ((Rgb{dst.Get(0, c.x, c.y), dst.Get(1, c.x, c.y), dst.Get(2, c.x, c.y)}), expected);
        EXPECT_EQ(f.host.created, 1);
        EXPECT_EQ(f.host.released, 1);
      }
    }
  }
}

// One vignette pixel from the filter's rules, written out plainly, with the mask left unblurred
// (the host's blur copies): shape value, limit, curve, the mask through the sample size, the blend.
struct PlainVignette {
  int32_t width, height, cx, cy;
  int32_t shape, opacity, adapt;
  std::array<int, 3> colour;
  plaincurve::Curve curve;

  PlainVignette(int32_t w, int32_t h, tavPoint centre, int32_t shapeIn, int32_t o, int32_t z, int32_t t, int32_t a,
                std::array<int, 3> c)
      : width(w), height(h), shape(shapeIn), opacity(o), adapt(a), colour(c) {
    cx = centre.x == -1 && centre.y == -1 ? (w - 1) / 2 : centre.x;
    cy = centre.x == -1 && centre.y == -1 ? (h - 1) / 2 : centre.y;
    curve.SetLinear(2048 - 20 * z, t <= 4 ? 2000 : 20000 / (t + 5));
    curve.Clamp();
    curve.Smooth(30);
  }

  static int32_t FloorShift(int32_t v, int n) {
    const int32_t d = 1 << n;
    return v >= 0 ? v / d : -((-v + d - 1) / d);
  }

  int32_t Mask(int32_t x, int32_t y, int32_t green11) const {
    const int32_t w1 = width - 1, h1 = height - 1, d = (w1 + h1) / 2;
    const int32_t ox = cx - w1 / 2, oy = cy - h1 / 2;
    const int32_t e = green11 - 224;
    const int32_t ex = std::min(x - ox, w1 - (x - ox)), ey = std::min(y - oy, h1 - (y - oy));
    const int32_t dx = std::abs(cx - x), dy = std::abs(cy - y);
    int32_t v = 0;
    if (shape == 0 || shape == 1) {
      const int32_t a = dx * 3000 / (shape == 0 ? d : w1), b = dy * 3000 / (shape == 0 ? d : h1);
      v = int32_t(std::lround(std::sqrt(double(a * a + b * b)))) + FloorShift(e * adapt, 8);
    } else if (shape == 2 || shape == 3) {
      v = std::max(2048 - ex * 8000 / d, 2048 - ey * 8000 / d) + FloorShift(e * adapt, shape == 2 ? 8 : 4);
    }
    return curve[std::clamp(v, -500, 2547)];
  }

  Rgb Pixel(int32_t x, int32_t y, Rgb in, int32_t bytes) const {
    int32_t v[3];
    for (int c = 0; c < 3; ++c) v[c] = bytes == 1 ? int32_t(in[c]) << 3 : int32_t(in[c]) >> 5;
    const int32_t m = std::clamp(Mask(x, y, v[1]), 0, 2047);
    const int32_t k = bytes == 1 ? (m >> 3) << 3 : m;
    const int32_t a = k * opacity / 100;
    Rgb out;
    for (int c = 0; c < 3; ++c) {
      const int32_t colour11 = int32_t(colour[c] / 255.0 * 255) << 3;
      const int32_t r = std::clamp(FloorShift(v[c] * (2048 - a) + a * colour11, 11), 0, 2047);
      out[c] = uint32_t(bytes == 1 ? r >> 3 : r << 5);
    }
    return out;
  }
};

// Every shape on an image wider than high, at settings where the border's transition, the
// green channel's shift and a moved centre all show: each pixel as the rules give it.
TEST(Vignette, ShapesOnAWideImageFollowTheirRules) {
  constexpr int32_t kW = 40, kH = 24;
  const std::array<int, 3> colour{230, 60, 120};
  const struct {
    int32_t shape, adapt;
    tavPoint centre;
  } cases[] = {
      {0, 100, {-1, -1}}, {0, 0, {31, 6}},     {1, 100, {-1, -1}}, {1, 55, {30, 5}},
      {2, 100, {-1, -1}}, {2, 40, {8, 20}},    {3, 100, {-1, -1}}, {3, 20, {30, 5}},
  };
  for (const auto& c : cases) {
    for (int32_t bytes : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "shape " << c.shape << " adapt " << c.adapt << " centre " << c.centre.x
                                      << "," << c.centre.y << (bytes == 1 ? " 8-bit" : " 16-bit"));
      TestImage in(kW, kH, bytes);
      in.FillRandom(uint32_t(7 + c.shape));
      Made f(&Vignette::Create);
      f.host.copyingBlur = true;
      f.host.ints["popup"] = c.shape;
      f.host.ints["slider1val"] = 150;
      f.host.ints["slider2val"] = 30;
      f.host.ints["slider3val"] = 60;
      f.host.ints["slider4val"] = c.adapt;
      f.host.colours["advancedColor1"] = colour;
      f.host.points["positionPicker"] = c.centre;
      ASSERT_EQ(0, f.Pre());
      TestImage out(kW, kH, bytes);
      ASSERT_EQ(0, f.Run(in.get(), out.get(), {0, 0, kW, kH}));
      const PlainVignette plain(kW, kH, c.centre, c.shape, 150, 30, 60, c.adapt, colour);
      int wrong = 0;
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
          const Rgb want = plain.Pixel(x, y, {in.Get(0, x, y), in.Get(1, x, y), in.Get(2, x, y)}, bytes);
          const Rgb got{out.Get(0, x, y), out.Get(1, x, y), out.Get(2, x, y)};
          if (got != want && ++wrong <= 3)
            ADD_FAILURE() << "at " << x << "," << y << ": " << got[0] << " " << got[1] << " " << got[2] << ", want "
                          << want[0] << " " << want[1] << " " << want[2];
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// "Adapt Edges" moves the border by the green channel's distance from 224 (8-bit 28): with that
// green the amount does not matter; with another it does.
TEST(Vignette, EdgeAdaptationFollowsGreen) {
  for (int32_t green : {28, 200}) {
    std::vector<uint32_t> results[2];
    for (int adapt : {0, 100}) {
      Made f(&Vignette::Create);
      f.host.ints["slider4val"] = adapt;
      f.host.ints["popup"] = 2;
      ASSERT_EQ(0, f.Pre());
      TestImage in(64, 48, 1), out(64, 48, 1);
      in.Fill(90, uint32_t(green), 40);
      ASSERT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 64, 48}));
      results[adapt / 100] = out.Pixels({0, 0, 64, 48});
    }
    if (green == 28) {
      EXPECT_EQ(results[0], results[1]);
    } else {
      EXPECT_NE(results[0], results[1]);
    }
  }
}

// Without dither and with a mask margin that covers the blur, any cut into call rectangles gives
// the bytes of one call over the whole image, at full size and at a preview scale.
TEST(Vignette, SameInEveryTiling) {
  for (int shape = 0; shape <= 3; ++shape) {
    for (int32_t bytes : {1, 2}) {
      for (double scale : {1.0, 0.5}) {
        SCOPED_TRACE(testing::Message() << "shape " << shape << " bytes " << bytes << " scale " << scale);
        TestImage in(150, 100, bytes);
        in.FillRandom(12);
        Made f(&Vignette::Create);
        f.host.ints["popup"] = shape;
        f.host.ints["slider3val"] = 60;
        f.host.ints["slider4val"] = 55;
        f.host.points["positionPicker"] = tavPoint{180, 60};
        ASSERT_EQ(0, f.Pre());
        TestImage whole(150, 100, bytes), tiled(150, 100, bytes);
        ASSERT_EQ(0, f.Run(in.get(), whole.get(), {0, 0, 150, 100}, scale));
        for (int32_t y = 0; y < 100; y += 32)
          for (int32_t x = 0; x < 150; x += 64)
            ASSERT_EQ(0, f.Run(in.get(), tiled.get(), {x, y, std::min(64, 150 - x), std::min(32, 100 - y)}, scale));
        EXPECT_EQ(whole.Bytes(), tiled.Bytes());
      }
    }
  }
}

// The colour's read is the one whose failure PreFilter reports; the centre is read even when the
// rest is skipped.
TEST(Vignette, PrefilterReadsTheCentreFirst) {
  Made f(&Vignette::Create);
  f.host.failing.insert("advancedColor1");
  EXPECT_EQ(16, f.Pre());
  f.host.failing.clear();
  ASSERT_EQ(0, f.Pre());
  TestImage in(40, 40, 1);
  in.FillRandom(1);
  TestImage before(40, 40, 1), after(40, 40, 1);
  ASSERT_EQ(0, f.Run(in.get(), before.get(), {0, 0, 40, 40}));
  f.host.points["positionPicker"] = tavPoint{0, 0};
  EXPECT_EQ(0, f.Pre(1));
  ASSERT_EQ(0, f.Run(in.get(), after.get(), {0, 0, 40, 40}));
  EXPECT_NE(before.Pixels({0, 0, 40, 40}), after.Pixels({0, 0, 40, 40}));
}

}  // namespace
