// The film type designer: its grain table and start indices, curve tables, tone and protection
// curves, the film model's pixels against values worked out independently, and the grain stage's
// scratch images and blurs, on every loop member.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "FilmHost.h"
#include "LoopMembers.h"
#include "tavImageKernels.h"

namespace {

using filmtest::Made;
using pointtest::TestImage;
using namespace tav::film;

TEST(FilmGrainTable, IsTheSameBellOfThreeDrawsInEveryObject) {
  Made<FilmType_Designer> a, b;
  const std::vector<int32_t>& t = a.filter->GrainTable();
  ASSERT_EQ(t.size(), 16384u);
  // From seed 0 the generator's first draws are 1896895516, 926699317, 56766092: 116 + 117 + 92 - 300.
  EXPECT_EQ(t[0], 25);
  int32_t lo = 0, hi = 0;
  double sum = 0;
  for (int32_t v : t) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    sum += v;
  }
  // Each draw lies in 0 to 199, as 1896895516 mod 200 = 116 shows for the first one. Three zeros
  // give 0 - 300 = -300 and three maxima give 597 - 300 = 297, so both bounds are exact limits of
  // the formula. The expected mean is 3 * 99.5 - 300 = -1.5.
  EXPECT_GE(lo, -300);
  EXPECT_LE(hi, 297);
  EXPECT_NEAR(sum / t.size(), -1.5, 2.0);
  EXPECT_EQ(t, b.filter->GrainTable());
}

TEST(FilmGrainTable, StartIndicesFollowTheRowAndTheFirstColumn) {
  struct Case {
    int32_t row, ex, index;
  };
  // The two cases for row 100 differ by 2913 - 2849 = 64, so moving the first column by 8 advances
  // the start by 8 entries per column. Row 46341 is the smallest whose square, 2147488281, no
  // longer fits a signed 32-bit integer.
  for (const Case& c : std::vector<Case>{{0, 0, 0}, {1, 0, 1023}, {2, 0, 4092}, {100, 0, 2849}, {100, 8, 2913},
                                         {46341, 0, 11641}}) {
    EXPECT_EQ(GrainStartIndex(c.row, c.ex), c.index) << c.row << " " << c.ex;
  }
}

TEST(FilmGrainTable, ToneRangeWeightsAndLargestAmounts) {
  struct Case {
    int32_t L, s, mid, h;
  };
  // The shadow weights fit (700 - L) / 6 truncated: 116 at 0, 101 at 94, 50 at 400 and 0 at 700.
  // They may therefore exceed 100 in the darkest levels, where the midtone weight stays at 0
  // instead of going negative. Midtones hold 100 from 700 to 1448, then give way to highlights.
  for (const Case& c : std::vector<Case>{{0, 116, 0, 0},   {94, 101, 0, 0},   {100, 100, 0, 0}, {400, 50, 50, 0},
                                         {700, 0, 100, 0}, {1448, 0, 100, 0}, {1748, 0, 50, 50}, {2047, 0, 0, 100}}) {
    const ToneWeights w = WeightsOf(c.L);
    EXPECT_EQ(w.s, c.s) << c.L;
    EXPECT_EQ(w.mid, c.mid) << c.L;
    EXPECT_EQ(w.h, c.h) << c.L;
  }
  Made<FilmType_Designer> f;
  for (const char* n : {"opacityshadows", "opacitymidtones", "opacityhilights"}) f.host.host.ints[n] = 100;
  ASSERT_EQ(0, f.PreFilter());
  const FilmModel m = f.filter->Model();
  // The shadow product uses the weight 116 of level 0, not 100, so this is the peak amount. The
  // shift drops the fraction, which leaves a little room in the model value: aS may be 13652 to
  // 13654 and still give 6186.
  EXPECT_EQ((m.aS * WeightsOf(0).s) >> 8, 6186);
  EXPECT_EQ((m.aH * WeightsOf(2047).h) >> 8, 2000);
  EXPECT_EQ((m.aM * WeightsOf(1024).mid) >> 8, 1333);
}

