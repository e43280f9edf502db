// The positional frame's shared pieces: the centre point, the gradient angle and the dither.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "PositionalFrame.h"

using namespace tav::position;

namespace {

TEST(PositionalFrame, CentrePoint) {
  const struct {
    tavPoint picked, origin;
    int32_t w, h;
    double scale;
    int32_t cx, cy;
  } cases[] = {
      {{-1, -1}, {0, 0}, 100, 80, 1.0, 49, 39},
      {{-1, -1}, {0, 0}, 101, 101, 1.0, 50, 50},
      {{-1, -1}, {300, 200}, 101, 101, 0.25, 50, 50},  // the middle is the image's, at any scale
      {{-1, 5}, {0, 0}, 100, 100, 0.5, 0, 2},            // one coordinate -1 is an ordinary point
      {{-1, 5}, {0, 0}, 100, 100, 3.0, -3, 15},
      {{1000, 500}, {0, 0}, 4000, 2000, 0.25, 250, 125},
      {{320, 215}, {300, 200}, 90, 70, 1.0, 20, 15},  // the corner first, then the scale
      {{320, 215}, {300, 200}, 90, 70, 0.5, 10, 7},
      {{INT32_MAX, INT32_MIN}, {-5, 5}, 10, 10, 1.0, INT32_MAX, INT32_MIN},  // saturates
  };
  for (const auto& c : cases) {
    const Centre r = CentreOf(c.picked, c.origin, c.w, c.h, c.scale);
    EXPECT_EQ(r.x, c.cx) << c.picked.x << ", " << c.picked.y << " scale " << c.scale;
    EXPECT_EQ(r.y, c.cy) << c.picked.x << ", " << c.picked.y << " scale " << c.scale;
  }
}

TEST(PositionalFrame, GradientAngleScaledToThousandths) {
  const struct {
    int32_t rotation, sine, cosine;
  } cases[] = {{0, 999, -1}, {90, -4, -999}, {180, -999, 6}, {270, 9, 999}, {360, 999, -11}};
  for (const auto& c : cases) {
    const double a = GradientAngle(c.rotation);
    EXPECT_EQ(int32_t(std::sin(a) * 1000.0), c.sine) << c.rotation;
    EXPECT_EQ(int32_t(1000.0 * std::cos(a)), c.cosine) << c.rotation;
  }
}

TEST(PositionalFrame, DitherSequences) {
  // Fifteen bits modulo 50 less 25, from a rectangle at (0, 0).
  Dither d(tavRect{0, 0, 9, 9});
  const int32_t noise[] = {13, -6, 13, 12, -20};
  for (int32_t n : noise) EXPECT_EQ(Dither::Bits15(d.Step()) % 50 - 25, n);
  // Bits 16 and 17 of two steps per pixel.
  Dither e(tavRect{0, 0, 9, 9});
  const int32_t pairs[][2] = {{2, 3}, {2, 1}, {3, 1}};
  for (const auto& p : pairs) {
    EXPECT_EQ(Dither::Bits2(e.Step()), p[0]);
    EXPECT_EQ(Dither::Bits2(e.Step()), p[1]);
  }
  // Seeded with x + y: (300, 700) starts where (1000, 0) does.
  Dither a(tavRect{300, 700, 1, 1}), b(tavRect{1000, 0, 5, 5});
  EXPECT_EQ(a.Step(), b.Step());
  // Negative corners wrap as unsigned state.
  Dither n(tavRect{-3, 1, 1, 1});
  EXPECT_EQ(n.state, 0xFFFFFFFEu);
}

TEST(PositionalFrame, GuardsForDegenerateSizes) {
  EXPECT_EQ(NonZero(0), 1);
  EXPECT_EQ(NonZero(-7), -7);
  EXPECT_EQ(TruncSat(std::nan("")), 0);
  EXPECT_EQ(TruncSat(1e300), INT32_MAX);
  EXPECT_EQ(TruncSat(-1e300), INT32_MIN);
  EXPECT_EQ(TruncSat(-2.9), -2);
  EXPECT_EQ(RoundedHypot(1500, 1500), 2121);
  EXPECT_EQ(RoundedHypot(int64_t(1) << 40, 0), int64_t(1) << 30);
  const tavRect r = GrowClipped({10, 5, 20, 20}, 8, 35, 100);
  EXPECT_EQ(r.x, 2);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.w, 33);
  EXPECT_EQ(r.h, 33);
}

}  // namespace
