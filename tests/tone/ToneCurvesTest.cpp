// The curves, slopes, weights and offsets the second tone and colour filters build from their
// settings, against values computed from the filters' rules.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "PointFilter.h"
#include "StepLanes.h"
#include "ToneColorPixels.h"

namespace {

using namespace tav::tone;

// The listed pairs lie on three straight lines: 2 per step up to 75, 4 per step from 76 to 87 (150
// + 4 x 12 = 198), and 8 per step from 88 to 100 (300 - 8 x 12 = 204). Cases on both sides of 75
// and 87 catch a join that moves by one.
TEST(ToneCurves, ContrastOnlySlopeJoinsItsThreePieces) {
  // remapped contrast -> slope in percent
  const int32_t cases[][2] = {{0, 0}, {25, 50}, {50, 100}, {75, 150}, {76, 154}, {87, 198}, {88, 204}, {100, 300}};
  for (const auto& c : cases) EXPECT_EQ(ContrastOnlySlope(c[0]), c[1]) << c[0];
}

TEST(ToneCurves, ContrastOnlyCurveAtTheDefaultsAndWithProtection) {
  // The entries fit 1024 + trunc(((x - 724) x 150 + 50) / 100), held to 0..2047. At 42 that is
  // 1024 + trunc(-1022.5) = 2, at 41 it is 0, and at 1405 it is 1024 + 1022 = 2046. Truncation
  // towards zero makes the two ends unequal, so floor division would fail here.
  ToneCurve curve;
  BuildContrastOnlyCurve(curve, 75, 75, 0, 0);  // Contrast 50, Brightness 50
  const int32_t entries[][2] = {{0, 0}, {41, 0}, {42, 2}, {724, 1024}, {1405, 2046}, {1406, 2047}, {2047, 2047}};
  for (const auto& e : entries) EXPECT_EQ(curve[e[0]], e[1]) << e[0];
  BuildContrastOnlyCurve(curve, 75, 75, 100, 0);
  EXPECT_EQ(curve[0], 206);  // the toe lifted
  BuildContrastOnlyCurve(curve, 75, 75, 0, 100);
  EXPECT_EQ(curve[1406], 1814);  // the shoulder bent down
  BuildContrastOnlyCurve(curve, 0, 75, 0, 0);  // Contrast -100: flat whatever the brightness
  // The curve is read well outside 0..2047 here, so the builder has to fill the entries below 0
  // and above 2047 as well.
  for (int x : {-2048, 0, 1024, 2047, 4094}) EXPECT_EQ(curve[x], 1024) << x;
}

TEST(ToneCurves, ContrastColorRangeCurveAndHueWeights) {
  ToneCurve curve;
  // These settings give a slope of 125 % about 1024: entry 512 is 1024 + trunc((-512 x 125 + 50) /
  // 100) = 1024 - 639 = 385. Below the pivot the added 50 pulls even an exact -640 one step
  // towards it.
  BuildContrastColorRangeCurve(curve, 0, 25, 0, 0);
  const int32_t entries[][2] = {{0, 0},       {204, 0},     {205, 1},     {512, 385},  {1024, 1024},
                                {1536, 1664}, {1841, 2045}, {1842, 2047}, {2047, 2047}};
  for (const auto& e : entries) EXPECT_EQ(curve[e[0]], e[1]) << e[0];
  // hue -> red, green, blue weights; no wrap-around between 0 and 360
  const int32_t weights[][4] = {{0, 270, 0, 0},   {30, 360, 0, 0},  {60, 270, 0, 0},   {90, 180, 90, 0},
                                {120, 90, 180, 0}, {150, 0, 270, 0}, {180, 0, 360, 0},  {210, 0, 270, 0},
                                {240, 0, 180, 90}, {270, 0, 90, 180}, {300, 0, 0, 270}, {330, 0, 0, 360},
                                {360, 0, 0, 270}};
  // The weights fit max(0, 360 - 3 x |hue - centre|) with centres 30 for red, 180 for green and
  // 330 for blue. Hue 90 gives red 360 - 180 = 180 and green 360 - 270 = 90. The distance is not
  // taken around the circle, so hue 0 weighs red and 360 weighs blue.
  for (const auto& w : weights) {
    const HueWeights h = WeightsOfHue(w[0]);
    EXPECT_EQ((std::array<int32_t, 3>{h.r, h.g, h.b}), (std::array<int32_t, 3>{w[1], w[2], w[3]})) << w[0];
  }
}

TEST(ToneCurves, ColorStylizerProtectionTable) {
  // shadows, highlights -> entries at 0, 1024, 2040, 2047
  const int32_t cases[][6] = {{0, 0, 0, 949, 1891, 1897},     {100, 0, 350, 1030, 1717, 1721},
                              {0, 100, 0, 821, 1383, 1385},   {100, 100, 350, 902, 1209, 1210},
                              {50, 50, 100, 930, 1570, 1574}};
  const int32_t* k = kColorStylizerProtection;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c[0] << "/" << c[1]);
    ToneCurve curve;
    // The two sliders' shifts add up. At 1024, shadows 100 gives +81 (949 to 1030) and highlights
    // 100 gives -128 (949 to 821), so both together give 949 + 81 - 128 = 902. The shadow lift is
    // not linear in its slider: entry 0 rises by 100 at 50 but by 350 at 100.
    tav::point::BuildProtectionCurve(curve, c[0], c[1], k[0], k[1], k[2], 2, k[3]);
    EXPECT_EQ(curve[0], c[2]);
    EXPECT_EQ(curve[1024], c[3]);
    EXPECT_EQ(curve[2040], c[4]);
    EXPECT_EQ(curve[2047], c[5]);
  }
  ToneCurve curve;
  tav::point::BuildProtectionCurve(curve, 0, 0, k[0], k[1], k[2], 2, k[3]);
  EXPECT_EQ(curve[132], 0);
  EXPECT_EQ(curve[133], 1);  // the first entry above 0
  // Without the lift the recipe is the identity on the working range.
  tav::point::BuildProtectionCurve(curve, 0, 0, 6, 6, 3);
  for (int x = 0; x < 2048; ++x) ASSERT_EQ(curve[x], x) << x;
}

