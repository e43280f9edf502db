// The curves the graduated and bi-colour filters share, as tables of the values their levels and
// sliders must give; the protection of level triples; the axis steps of the bi-colour filters.
#include <gtest/gtest.h>

#include <cmath>

#include "GradientCurves.h"
#include "GradientTint.h"

using namespace tav::position;

namespace {

struct Entry {
  int input, value;
};

TEST(GradientCurves, OutputCurveSoftClipsBothEnds) {
  ToneCurve c;
  BuildOutputCurve(c);
  const Entry table[] = {{-1000, 0}, {-100, 6},     {0, 39},      {50, 67},     {100, 106},
                         {150, 150}, {1024, 1024},  {1900, 1900}, {1950, 1944}, {2000, 1982},
                         {2040, 2004}, {2047, 2008}, {2100, 2031}, {3000, 2047}};
  for (const Entry& e : table) EXPECT_EQ(c[e.input], e.value) << "input " << e.input;
  for (int x = 146; x <= 1901; ++x) ASSERT_EQ(c[x], x) << x;
  for (int x = -2048; x <= -147; ++x) ASSERT_EQ(c[x], 0) << x;
  for (int x = 2193; x <= 4094; ++x) ASSERT_EQ(c[x], 2047) << x;
}

TEST(GradientCurves, WeightCurvesWithAndWithoutTheOffset) {
  ToneCurve lifted, plain;
  BuildWeightCurve(lifted, 66);
  BuildWeightCurve(plain, 0);
  const Entry withOffset[] = {{0, 67}, {100, 91}, {512, 166}, {1024, 199}, {1536, 166}, {2040, 68}, {2047, 66}};
  const Entry without[] = {{0, 1},     {100, 25},  {512, 100}, {1024, 133},
                           {1536, 100}, {2000, 12}, {2040, 2},  {2047, 0}};
  for (const Entry& e : withOffset) EXPECT_EQ(lifted[e.input], e.value) << "lifted, input " << e.input;
  for (const Entry& e : without) EXPECT_EQ(plain[e.input], e.value) << "plain, input " << e.input;
}

// The plateaus of the user-defined filters' default colours and of "Orange" 1; smoothing lifts a
// negative plateau by 1 per pass and keeps a positive one, and never reaches below index 547.
TEST(GradientCurves, BandCurvesKeepTheirPlateausAtTheTop) {
  struct Case {
    const char* what;
    int32_t plateaus[4][3];
    int32_t top[3];  // at index 2047
  };
  const Case cases[] = {
      {"graduated user defined, default colour", {{0, 0, 0}, {0, 0, 0}, {540, 0, -450}, {1380, 30, -1170}},
       {1380, 30, -1167}},
      {"bi-colour user defined, default colours",
       {{0, -1000, -3000}, {0, -500, -1500}, {-800, -1200, -1100}, {-2500, -2700, -300}},
       {-2497, -2697, -297}},
      // h = 0: 30 x the middle levels 5, 0, -25 and the upper levels 10, -5, -35.
      {"Orange 1", {{0, 0, 0}, {0, 0, 0}, {150, 0, -750}, {300, -150, -1050}}, {300, -147, -1047}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToneCurve r, g, b;
    ToneCurve* const curves[3] = {&r, &g, &b};
    BuildBandCurves(curves, c.plateaus);
    for (int k = 0; k < 3; ++k) EXPECT_EQ((*curves[k])[2047], c.top[k]) << "channel " << k;
    if (c.plateaus[0][0] == 0 && c.plateaus[1][2] == 0) {
      for (int i = 0; i <= 546; ++i) ASSERT_EQ(r[i] | g[i] | b[i], 0) << i;
      EXPECT_NE(r[1020] | b[1020], 0);
    }
  }
}

// Blend 33 with the offset slope 15000: the gradient of "Orange" 1 at Vertical Shift 40.
TEST(GradientCurves, GradientCurveOfTheOffsetPresets) {
  ToneCurve c;
  BuildGradientCurve(c, 2048 - 20 * 40, 15000 / (33 + 5));
  EXPECT_EQ(c[1021], 355);
}

TEST(GradientCurves, ProtectionOfLevelTriples) {
  struct Case {
    const char* what;
    bool scaled;
    int shadows, highlights;
    int32_t in[3][3], out[3][3];
  };
  const Case cases[] = {
      {"user colours, shadows 57 highlights 23", false, 57, 23,
       {{-25, -27, -3}, {-8, -12, -11}, {0, -10, -30}},
       {{-18, -20, 4}, {-1, -5, -4}, {7, -3, -23}}},
      {"Brown 1, shadows 40", false, 40, 0,
       {{-20, -23, -25}, {0, -10, -20}, {15, 12, -5}},
       {{-15, -18, -20}, {5, -5, -15}, {15, 12, -5}}},
      {"Brown 1, highlights 40", false, 0, 40,
       {{-20, -23, -25}, {0, -10, -20}, {15, 12, -5}},
       {{-20, -23, -25}, {0, -10, -20}, {10, 7, -10}}},
      {"a sum of 0 counts as lightening", false, 80, 80, {{5, -5, 0}, {0, 0, 0}, {-1, 0, 0}},
       {{-5, -15, -10}, {-10, -10, -10}, {9, 10, 10}}},
      {"Cool / Warm 1, shadows 100", true, 100, 0,
       {{-40, -25, -10}, {-15, 5, 15}, {25, 15, -25}},
       {{-20, -12, -5}, {-7, 5, 15}, {25, 15, -12}}},
      {"Cool / Warm 1, highlights 100", true, 0, 100,
       {{-40, -25, -10}, {-15, 5, 15}, {25, 15, -25}},
       {{-40, -25, -10}, {-15, 2, 7}, {12, 7, -25}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t levels[3][3];
    for (int t = 0; t < 3; ++t)
      for (int k = 0; k < 3; ++k) levels[t][k] = c.in[t][k];
    if (c.scaled)
      ProtectTriplesScaled(levels, c.shadows, c.highlights);
    else
      ProtectTriples(levels, c.shadows, c.highlights);
    for (int t = 0; t < 3; ++t)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(levels[t][k], c.out[t][k]) << "triple " << t << " channel " << k;
  }
}

// The bi-colour filters scale the axis by 500.
TEST(GradientCurves, HalfScaleAxisSteps) {
  struct Step {
    int32_t rotation, sn, cs;
  };
  const Step steps[] = {{0, 499, 0}, {90, -2, -499}, {180, -499, 3}, {270, 4, 499}, {360, 499, -5}};
  for (const Step& s : steps) {
    const GradientAxis axis(101, 101, s.rotation, 500.0);
    EXPECT_EQ(axis.sn, s.sn) << s.rotation;
    EXPECT_EQ(axis.cs, s.cs) << s.rotation;
  }
  const GradientAxis tiny(2, 2, 180, 500.0);
  EXPECT_EQ(tiny.d, 1);  // no distance to scale by: every pixel sits on the axis
}

}  // namespace