TEST(FilmGrainTable, GrainSizesAndTheMargin) {
  EXPECT_EQ(GrainRowOf(0).sigmaFine, 0.2);
  EXPECT_EQ(GrainRowOf(2).sigmaCoarse, 1.3);
  EXPECT_EQ(GrainRowOf(3).multiplier, 4.0);
  EXPECT_EQ(GrainRowOf(7).sigmaCoarse, 1.55);  // beyond the list: Extra Coarse
  EXPECT_EQ(GrainRowOf(7).multiplier, 5.0);
  Made<FilmType_Designer> f;
  for (double scale : {1.0, 0.5, 0.125}) {
    // Starting at -1 shows that both entries are really written. The margin stays 8 at reduced
    // scales as well; it is not multiplied by the scale.
    int margin[2] = {-1, -1};
    f.filter->GetFilterMargin(margin, scale);
    EXPECT_EQ(margin[0], 8);
    EXPECT_EQ(margin[1], 8);
  }
}

// ---- curves and tables ------------------------------------------------------------------------

void ExpectIdentityTables(FilmType_Designer& f) {
  // Tables hold outputs as fractions from 0 to 1. Scaling by 2047, adding a half and truncating
  // recovers the nearest 11-bit level, so tiny rounding differences pass but a shift of one level
  // fails. ASSERT here leaves only this helper; the calling test carries on.
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 2048; ++i)
      ASSERT_EQ(std::trunc(f.ChannelTable(c)[i] * 2047 + 0.5), i) << "channel " << c << " level " << i;
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 2048; ++i) ASSERT_EQ(std::trunc(f.CurveLUT(c)[i] * 2047 + 0.5), i) << c << " " << i;
}

TEST(FilmCurves, DefaultsGiveIdentityTablesPublishedToTheHost) {
  Made<FilmType_Designer> f;
  // The defaults publish the ramp k / 2047, each half filled from its own end.
  const std::vector<double> lum = f.host.host.luts.at("curves.luminance.curve");
  // The luminance table was copied before this call, so the checks on it below cover what was
  // published when the objects were made, not what PreFilter may publish.
  ASSERT_EQ(0, f.PreFilter());
  ExpectIdentityTables(*f.filter);
  ASSERT_EQ(lum.size(), 2048u);
  EXPECT_EQ(lum[0], 0.0);
  EXPECT_EQ(lum[2047], 1.0);
  EXPECT_EQ(lum[1023], 1023.0 / 2047);
  // The upper half is computed as 1 minus the mirrored entry. This equals 1024 / 2047 on paper but
  // may differ in the last bit, and the exact comparison requires this form.
  EXPECT_EQ(lum[1024], 1 - 1023.0 / 2047);
  EXPECT_EQ(f.Int("grainsaturation"), 80);
  EXPECT_EQ(f.Int("saturation"), 100);
  EXPECT_EQ(f.Int("curves.blue.curvePointCount"), 2);
  EXPECT_EQ(0, f.host.host.ints.count("strength"));
}

TEST(FilmCurves, ChannelTablesApplyTheirOwnCurveThenLuminance) {
  Made<FilmType_Designer> f;
  // Red inverted, luminance a constant half.
  f.host.host.points["curves.red.curvePoint[1]"] = {0, 0};
  // Curve points lie on a 160 by 160 grid with y running downward, so the output is 1 - y / 160.
  // Red now falls from 1 at x = 0 to 0 at x = 160.
  f.host.host.points["curves.red.curvePoint[2]"] = {160, 160};
  f.host.host.ints["curves.luminance.curvePointCount"] = 1;
  // A single point gives a constant curve, here 1 - 80 / 160 = 0.5. As luminance is applied last,
  // every channel table ends at 0.5 whatever the channel's own curve returns.
  f.host.host.points["curves.luminance.curvePoint[1]"] = {0, 80};
  ASSERT_EQ(0, f.PreFilter());
  for (int i : {0, 700, 2047}) {
    EXPECT_NEAR(f.filter->CurveLUT(1)[i], 1 - double(i) / 2047, 1e-9) << i;
    EXPECT_EQ(f.filter->ChannelTable(0)[i], 0.5) << i;
    EXPECT_EQ(f.filter->ChannelTable(1)[i], 0.5) << i;
  }
  EXPECT_EQ(f.filter->CurveLUT(1)[0], 1.0);
  EXPECT_NEAR(f.filter->CurveLUT(1)[2047], 0.0, 1e-12);
}

