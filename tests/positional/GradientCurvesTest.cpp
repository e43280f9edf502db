// The curves the graduated and bi-colour filters share, as tables of the values their levels and
// sliders must give; the protection of level triples; the axis steps of the bi-colour filters.
#include <gtest/gtest.h>

#include <climits>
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

// Every tone preset's six darkening curves (red, green, blue first, then second) at the inputs
// 200, 1024 and 2047, at the default protection.
TEST(GradientCurves, GraduatedTonePresetCurves) {
  const int32_t table[12][6][3] = {
      {{84, 504, 1162}, {84, 623, 1584}, {84, 750, 2047}, {84, 395, 787}, {84, 504, 1162}, {84, 623, 1584}},
      {{84, 623, 1584}, {84, 623, 1584}, {84, 686, 1810}, {84, 448, 969}, {84, 504, 1162}, {84, 750, 2047}},
      {{84, 623, 1584}, {84, 712, 1903}, {84, 750, 2047}, {84, 673, 1764}, {84, 730, 1975}, {84, 750, 2047}},
      {{84, 623, 1584}, {84, 750, 2047}, {84, 750, 2047}, {84, 563, 1368}, {84, 563, 1368}, {84, 686, 1810}},
      {{44, 750, 2047}, {77, 750, 2047}, {84, 563, 1368}, {84, 395, 787}, {84, 421, 876}, {84, 368, 700}},
      {{84, 623, 1584}, {84, 718, 1928}, {84, 563, 1368}, {84, 504, 1162}, {84, 476, 1064}, {84, 504, 1162}},
      {{84, 750, 2047}, {84, 750, 2047}, {84, 504, 1162}, {84, 623, 1584}, {84, 534, 1264}, {84, 448, 969}},
      {{84, 563, 1368}, {84, 593, 1474}, {84, 421, 876}, {84, 686, 1810}, {84, 593, 1474}, {84, 563, 1368}},
      {{84, 750, 2047}, {84, 750, 2047}, {84, 623, 1584}, {84, 623, 1584}, {84, 534, 1264}, {84, 448, 969}},
      {{84, 686, 1810}, {84, 654, 1696}, {84, 623, 1584}, {84, 750, 2047}, {84, 593, 1474}, {84, 448, 969}},
      {{84, 718, 1928}, {84, 686, 1810}, {84, 623, 1584}, {84, 730, 1975}, {84, 704, 1881}, {84, 673, 1764}},
      {{84, 750, 2047}, {84, 623, 1584}, {84, 504, 1162}, {84, 623, 1584}, {84, 504, 1162}, {84, 395, 787}},
  };
  const int inputs[3] = {200, 1024, 2047};
  for (int p = 0; p < 12; ++p) {
    for (int k = 0; k < 6; ++k) {
      ToneCurve c;
      BuildDarkeningCurve(c, kGraduatedNumbers[p][k]);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(c[inputs[i]], table[p][k][i]) << "preset " << p << " curve " << k << " at " << inputs[i];
    }
  }
}

// Every offset preset's curves at the top index: 30 x the upper levels, negatives lifted by 3.
TEST(GradientCurves, GraduatedOffsetPresetCurves) {
  const int32_t top[4][3] = {{300, -147, -1047}, {450, -297, -1197}, {150, -357, -897}, {0, -897, -1347}};
  for (int p = 12; p < 16; ++p) {
    const int32_t* n = kGraduatedNumbers[p];
    const int32_t plateaus[4][3] = {{0, 0, 0}, {0, 0, 0}, {30 * n[0], 30 * n[1], 30 * n[2]}, {30 * n[3], 30 * n[4], 30 * n[5]}};
    ToneCurve r, g, b;
    ToneCurve* const curves[3] = {&r, &g, &b};
    BuildBandCurves(curves, plateaus);
    for (int k = 0; k < 3; ++k) EXPECT_EQ((*curves[k])[2047], top[p - 12][k]) << "preset " << p << " channel " << k;
  }
}