TEST(ToneCurves, ColorStylizerContrastCurveAndOffsets) {
  ToneCurve curve;
  BuildColorStylizerContrastCurve(curve, 40);
  EXPECT_EQ(curve[340], 0);
  EXPECT_EQ(curve[341], 1);
  EXPECT_EQ(curve[1863], 2046);
  EXPECT_EQ(curve[1864], 2047);
  // Between 726 and 1478 the curve is a straight line of slope 180 % about 1200. Continued, that
  // line would fall below 0 near 533 and pass 2047 near 1671, but the entries checked above leave
  // 0 at 341 and reach 2047 at 1864, so both ends are bent to a gentler slope.
  for (int x = 726; x <= 1478; ++x) ASSERT_EQ(curve[x], 1200 + ((x - 1200) * 180 + 50) / 100) << x;
  // The loop starts at 341 and looks back to 340, so it also covers the joins between the bent
  // ends and the straight part, where a mismatch would show as a step down.
  for (int x = 341; x < 1864; ++x) ASSERT_GE(curve[x], curve[x - 1]) << x;
  // colour (as stored) -> offsets
  const struct {
    tavColor color;
    int32_t r, g, b;
  } cases[] = {
      {{100 / 255.0, 80 / 255.0, 50 / 255.0}, 330, 224, 64},
      {{1.0, 0.0, 0.0}, 1133, -226, -226},
      {{60 / 255.0, 60 / 255.0, 60 / 255.0}, 160, 160, 160},
      {{0.0, 0.0, 0.0}, 0, 0, 0},
      // Another host's colour outside 0..1, or not a number, is taken at the nearest end.
      {{2.5, -1.0, std::numeric_limits<double>::quiet_NaN()}, 1133, -226, -226},
      {{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0.0}, 1133, -226, -226},
  };
  for (const auto& c : cases) {
    // The offsets fit trunc((16 x c - 8 x mean) / 3), with c the channel as a byte and mean the
    // truncated average of the three. For (100, 80, 50) the mean is 76, so red is (1600 - 608) / 3
    // = 330 and blue (800 - 608) / 3 = 64. A grey keeps equal offsets: 8 x 60 / 3 = 160.
    const ColorOffsets o = OffsetsOfColor(c.color);
    EXPECT_EQ((std::array<int32_t, 3>{o.r, o.g, o.b}), (std::array<int32_t, 3>{c.r, c.g, c.b}));
  }
}