TEST(FilmCurves, StoredPointsAreReadWithinLimits) {
  // Count 0 or less keeps the curve it had.
  {
    Made<FilmType_Designer> f;
    f.host.host.ints["curves.green.curvePointCount"] = 0;
    // If this point were read despite the count of 0, the left end would rise to output 1 and the
    // identity check would fail.
    f.host.host.points["curves.green.curvePoint[1]"] = {0, 0};
    ASSERT_EQ(0, f.PreFilter());
    ExpectIdentityTables(*f.filter);
  }
  // A point the store lacks reads as (0, 0), which does not lie right of the first: skipped.
  // A point on the x of the one before is skipped too; the curve stays the line.
  {
    Made<FilmType_Designer> f;
    f.host.host.ints["curves.blue.curvePointCount"] = 4;
    f.host.host.points.erase("curves.blue.curvePoint[2]");
    f.host.host.points["curves.blue.curvePoint[1]"] = {0, 160};
    f.host.host.points["curves.blue.curvePoint[3]"] = {0, 20};
    f.host.host.points["curves.blue.curvePoint[4]"] = {160, 0};
    ASSERT_EQ(0, f.PreFilter());
    ExpectIdentityTables(*f.filter);
  }
  // At most 20 points are read: a 21st that would pull the curve down changes nothing.
  {
    Made<FilmType_Designer> f;
    f.host.host.ints["curves.luminance.curvePointCount"] = 1000000;
    // Point i sits at x = (i - 1) * 8 and y = 160 - x, which is on the identity line because 1 - y
    // / 160 = x / 160. The huge count must not make the reader go past these 20 points.
    for (int i = 1; i <= 20; ++i)
      f.host.host.points["curves.luminance.curvePoint[" + std::to_string(i) + "]"] = {(i - 1) * 8, 160 - (i - 1) * 8};
    f.host.host.points["curves.luminance.curvePoint[21]"] = {160, 160};
    ASSERT_EQ(0, f.PreFilter());
    EXPECT_NEAR(f.filter->CurveLUT(0)[2047], 1.0 - 8.0 / 160, 1e-12);  // held at the 20th point, (152, 8)
    EXPECT_NEAR(f.filter->CurveLUT(0)[1024], 1024.0 / 2047, 1e-12);
  }
}

TEST(FilmCurves, CurveChoiceAndProtectionTwins) {
  Made<FilmType_Designer> f;
  f.Update("curvesRGB", 2);
  EXPECT_EQ(f.Int("curves.channel"), 2);
  // Values outside the range of curves leave the earlier choice of 2 in place; they are neither
  // clamped nor stored.
  for (int v : {4, -1}) {
    f.Update("curvesRGB", v);
    EXPECT_EQ(f.Int("curves.channel"), 2) << v;
  }
  // The host's value is set before the update is sent, so both the store and the argument carry
  // the new number. The two sliders test opposite directions: the first copies to its _2 twin, the
  // second copies back from it.
  f.host.host.ints["slider1adv"] = 30;
  f.Update("slider1adv", 30);
  EXPECT_EQ(f.Int("slider1adv_2"), 30);
  f.host.host.ints["slider2adv_2"] = 45;
  f.Update("slider2adv_2", 45);
  EXPECT_EQ(f.Int("slider2adv"), 45);
}

TEST(FilmCurves, NegativeChannelChoiceIsRewritten) {
  Made<FilmType_Designer> f;
  // Unlike an update with -1, which is ignored, a negative choice already in the store is
  // corrected by PreFilter and written back as 0.
  f.host.host.ints["curvesRGB"] = -1;
  ASSERT_EQ(0, f.PreFilter());
  EXPECT_EQ(f.Int("curvesRGB"), 0);
}