// Every bi-colour preset's curves at index 0 (the lower levels times 100, or 60 for "Cool / Warm")
// and at the top index (the upper levels), negatives lifted by 3 in the smoothing.
TEST(GradientCurves, BiColorPresetCurves) {
  const int32_t table[20][2][3] = {
      {{1500, 1200, -497}, {-1997, -2297, -2497}},  {{1200, 1000, -497}, {-1097, -1497, -2997}},
      {{1500, 1000, -497}, {-797, -1497, -2997}},   {{2500, 1500, -1497}, {-997, -2497, -3997}},
      {{1500, 900, -1497}, {-2397, -1497, -597}},   {{1500, 300, -1497}, {-2097, -1797, -597}},
      {{1200, 1200, -1197}, {-1797, -1197, -597}},  {{1200, 0, -1497}, {-1797, -1497, -1197}},
      {{1500, 1200, -497}, {-1997, -1697, -2497}},  {{1700, 1100, -897}, {-2997, -1897, -2497}},
      {{1700, 1200, -497}, {-3997, -2197, -3497}},  {{2500, 1500, -1497}, {-1997, -2497, -2997}},
      {{800, 1200, -497}, {-1997, -1697, -2497}},   {{1000, 1100, -897}, {-2997, -1897, -2497}},
      {{1000, 1200, 200}, {-1997, -997, -1197}},    {{1500, 1000, -997}, {-997, -1497, -1997}},
      {{800, -97, -297}, {-697, -1597, -297}},      {{800, -97, -297}, {-297, -1597, -897}},
      {{800, -97, 200}, {-297, -1597, -397}},       {{1000, -297, -1197}, {1000, -997, -497}},
  };
  for (int p = 0; p < kBiColorPresets; ++p) {
    const bool coolWarm = p / 4 == 1;
    int32_t plateaus[4][3];
    BiColorPlateaus(kBiColorLevels[p], coolWarm ? 60 : 100, coolWarm ? 30 : 50, plateaus);
    ToneCurve r, g, b;
    ToneCurve* const curves[3] = {&r, &g, &b};
    BuildBandCurves(curves, plateaus);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ((*curves[k])[0], table[p][0][k]) << "preset " << p << " channel " << k;
      EXPECT_EQ((*curves[k])[2047], table[p][1][k]) << "preset " << p << " channel " << k;
    }
  }
}

// Bi-Color's gradient at its defaults (pivot 2047 - 20 x 45, slope 20000 / 55): the top row's
// positions 1270..1275 weigh 1593..1612.
TEST(GradientCurves, BiColorGradientAtItsDefaults) {
  ToneCurve c;
  BuildGradientCurve(c, 2047 - 20 * 45, 20000 / (50 + 5));
  EXPECT_EQ(c[1270], 1593);
  EXPECT_EQ(c[1275], 1612);
}

// Popup values by host numbering: built-in headings select nothing, another host counts presets.
TEST(GradientCurves, SelectedPresetByNumbering) {
  const int32_t builtIn[5] = {1, 6, 11, 16, 21}, other[5] = {0, 4, 8, 12, 16};
  struct Case {
    const int32_t* starts;
    int groups;
    int32_t popup;
    int preset;
  };
  const Case cases[] = {{builtIn, 5, 0, -1}, {builtIn, 5, 1, 0},   {builtIn, 5, 5, -1},  {builtIn, 5, 24, 19},
                        {builtIn, 5, 25, -1}, {builtIn, 4, 19, 15}, {builtIn, 4, 20, -1}, {other, 5, 0, 0},
                        {other, 5, 19, 19},  {other, 4, 16, -1},   {other, 5, -1, -1},   {other, 5, INT32_MIN, -1}};
  for (const Case& c : cases) EXPECT_EQ(SelectedPreset(c.popup, c.starts, c.groups), c.preset) << c.popup;
}

}  // namespace