TEST(ToneCurves, ColorizeColourCurvesAndProtection) {
  // Default colour (220, 140, 20) at Strength 60; entries at 0, 512, 1024, 1536, 2047.
  const struct {
    // At 1024 the curve moves by (k - 128) x Strength / 10: for 220 that is 92 x 6 = 552, giving
    // 1576. At 512 and 1536 it moves by three quarters of that, 414, and the ends stay put, give
    // or take one.
    int32_t k;
    // The split takes 120 off at 512 and adds 120 at 1536, leaving 1024 alone. Results are held to
    // the range: for 20, 26 - 120 becomes 0, and for 220, 1950 + 120 becomes 2047.
    bool split;
    std::array<int32_t, 5> entries;
  } cases[] = {
      {220, false, {0, 926, 1576, 1950, 2047}}, {140, false, {0, 566, 1096, 1590, 2047}},
      {20, false, {0, 26, 376, 1050, 2046}},    {220, true, {0, 806, 1576, 2047, 2047}},
      {140, true, {0, 446, 1096, 1710, 2047}},  {20, true, {0, 0, 376, 1170, 2046}},
  };
  for (const auto& c : cases) {
    ToneCurve curve;
    BuildColorizeCurve(curve, c.k, 60, c.split);
    EXPECT_EQ((std::array<int32_t, 5>{curve[0], curve[512], curve[1024], curve[1536], curve[2047]}), c.entries)
        << c.k << (c.split ? " with the split" : "");
  }
  const int32_t* k = kColorizeProtection;
  ToneCurve protect;
  tav::point::BuildProtectionCurve(protect, 100, 100, k[0], k[1], k[2], 2, k[3]);
  EXPECT_EQ((std::array<int32_t, 3>{protect[0], protect[1024], protect[2040]}), (std::array<int32_t, 3>{300, 1010, 1687}));
  // Unlike the Color Stylizer's constants, which darken with both sliders at 0, these must leave
  // the whole working range unchanged.
  tav::point::BuildProtectionCurve(protect, 0, 0, k[0], k[1], k[2], 2, k[3]);
  for (int x = 0; x < 2048; ++x) ASSERT_EQ(protect[x], x) << x;
  // A colour as bytes: 255 x channel truncated, the stored byte / 255 given back exactly.
  for (int b = 0; b <= 255; ++b) ASSERT_EQ(ChannelByte(b / 255.0), b) << b;
}