TEST(FilmCurves, ToneAndProtectionCurves) {
  struct Case {
    int gamma, contrast;
    std::vector<std::pair<int, int>> entries;
  };
  // Neutral sliders do not give an identity: black is lifted to 49 while white stays at 2047.
  // Gamma moves the middle down to 750 or up to 1465, and the lowest contrast flattens every
  // listed level to 1048, the neutral output of 1024.
  const std::vector<Case> cases = {
      {0, 0, {{0, 49}, {1024, 1048}, {2047, 2047}}},
      {-100, 0, {{1024, 750}}},
      {100, 0, {{1024, 1465}}},
      {0, -100, {{0, 1048}, {700, 1048}, {2047, 1048}}},
  };
  for (const Case& c : cases) {
    Made<FilmType_Designer> f;
    f.host.host.ints["gammaslider"] = c.gamma;
    f.host.host.ints["contrastslider"] = c.contrast;
    ASSERT_EQ(0, f.PreFilter());
    for (const auto& [in, out] : c.entries)
      EXPECT_EQ(f.filter->ToneCurveOf()[in], out) << c.gamma << " " << c.contrast << " at " << in;
    // The gamma and contrast sliders must leave the protection curve alone; it stays the identity
    // in every case.
    for (int i = 0; i < 2048; ++i) ASSERT_EQ(f.filter->ProtectCurve()[i], i);
  }
}

// ---- the film model ------------------------------------------------------------------------------

struct Setting {
  const char* name;
  int sens[6];  // red, yellow, green, cyan, blue, magenta
  int sat[6];
  int strength;
  // One RGB triple per entry of kPixels, in the same order, for 8-bit and 16-bit images.
  std::vector<std::array<uint32_t, 3>> out8, out16;
};

const uint32_t kPixels[10][3] = {{0, 0, 0},    {128, 128, 128}, {255, 255, 255}, {200, 60, 30}, {30, 180, 90},
                                 {40, 70, 220}, {250, 240, 20},  {90, 20, 130},   {12, 200, 255}, {160, 150, 140}};

// Worked out by a separate plain implementation of the model (the sampled identity curves, no
// grain). Each output lies within one 11-bit step of its table index: 8-bit black comes out as 6.
const std::vector<Setting>& Settings() {
  // Black shows the scaling. The neutral tone curve sends 0 to 49. At strength 100 that is 49 * 32
  // = 1568 in 16 bits and 49 / 8 = 6 in 8 bits. At strength 80, 49 * 0.8 truncates to 39, giving
  // 1248 and 4; at 37 it truncates to 18, giving 576 and 2.
  static const std::vector<Setting> s = {
      {"hues strength 80", {24, -22, -42, -35, -6, 25}, {4, 2, -2, -2, -2, 2}, 80,
       {{4, 4, 4}, {130, 130, 130}, {254, 254, 254}, {244, 69, 31}, {22, 107, 56}, {37, 61, 180}, {205, 196, 6},
        {107, 28, 153}, {17, 129, 162}, {161, 152, 142}},
       {{1248, 1248, 1248}, {33504, 33504, 33504}, {65472, 65472, 65472}, {62656, 17824, 7936}, {5632, 27584, 14432},
        {9696, 15808, 46208}, {52704, 50464, 1568}, {27680, 7168, 39392}, {4384, 33248, 41696},
        {41632, 39040, 36512}}},
      {"saturations strength 100", {0, 0, 0, 0, 0, 0}, {18, 10, 38, 17, 36, 12}, 100,
       {{6, 6, 6}, {130, 130, 130}, {254, 254, 254}, {255, 36, 0}, {0, 223, 60}, {21, 86, 255}, {255, 237, 0},
        {125, 9, 191}, {0, 255, 255}, {162, 152, 141}},
       {{1568, 1568, 1568}, {33632, 33632, 33632}, {65472, 65472, 65472}, {65472, 9312, 0}, {0, 57472, 15456},
        {5536, 22112, 65472}, {65472, 60896, 0}, {32288, 2432, 49376}, {0, 65472, 65472}, {41760, 39072, 36448}}},
      {"both strength 37", {21, 16, 45, 9, -38, 13}, {18, 10, 38, 17, 36, 12}, 37,
       {{2, 2, 2}, {129, 129, 129}, {254, 254, 254}, {220, 56, 18}, {18, 208, 86}, {30, 65, 233}, {252, 245, 12},
        {94, 15, 139}, {7, 220, 255}, {162, 152, 141}},
       {{576, 576, 576}, {33152, 33152, 33152}, {65472, 65472, 65472}, {56608, 14496, 4832}, {4832, 53344, 22080},
        {7808, 16704, 59808}, {64672, 63072, 3200}, {24224, 3936, 35808}, {1920, 56608, 65472},
        {41728, 39072, 36448}}},
  };
  return s;
}

// The order must match Setting::sens, and kSat must match Setting::sat, since one index pairs name
// and value.
const char* const kSens[6] = {"sensitivityred", "sensitivityyellow", "sensitivitygreen",
                              "sensitivitycyan", "sensitivityblue",   "sensitivitymagenta"};
const char* const kSat[6] = {"saturationred", "saturationyellow", "saturationgreen",
                             "saturationcyan", "saturationblue",   "saturationmagenta"};

TEST(FilmModelPixels, MatchAnIndependentComputationOnEveryMember) {
  for (const Setting& s : Settings()) {
    SCOPED_TRACE(s.name);
    Made<FilmType_Designer> f;
    for (int i = 0; i < 6; ++i) {
      f.host.host.ints[kSens[i]] = s.sens[i];
      f.host.host.ints[kSat[i]] = s.sat[i];
    }
    f.host.host.ints["strength"] = s.strength;
    ASSERT_EQ(0, f.PreFilter());
    for (int bytes : {1, 2}) {
      TestImage in(10, 1, bytes);
      for (int x = 0; x < 10; ++x) {
        // Multiplying by 257 spreads 8 bits over 16 exactly: 255 * 257 = 65535.
        const uint32_t k = bytes == 1 ? 1 : 257;
        in.SetPixel(x, 0, kPixels[x][0] * k, kPixels[x][1] * k, kPixels[x][2] * k);
      }
      // Each loop member is run by name of its level, so all three are held to the same expected
      // values on any machine that runs the test.
      for (int32_t level : {kTavLevelPortable, kTavLevelSSE, kTavLevelSSE2}) {
        TestImage out(10, 1, bytes);
        IPM_CALL_FILTER call{in.get(), out.get(), {0, 0, 10, 1}, 1.0, 4, 0};
        ASSERT_EQ(0, LoopMemberAccess::Run(f.filter.get(), level, &call));
        const auto& want = bytes == 1 ? s.out8 : s.out16;
        for (int x = 0; x < 10; ++x)
          for (int p = 0; p < 3; ++p)
            EXPECT_EQ(out.Get(p, x, 0), want[x][p]) << "level " << level << " bytes " << bytes << " x " << x;
      }
      // Filter is the ordinary entry point, with no level passed. One sample, the first plane of
      // pixel 3, is enough to tie it to the values the members were checked against.
      TestImage viaFilter(10, 1, bytes);
      IPM_CALL_FILTER call{in.get(), viaFilter.get(), {0, 0, 10, 1}, 1.0, 4, 0};
      ASSERT_EQ(0, f.filter->Filter(&call));
      EXPECT_EQ(viaFilter.Get(0, 3, 0), (bytes == 1 ? s.out8 : s.out16)[3][0]);
    }
  }
}

TEST(FilmModelPixels, StrengthZeroWritesTheInputBack) {
  Made<FilmType_Designer> f;
  f.host.host.ints["strength"] = 0;
  f.host.host.ints["sensitivityred"] = 60;
  // Nonzero grain opacity and sensitivity would alter the picture at any other strength, so an
  // unchanged result shows that strength scales both away.
  f.host.host.ints["opacitymidtones"] = 80;
  ASSERT_EQ(0, f.PreFilter());
  for (int bytes : {1, 2}) {
    TestImage in(37, 11, bytes), out(37, 11, bytes);
    in.FillRandom(4);
    IPM_CALL_FILTER call{in.get(), out.get(), {0, 0, 37, 11}, 1.0, 4, 0};
    ASSERT_EQ(0, f.filter->Filter(&call));
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 37; ++x)
        for (int p = 0; p < 3; ++p) {
          const uint32_t v = in.Get(p, x, y);
          // 16-bit samples pass through 11-bit levels, so the low five bits are lost even when
          // nothing is applied: 65535 comes back as 65504. 8-bit samples fit in 11 bits and return
          // exactly.
          ASSERT_EQ(out.Get(p, x, y), bytes == 1 ? v : (v >> 5) << 5) << x << "," << y;
        }
  }
}

// ---- grain ---------------------------------------------------------------------------------------

struct Render {
  int status;
  std::vector<uint8_t> bytes;
};

template <class F>
Render RenderOnce(Made<F>& f, TestImage& in, const tavRect& rect, double scale = 1.0) {
  TestImage out(in.get()->width, in.get()->height, in.bytes());
  IPM_CALL_FILTER call{in.get(), out.get(), rect, scale, 4, 0};
  // Braced initialisers are evaluated left to right, so Filter has finished before the output
  // bytes are copied. With parentheses or swapped members that order would not be guaranteed.
  Render r{f.filter->Filter(&call), out.Bytes()};
  return r;
}