TEST(ToneCurves, BWConversionWeightsCurvesAndProtection) {
  // hue -> red, green, blue weights; no wrap-around between 0 and 360
  const int32_t weights[][4] = {{0, 210, 0, 0},    {50, 360, 0, 0},   {60, 330, 0, 0},  {115, 165, 165, 0},
                                {170, 0, 330, 0},  {180, 0, 360, 0},  {245, 0, 165, 165}, {310, 0, 0, 360},
                                {360, 0, 0, 210}};
  // The rule is that of WeightsOfHue with other centres: 50 for red, 180 for green and 310 for
  // blue, again falling 3 per degree. Hue 115 lies 65 from both red and green, so each gets 360 -
  // 195 = 165.
  for (const auto& w : weights) {
    const HueWeights h = BWWeightsOfHue(w[0]);
    EXPECT_EQ((std::array<int32_t, 3>{h.r, h.g, h.b}), (std::array<int32_t, 3>{w[1], w[2], w[3]})) << w[0];
  }
  // style, brightness, contrast, method -> entries at 0, 512, 1024, 1536, 2047
  const struct {
    // With style 1 and the other settings at 0, method alone decides the midtone: entry 1024 is
    // 753 for method 0, 1024 for method 1 and 1222 for method 2.
    int32_t style, brightness, contrast, method;
    std::array<int32_t, 5> entries;
  } curves[] = {
      {0, 0, 30, 0, {11, 284, 803, 1448, 2047}},   {0, 100, 30, 0, {459, 1165, 1567, 1855, 2047}},
      {0, -100, 30, 0, {0, 69, 412, 1131, 2046}},  {1, 0, 0, 0, {14, 256, 753, 1520, 2047}},
      {1, 0, 0, 1, {14, 321, 1024, 1727, 2033}},   {1, 0, 0, 2, {60, 660, 1222, 1684, 2001}},
      {2, 0, 25, 0, {11, 13, 804, 2041, 2047}},
  };
  for (const auto& c : curves) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << ", brightness " << c.brightness << ", method "
                                    << c.method);
    ToneCurve curve;
    BuildBWToneCurve(curve, c.style, c.brightness, c.contrast, c.method, 0, 0);
    EXPECT_EQ((std::array<int32_t, 5>{curve[0], curve[512], curve[1024], curve[1536], curve[2047]}), c.entries);
    // Five samples could miss an overshoot between them, so the whole working range is checked
    // against the bounds.
    for (int x = 0; x < 2048; ++x) ASSERT_TRUE(curve[x] >= 0 && curve[x] <= 2047) << x;
  }
  // Each style's protection at 0, 1024 and 2040 with both sliders at 0: it darkens.
  const int32_t protection[3][3] = {{0, 934, 1861}, {0, 949, 1891}, {0, 949, 1891}};
  for (int style = 0; style < 3; ++style) {
    // The constants are chosen by style. Styles 1 and 2 come out at the same values as the Color
    // Stylizer's table with its sliders at 0, while style 0 is darker.
    const int32_t* k = kBWProtection[style];
    ToneCurve curve;
    tav::point::BuildProtectionCurve(curve, 0, 0, k[0], k[1], k[2], 2, k[3]);
    EXPECT_EQ((std::array<int32_t, 3>{curve[0], curve[1024], curve[2040]}),
              (std::array<int32_t, 3>{protection[style][0], protection[style][1], protection[style][2]}))
        << style;
  }
}