// Call this before PreFilter, which reads these settings from the host. Strength is left at its
// default.
void SetGrain(Made<FilmType_Designer>& f, int type) {
  f.host.host.ints["graintype"] = type;
  f.host.host.ints["opacityhilights"] = 40;
  f.host.host.ints["opacitymidtones"] = 70;
  f.host.host.ints["opacityshadows"] = 50;
  f.host.host.ints["grainsaturation"] = 60;
}

TEST(FilmGrain, SameRectangleSameGrainAndEveryImageReleased) {
  Made<FilmType_Designer> f;
  SetGrain(f, 2);
  ASSERT_EQ(0, f.PreFilter());
  for (int bytes : {1, 2}) {
    TestImage in(64, 40, bytes);
    in.Fill(bytes == 1 ? 120 : 120 * 257, bytes == 1 ? 110 : 110 * 257, bytes == 1 ? 100 : 100 * 257);
    f.host.watch = {};
    const Render a = RenderOnce(f, in, {5, 3, 50, 30});
    const Render b = RenderOnce(f, in, {5, 3, 50, 30});
    ASSERT_EQ(0, a.status);
    EXPECT_EQ(a.bytes, b.bytes);
    // Two renders with four scratch images and two blurs each give 8 created, 8 released and 4
    // blurs. The third render below comes after these counts are checked.
    EXPECT_EQ(f.host.watch.created, 8);
    EXPECT_EQ(f.host.watch.released, 8);
    EXPECT_EQ(f.host.watch.blurs, 4);
    // Grain shows: a flat input gives many different outputs.
    TestImage out(64, 40, bytes);
    IPM_CALL_FILTER call{in.get(), out.get(), {5, 3, 50, 30}, 1.0, 4, 0};
    ASSERT_EQ(0, f.filter->Filter(&call));
    std::set<uint32_t> seen;
    // The rectangle is left, top, width, height, so {5, 3, 50, 30} covers columns 5 to 54 and rows
    // 3 to 32. Pixels outside it are not grained and are left out of the count.
    for (int y = 3; y < 33; ++y)
      for (int x = 5; x < 55; ++x) seen.insert(out.Get(1, x, y));
    EXPECT_GT(seen.size(), 5u);
  }
}

TEST(FilmGrain, NoOpacityNoBlurAndNoGrain) {
  // Declarators are constructed left to right, so grainFree has the host made last and its watch
  // is the one that counts.
  Made<FilmType_Designer> plain, grainFree;
  for (const char* n : {"graintype", "grainsaturation"}) grainFree.host.host.ints[n] = 4;
  ASSERT_EQ(0, plain.PreFilter());
  ASSERT_EQ(0, grainFree.PreFilter());
  TestImage in(30, 20, 1);
  in.FillRandom(9);
  const Render a = RenderOnce(plain, in, {0, 0, 30, 20});
  grainFree.host.watch = {};  // the watch follows the host made last
  const Render b = RenderOnce(grainFree, in, {0, 0, 30, 20});
  ASSERT_EQ(0, b.status);
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_EQ(grainFree.host.watch.blurs, 0);
  // With no opacity set the blurs are skipped, but the four scratch images are still created and
  // must still be released.
  EXPECT_EQ(grainFree.host.watch.created, 4);
  EXPECT_EQ(grainFree.host.watch.released, 4);
}

TEST(FilmGrain, NegativeSizeIsUltraFineAndLargeSizesExtraCoarse) {
  auto render = [](int type) {
    Made<FilmType_Designer> f;
    SetGrain(f, type);
    // EXPECT is used because ASSERT returns without a value and would not compile in a lambda that
    // returns bytes.
    EXPECT_EQ(0, f.PreFilter());
    TestImage in(40, 30, 1);
    in.FillRandom(2);
    return RenderOnce(f, in, {0, 0, 40, 30}).bytes;
  };
  EXPECT_EQ(render(-3), render(0));
  EXPECT_EQ(render(7), render(4));
  // Neighbouring sizes must differ; otherwise the two equalities above would also hold if the size
  // were ignored.
  EXPECT_NE(render(0), render(1));
}

TEST(FilmGrain, BorderRectanglesAndReducedScales) {
  Made<FilmType_Designer> f;
  SetGrain(f, 3);
  ASSERT_EQ(0, f.PreFilter());
  TestImage in(48, 36, 2);
  in.FillRandom(12);
  for (double scale : {1.0, 0.5, 0.25}) {
    // The whole image, then a corner piece ending exactly at 48 by 36, then a piece on the left
    // and bottom edges. The last two are no wider than the 8-pixel margin, so the blur reaches
    // past the image border.
    for (const tavRect& r : {tavRect{0, 0, 48, 36}, tavRect{40, 30, 8, 6}, tavRect{0, 20, 5, 16}}) {
      f.host.watch = {};
      EXPECT_EQ(0, RenderOnce(f, in, r, scale).status) << scale;
      EXPECT_EQ(f.host.watch.created, f.host.watch.released);
    }
  }
}

TEST(FilmGrain, AGroupStartingAt16376MovesToTheStartOfTheTable) {
  // Row 4 starts at entry 16368 for E.x = 0, so column 1 meets 16376 and takes entries 0..7. The
  // values come from a separate plain computation (table, layers, both blurs, the model) with
  // identity curves, Ultra Fine grain, shadow grain 50, grain saturation 80; columns 0 and 2
  // see column 1 through the coarse blur.
  Made<FilmType_Designer> f;
  f.host.host.ints["graintype"] = 0;
  f.host.host.ints["opacityshadows"] = 50;
  f.host.host.ints["grainsaturation"] = 80;
  f.host.host.ints["strength"] = 100;
  ASSERT_EQ(0, f.PreFilter());
  TestImage in(12, 8, 1);
  // The input is flat, so any difference between columns comes from the grain alone.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) in.SetPixel(x, y, 21, 13, 7);
  // A column uses eight entries, so column 0 takes 16368 to 16375. Column 1 would end at 16383,
  // still inside the table, yet a start of 16376 already wraps to 0.
  const uint32_t want[3][3] = {{20, 11, 19}, {53, 13, 32}, {34, 45, 0}};
  for (int32_t level : {kTavLevelPortable, kTavLevelSSE, kTavLevelSSE2}) {
    TestImage out(12, 8, 1);
    IPM_CALL_FILTER call{in.get(), out.get(), {0, 0, 12, 8}, 1.0, 4, 0};
    ASSERT_EQ(0, LoopMemberAccess::Run(f.filter.get(), level, &call));
    for (int x = 0; x < 3; ++x)
      for (int p = 0; p < 3; ++p)
        EXPECT_EQ(want[x][p], out.Get(p, x, 4)) << "level " << level << " column " << x << " plane " << p;
  }
}

TEST(FilmGrain, FailedImagesAndBlursWriteNothingAndReleaseEverything) {
  Made<FilmType_Designer> f;
  SetGrain(f, 1);
  ASSERT_EQ(0, f.PreFilter());
  TestImage in(20, 12, 1);
  in.FillRandom(6);
  TestImage untouched(20, 12, 1);
  // The comparison works because RenderOnce makes its output with the same size and depth, and so
  // with the same starting bytes.
  const std::vector<uint8_t> before = untouched.Bytes();
  for (int n = 1; n <= 4; ++n) {
    f.host.watch = {};
    f.host.watch.failCreation = n;
    const Render r = RenderOnce(f, in, {0, 0, 20, 12});
    EXPECT_EQ(-108, r.status) << n;
    EXPECT_EQ(before, r.bytes) << n;
    // The refused image counts as created but leaves nothing to release, hence one fewer. If the
    // third creation fails and work stops there, three are counted and two released.
    EXPECT_EQ(f.host.watch.released, f.host.watch.created - 1) << n;
  }
  for (int n = 1; n <= 2; ++n) {
    f.host.watch = {};
    f.host.watch.failBlur = n;
    const Render r = RenderOnce(f, in, {0, 0, 20, 12});
    EXPECT_EQ(80, r.status) << n;
    EXPECT_EQ(before, r.bytes) << n;
    // All four images exist before the first blur, so the release count is the same whichever blur
    // fails.
    EXPECT_EQ(f.host.watch.released, 4) << n;
  }
}

}  // namespace