TEST(ToneCurves, BurntSiennaCurvesAndProtection) {
  ToneCurve red, green, blue, redC, greenC, blueC;
  // The builder fills the curves through two arrays of pointers, both in the order red, green,
  // blue. Swapping two entries would still compile and would give a channel the wrong curve.
  ToneCurve* midtone[3] = {&red, &green, &blue};
  ToneCurve* contrast[3] = {&redC, &greenC, &blueC};
  BuildBurntSiennaCurves(midtone, contrast, 40, 50);
  const auto at = [](const ToneCurve& c) {
    return std::array<int32_t, 5>{c[0], c[512], c[1024], c[1536], c[2047]};
  };
  // Midtone: red +225; green +75 and -225 as two rounded terms; blue the identity.
  EXPECT_EQ(at(red), (std::array<int32_t, 5>{0, 681, 1249, 1705, 2047}));
  EXPECT_EQ(at(green), (std::array<int32_t, 5>{0, 399, 874, 1423, 2047}));
  EXPECT_EQ(at(blue), (std::array<int32_t, 5>{0, 512, 1024, 1536, 2047}));
  // Contrast about 1174 with slope 240, then red towards 2048, green to 80 %, blue to 50 %.
  EXPECT_EQ(at(redC), (std::array<int32_t, 5>{411, 411, 1063, 1971, 2048}));
  // Entry 1024 shows the order of the steps: contrast first gives 1174 + trunc((-150 x 240 + 50) /
  // 100) = 815, then green takes 80 % of it, 652, and blue 50 %, rounded to 408.
  EXPECT_EQ(at(greenC), (std::array<int32_t, 5>{0, 0, 652, 1561, 1638}));
  EXPECT_EQ(at(blueC), (std::array<int32_t, 5>{0, 0, 408, 976, 1024}));
  // Every index a pixel can reach stays in 0..2047.
  for (int x = 0; x < 2048; ++x) {
    // Blue is left out because its midtone curve is the identity. The contrast curves are not held
    // to this range: red's last entry is 2048.
    ASSERT_TRUE(red[x] >= 0 && red[x] <= 2047 && green[x] >= 0 && green[x] <= 2047) << x;
  }
  const int32_t* k = kBurntSiennaProtection;
  ToneCurve protect;
  // With highlights at 0 the shadow lift fades out towards the top: 800 at entry 0, 231 at 1024
  // and nothing at 2047.
  tav::point::BuildProtectionCurve(protect, 100, 0, k[0], k[1], k[2], 2, k[3]);
  EXPECT_EQ((std::array<int32_t, 3>{protect[0], protect[1024], protect[2047]}), (std::array<int32_t, 3>{800, 1255, 2047}));
}

TEST(ToneCurves, WarmthSlopesAndCurves) {
  // warmth -> red, green, blue slopes
  const int32_t cases[][4] = {{0, 92, 98, 108},    {26, 96, 99, 104},   {27, 97, 100, 103}, {44, 99, 100, 101},
                              {45, 100, 100, 100}, {55, 100, 100, 100}, {56, 101, 100, 99}, {73, 103, 100, 97},
                              {74, 104, 101, 96},  {100, 108, 102, 92}};
  // Red and blue move by equal amounts in opposite directions, and green follows red more weakly
  // (2 against 8 at the ends). Warmth w and 100 - w mirror each other about 100. The pairs 26/27,
  // 44/45, 55/56 and 73/74 pin the steps where a slope changes.
  for (const auto& c : cases) {
    const WarmthSlopes s = SlopesOfWarmth(c[0]);
    EXPECT_EQ((std::array<int32_t, 3>{s.r, s.g, s.b}), (std::array<int32_t, 3>{c[1], c[2], c[3]})) << c[0];
  }
  ToneCurve red, green, blue;
  BuildWarmthCurves(red, green, blue, 100);
  // min(max(trunc((g x + 50) / 100), 0), 2047)
  EXPECT_EQ(red[-1535], 0);
  EXPECT_EQ(red[1024], 1106);
  EXPECT_EQ(red[1895], 2047);
  // 1895 is the first index to reach the top: 108 x 1895 + 50 = 204710 gives 2047, while 108 x
  // 1894 + 50 = 204602 gives 2046.
  EXPECT_EQ(red[1894], 2046);
  EXPECT_EQ(green[1024], 1044);
  EXPECT_EQ(blue[1024], 942);
  // Together with the read at -1535 this requires entries outside 0..2047, clamped like the rest:
  // 92 % of 3583 is about 3296, held at 2047.
  EXPECT_EQ(blue[3583], 2047);
}

// Converting a double outside the target's range, or not a number, to an integer is undefined in
// C++, so these cases have to be decided before the cast. Values inside the range truncate towards
// zero, including 2147483646.9 just below the limit.
TEST(ToneCurves, PowersBeyondThirtyTwoBitsSaturate) {
  EXPECT_EQ(SaturateToInt32(std::numeric_limits<double>::infinity()), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(SaturateToInt32(-std::numeric_limits<double>::infinity()), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(SaturateToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(SaturateToInt32(4.0e9), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(SaturateToInt32(2147483646.9), 2147483646);
  EXPECT_EQ(SaturateToInt32(-7.9), -7);
}

#if defined(__SSE2__)
using pointtest::LaneInputs;
using pointtest::LaneMismatches;
using pointtest::RandomCurve;

// The four-lane steps against their scalar steps: random curves of 0..2047 and the filters' own
// curves, every 8-bit pixel once per filter, a lattice and random 16-bit pixels otherwise.
TEST(ToneColorPixels, BurntSiennaFourLaneStepMatchesTheScalarStep) {
  std::mt19937 rng(53);
  for (int i = 0; i < 12; ++i) {
    // The curves draw from one generator in the order they are declared, so a fixed seed repeats
    // the same curves. Reordering the declarations changes the test data.
    const RandomCurve protect(rng), m0(rng), m1(rng), m2(rng), c0(rng), c1(rng), c2(rng);
    const BurntSiennaPixel pixel{protect.zero(), {m0.zero(), m1.zero(), m2.zero()}, {c0.zero(), c1.zero(), c2.zero()}};
    // A first field of 1 asks for every 8-bit pixel, 256 x 256 x 256 or about 16.8 million, so it
    // is used for one set of curves and the others take a coarser lattice. The loop index is the
    // seed, which varies the random pixels between cases.
    EXPECT_EQ(0, LaneMismatches(pixel, LaneInputs{i == 0 ? 1 : 6, 20000, uint32_t(i), {}})) << "random curves " << i;
  }
  // The first element has to name std::pair: the element type of the list is deduced from it, and
  // the bare braces after it cannot supply one.
  for (const auto& [brightness, contrast] : {std::pair{0, 0}, {50, 50}, {100, 100}, {17, 83}}) {
    ToneCurve protect, m[3], c[3];
    ToneCurve* midtone[3] = {&m[0], &m[1], &m[2]};
    ToneCurve* contrastCurves[3] = {&c[0], &c[1], &c[2]};
    BuildBurntSiennaCurves(midtone, contrastCurves, brightness, contrast);
    protect.Reset();
    const BurntSiennaPixel pixel{protect.zero, {m[0].zero, m[1].zero, m[2].zero}, {c[0].zero, c[1].zero, c[2].zero}};
    EXPECT_EQ(0, LaneMismatches(pixel, LaneInputs{3, 20000, uint32_t(brightness), {}}))
        << "brightness " << brightness << " contrast " << contrast;
  }
}

TEST(ToneColorPixels, BrillianceWarmthFourLaneStepMatchesTheScalarStep) {
  std::mt19937 rng(59);
  // The step must land on 100, because the exhaustive 8-bit run happens only at k == 100. A step
  // of 8 would end at 96 and drop that run without any failure.
  for (int32_t k = 0; k <= 100; k += 5) {
    const RandomCurve red(rng), green(rng), blue(rng);
    EXPECT_EQ(0, LaneMismatches(BrillianceWarmthPixel{red.zero(), green.zero(), blue.zero(), k},
                                LaneInputs{k == 100 ? 1 : 6, 20000, uint32_t(k), {}}))
        << "brilliance " << k;
  }
  for (const int32_t warmth : {0, 37, 50, 100}) {
    ToneCurve red, green, blue;
    BuildWarmthCurves(red, green, blue, warmth);
    EXPECT_EQ(0, LaneMismatches(BrillianceWarmthPixel{red.zero, green.zero, blue.zero, 100 - warmth},
                                LaneInputs{3, 20000, uint32_t(warmth), {}}))
        << "warmth " << warmth;
  }
}

TEST(ToneColorPixels, ColorStylizerFourLaneStepMatchesTheScalarStep) {
  std::mt19937 rng(61);
  for (int i = 0; i < 24; ++i) {
    const RandomCurve protect(rng);
    ToneCurve contrast;
    BuildColorStylizerContrastCurve(contrast, int32_t(rng() % 101));
    // Braces evaluate their elements from left to right, so the three draws go to the channels in
    // a fixed order. As ordinary function arguments their order would be unspecified and the cases
    // could differ between compilers.
    const tavColor colour{(rng() % 256) / 255.0, (rng() % 256) / 255.0, (rng() % 256) / 255.0};
    // The first two cases pin saturation to its ends, 0 and 100, which random draws might miss.
    // Case 1, at 100, is also the exhaustive one.
    const int32_t saturation = i < 2 ? 100 * i : int32_t(rng() % 101);
    const ColorStylizerPixel pixel{protect.zero(), contrast.zero, OffsetsOfColor(colour), saturation};
    EXPECT_EQ(0, LaneMismatches(pixel, LaneInputs{i == 1 ? 1 : 6, 20000, uint32_t(i), {}})) << "case " << i;
  }
}
TEST(ToneColorPixels, IndianSummerFourLaneStepMatchesTheScalarStep) {
  // Methods -1 and 4 lie outside the 0..3 that get the exhaustive run. They check that both steps
  // treat an unlisted method alike.
  for (int32_t method = -1; method <= 4; ++method) {
    for (const int32_t s : {0, 1, 29, 30, 31, 50, 99, 100}) {
      EXPECT_EQ(0, LaneMismatches(IndianSummerPixel{s, method},
                                  LaneInputs{s == 100 && method >= 0 && method <= 3 ? 1 : 5, 20000, uint32_t(s), {}}))
          << "method " << method << " enhance " << s;
    }
  }
}

TEST(ToneColorPixels, ContrastOnlyFourLaneStepMatchesTheScalarStep) {
  std::mt19937 rng(71);
  // 200 is 25 x 8, so the loop does reach the f == 200 case that runs every 8-bit pixel. Keep that
  // true if the step changes.
  for (int32_t f = 0; f <= 200; f += 8) {
    const RandomCurve tone(rng);
    EXPECT_EQ(0, LaneMismatches(ContrastOnlyPixel{tone.zero(), f}, LaneInputs{f == 200 ? 1 : 6, 20000, uint32_t(f), {}}))
        << "f " << f;
  }
}

TEST(ToneColorPixels, BWConversionFourLaneStepMatchesTheScalarStep) {
  std::mt19937 rng(73);
  for (int i = 0; i < 30; ++i) {
    const RandomCurve protect(rng), tone(rng);
    // Case 0 is fixed at hue 50, where red alone has weight (360), and at the top strength of 200.
    // It is the one that covers every 8-bit pixel.
    const int32_t hue = i == 0 ? 50 : int32_t(rng() % 361), k = i == 0 ? 200 : int32_t(rng() % 201);
    const BWConversionPixel pixel{protect.zero(), tone.zero(), BWWeightsOfHue(hue), k};
    EXPECT_EQ(0, LaneMismatches(pixel, LaneInputs{i == 0 ? 1 : 6, 20000, uint32_t(i), {}}))
        << "hue " << hue << " strength " << k;
  }
}
TEST(ToneColorPixels, ColorizeFourLaneStepMatchesTheScalarStep) {
  std::mt19937 rng(97);
  for (int32_t method = -1; method <= 6; ++method) {
    for (const int32_t strength : {0, 1, 50, 99, 100}) {
      const RandomCurve protect(rng), red(rng), green(rng), blue(rng);
      const tavColor colour{(rng() % 256) / 255.0, (rng() % 256) / 255.0, (rng() % 256) / 255.0};
      const ColorizePixel pixel(protect.zero(), red.zero(), green.zero(), blue.zero(), method, strength, colour);
      // Methods run from -1 to 6, fewer than ten values, so method + 10 x strength gives a
      // different seed to every combination. For method -1 at strength 0 the sum is -1, which the
      // unsigned conversion wraps to a valid seed.
      EXPECT_EQ(0, LaneMismatches(pixel, LaneInputs{strength == 100 && method >= 0 && method <= 5 ? 2 : 7, 10000,
                                                    uint32_t(method + 10 * strength), {}}))
          << "method " << method << " strength " << strength;
    }
  }
}
#endif

}  // namespace
