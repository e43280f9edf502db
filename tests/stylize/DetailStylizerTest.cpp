// Dozeza Doduvoza through its class: the styles' values on chosen input and blurred pixels at 8
// and 16 bits (the host's blur replaced by a copy of a chosen image), the curves, parameters,
// margins, panel and the ways out.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DetailStylizer.h"
#include "GlowHost.h"
#include "LoopMembers.h"
#include "PanelXml.h"
#include "PointTestImages.h"
#include "ScaleSweep.h"
#include "ipmModule.h"

struct StylizeAccess {
  // Index 0 is red and 1 is green; any other value yields blue, so callers keep c within 0..2.
  static const ToneCurve& Curve(const DetailStylizer& f, int c) {
    return c == 0 ? f.redCurve : c == 1 ? f.greenCurve : f.blueCurve;
  }
};

namespace {

using glowtest::Blur;
using glowtest::GlowHost;
using pointtest::TestImage;
using Params = std::map<std::string, int>;
using Pixel = std::array<uint32_t, 3>;

struct Made {
  // The order matters: GetDefaultParameters writes into the host, so overrides set before it would
  // be lost, and PreFilter must come last because it builds the curves from the values the host
  // holds then.
  explicit Made(const Params& params = {}) {
    filter.GetDefaultParameters();
    for (const auto& [name, value] : params) host.ints[name] = value;
    prefilter = Prefilter();
  }
  // A non-zero skip asks PreFilter to leave its state as it is. The return value is PreFilter's
  // status, 0 when the reads succeed.
  int Prefilter(int32_t skip = 0) {
    IPM_CALL_PREFILTER call{nullptr, 1.0, 1, skip, 1, 0, 0};
    return filter.PreFilter(&call);
  }
  // Calls the loop member for the given level directly, so one test can compare the levels
  // whatever the machine would pick. The rectangle is in output pixels, and scale is the preview
  // scale that also multiplies the blur radius.
  int Run(int32_t level, _tavImage* in, _tavImage* out, const tavRect& rect, double scale = 1.0) {
    IPM_CALL_FILTER call{in, out, rect, scale, 4, 0};
    return LoopMemberAccess::Run(&filter, level, &call);
  }
  // Must stay declared before filter: members are built in this order, and filter takes its
  // pointer from host. Destruction runs in reverse, so the host also outlives the filter.
  GlowHost host;
  DetailStylizer filter{host.get()};
  // Starts at -1 so that a PreFilter that never ran cannot be taken for a successful 0.
  int prefilter = -1;
};

// The output pixel for a flat input and a flat blurred copy, the same from every loop member.
Pixel Render(const Params& params, int32_t bytes, const Pixel& input, const Pixel& blurred) {
  // One filter serves all three levels, so a level that changed the filter's state would show up
  // as a difference in the next one.
  Made f(params);
  EXPECT_EQ(0, f.prefilter);
  TestImage in(5, 4, bytes), soft(5, 4, bytes);
  in.Fill(input[0], input[1], input[2]);
  soft.Fill(blurred[0], blurred[1], blurred[2]);
  // Every slot holds the same image, so the blurred pixel does not depend on which slot the host
  // hands out.
  f.host.blurFrom = {soft.get(), soft.get(), soft.get()};
  Pixel result{};
  for (int32_t level : {kTavLevelPortable, kTavLevelSSE, kTavLevelSSE2}) {
    // The host's record of radii is emptied so that each level starts from the same host state.
    f.host.radii.clear();
    // A fresh output for each level; a level that wrote nothing could otherwise pass on the pixels
    // of the one before.
    TestImage out(5, 4, bytes);
    EXPECT_EQ(0, f.Run(level, in.get(), out.get(), {0, 0, 5, 4}));
    // Column 2, row 1 lies inside the 5 x 4 picture, away from its edges; the corner is compared
    // with it below.
    const Pixel got{out.Get(0, 2, 1), out.Get(1, 2, 1), out.Get(2, 2, 1)};
    // The portable level is first in the list, so result is set before any other level is compared
    // with it.
    if (level == kTavLevelPortable) result = got;
    EXPECT_EQ(got, result) << "level " << level;
    EXPECT_EQ(out.Get(0, 0, 0), got[0]);  // flat in, flat out
  }
  return result;
}

// One style setting with its expected pixel at both depths. The two depths have separate inputs so
// that the 16-bit ones can carry low bits that must not change the result.
struct Case {
  const char* what;
  // Only the differences from the defaults; a name left out keeps the value that
  // GetDefaultParameters wrote.
  Params params;
  Pixel input8, blurred8, want8;
  // Two full-scale values occur among the results. Styles that work on high bytes end at 255 * 256
  // = 65280, while Weird Lines works on 0..2047 and ends at 2047 * 32 = 65504.
  Pixel input16, blurred16, want16;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<Case>& Cases() {
  // Weird Lines works on 0..2047: 8-bit 100 and 16-bit 25600 both become 800. With the small wave,
  // 800 - 9 = 791 returns as 98 or 25312. The large wave is held at 202: 400 + 202 = 602 returns
  // as 75 or 19264, while 2040 + 202 stops at 2047 and gives 255 or 65504. Style 1 adds half the
  // unheld wave: 800 + 451 = 1251 gives 156. In Stairs, the gain scales the distance from 94: red
  // is 94 + 0, + 10 and + 20 at gains 0, 32 and 64.
  static const std::vector<Case> cases = {
      // Pop Art, colour set 2 (identity curves), all flat at 131: the grey band decides.
      {"pop art, band far", {{"popupPA", 2}, {"slider5valPA", 0}},
       {131, 131, 131}, {131, 131, 131}, {0, 0, 0},
       {33536, 33536, 33536}, {33536, 33536, 33536}, {0, 0, 0}},
      {"pop art, band on the grey", {{"popupPA", 2}, {"slider5valPA", 55}},
       {131, 131, 131}, {131, 131, 131}, {128, 128, 128},
       {33536 + 31, 33536 + 7, 33536}, {33536, 33536, 33536}, {32768, 32768, 32768}},
      // Stairs on the blurred pixel (120, 100, 80); the 16-bit low bytes do not count.
      {"stairs, step 1, gain 64", {{"LUPTab", 1}, {"slider3valS", 0}, {"slider1valS", 64}},
       {9, 9, 9}, {120, 100, 80}, {114, 94, 74},
       {9, 9, 9}, {120 * 256 + 255, 100 * 256 + 17, 80 * 256}, {114 * 256, 94 * 256, 74 * 256}},
      {"stairs, gain 0", {{"LUPTab", 1}, {"slider3valS", 0}, {"slider1valS", 0}},
       {9, 9, 9}, {120, 100, 80}, {94, 94, 94},
       {9, 9, 9}, {120 * 256, 100 * 256, 80 * 256}, {94 * 256, 94 * 256, 94 * 256}},
      {"stairs, gain 32", {{"LUPTab", 1}, {"slider3valS", 0}, {"slider1valS", 32}},
       {9, 9, 9}, {120, 100, 80}, {104, 94, 84},
       {9, 9, 9}, {120 * 256, 100 * 256, 80 * 256}, {104 * 256, 94 * 256, 84 * 256}},
      {"stairs, step 51", {{"LUPTab", 1}, {"slider3valS", 50}, {"slider1valS", 64}},
       {9, 9, 9}, {120, 100, 80}, {186, 166, 146},
       {9, 9, 9}, {120 * 256, 100 * 256, 80 * 256}, {186 * 256, 166 * 256, 146 * 256}},
      // Weird Dreams on black and white blurred pixels; Size 0 gives offset 5, Size 60 offset 2.
      {"dreams, set 0, black, offset 5", {{"LUPTab", 2}, {"slider1valWD", 0}, {"popupWD", 0}},
       {77, 77, 77}, {0, 0, 0}, {1, 0, 1},
       {77, 77, 77}, {255, 200, 0}, {256, 0, 256}},
      {"dreams, set 0, black, offset 2", {{"LUPTab", 2}, {"slider1valWD", 60}, {"popupWD", 0}},
       {77, 77, 77}, {0, 0, 0}, {0, 0, 0},
       {77, 77, 77}, {0, 0, 0}, {0, 0, 0}},
      {"dreams, set 5, black, offset 5", {{"LUPTab", 2}, {"slider1valWD", 6}, {"popupWD", 5}},
       {77, 77, 77}, {0, 0, 0}, {51, 101, 102},
       {77, 77, 77}, {0, 0, 0}, {51 * 256, 101 * 256, 102 * 256}},
      {"dreams, set 0, white", {{"LUPTab", 2}, {"slider1valWD", 35}, {"popupWD", 0}},
       {77, 77, 77}, {255, 255, 255}, {255, 0, 255},
       {77, 77, 77}, {65535, 65535, 65535}, {65280, 0, 65280}},
      {"dreams, set 4, white", {{"LUPTab", 2}, {"slider1valWD", 100}, {"popupWD", 4}},
       {77, 77, 77}, {255, 255, 255}, {255, 255, 0},
       {77, 77, 77}, {65535, 65535, 65535}, {65280, 65280, 0}},
      // A set outside the list copies the blurred pixel: a 16-bit sample by its high byte.
      {"dreams, set 6", {{"LUPTab", 2}, {"popupWD", 6}},
       {77, 77, 77}, {120, 18, 80}, {120, 18, 80},
       {77, 77, 77}, {120 * 256 + 99, 18 * 256 + 255, 80 * 256}, {120 * 256, 18 * 256, 80 * 256}},
      {"dreams, set -1", {{"LUPTab", 2}, {"popupWD", -1}},
       {77, 77, 77}, {120, 18, 80}, {120, 18, 80},
       {77, 77, 77}, {120 * 256, 18 * 256 + 1, 80 * 256}, {120 * 256, 18 * 256, 80 * 256}},
      // Weird Lines where the blurred red and green are 0: no wave.
      {"lines, style 0, no wave", {{"LUPTab", 3}, {"popupWL", 0}},
       {40, 90, 200}, {0, 0, 170}, {40, 90, 200},
       {40 * 256 + 31, 90 * 256, 200 * 256}, {0, 0, 170 * 256}, {40 * 256, 90 * 256, 200 * 256}},
      {"lines, style 1, no wave", {{"LUPTab", 3}, {"popupWL", 1}},
       {40, 90, 200}, {0, 0, 170}, {0, 0, 170},
       {40 * 256, 90 * 256, 200 * 256}, {0, 0, 170 * 256 + 31}, {0, 0, 170 * 256}},
      {"lines, style 2, no wave", {{"LUPTab", 3}, {"popupWL", 2}},
       {40, 90, 200}, {0, 0, 170}, {128, 128, 128},
       {40 * 256, 90 * 256, 200 * 256}, {0, 0, 170 * 256}, {32768, 32768, 32768}},
      {"lines, style 3, black", {{"LUPTab", 3}, {"popupWL", 3}},
       {40, 90, 200}, {0, 0, 0}, {128, 128, 128},
       {40 * 256, 90 * 256, 200 * 256}, {0, 0, 0}, {32768, 32768, 32768}},
      // Weird Lines with a wave: blurred working values (200, 240, 40), a = 220, Contrast 50
      // (A 202): J = 1010 sin(22) = -8.94; and (800, 1000, 480), a = 900: J = 902.94.
      {"lines, style 0, small wave", {{"LUPTab", 3}, {"popupWL", 0}},
       {100, 150, 200}, {25, 30, 5}, {98, 148, 198},
       {25600, 38400, 51200}, {6400, 7680, 1280}, {25312, 38112, 50912}},
      {"lines, style 0, wave held at the amplitude", {{"LUPTab", 3}, {"popupWL", 0}},
       {50, 128, 255}, {100, 125, 60}, {75, 153, 255},
       {12800, 32768, 65280}, {25600, 32000, 15360}, {19264, 39232, 65504}},
      {"lines, style 1, small wave", {{"LUPTab", 3}, {"popupWL", 1}},
       {100, 150, 200}, {25, 30, 5}, {24, 29, 4},
       {25600, 38400, 51200}, {6400, 7680, 1280}, {6272, 7552, 1152}},
      {"lines, style 1, large wave", {{"LUPTab", 3}, {"popupWL", 1}},
       {50, 128, 255}, {100, 125, 60}, {156, 181, 116},
       {12800, 32768, 65280}, {25600, 32000, 15360}, {40032, 46432, 29792}},
      {"lines, style 2, small wave", {{"LUPTab", 3}, {"popupWL", 2}},
       {100, 150, 200}, {25, 30, 5}, {124, 124, 124},
       {25600, 38400, 51200}, {6400, 7680, 1280}, {31904, 31904, 31904}},
      {"lines, style 3, small wave", {{"LUPTab", 3}, {"popupWL", 3}},
       {100, 150, 200}, {25, 30, 5}, {115, 137, 27},
       {25600, 38400, 51200}, {6400, 7680, 1280}, {29632, 35296, 7040}},
      {"lines, style 3, large wave", {{"LUPTab", 3}, {"popupWL", 3}},
       {50, 128, 255}, {100, 125, 60}, {214, 255, 129},
       {12800, 32768, 65280}, {25600, 32000, 15360}, {54880, 65504, 33184}},
  };
  return cases;
}

// The trace carries the case's name, so a failure inside Render tells which row and depth it came
// from.
TEST(DetailStylizer, StyleValuesAt8And16Bits) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Render(c.params, 1, c.input8, c.blurred8), c.want8) << "8-bit";
    EXPECT_EQ(Render(c.params, 2, c.input16, c.blurred16), c.want16) << "16-bit";
  }
}

TEST(DetailStylizer, EachStyleBlursWithItsRadiusTimesTheScale) {
  // The Pop Art rows fit 4 + 25 * slider / 100 in whole numbers: 50 gives 4 + 12 = 16 and 100
  // gives 29. The Weird Lines slider fits the same rule, 99 giving 4 + 24 = 28. The row with
  // LUPTab 7 expects a tab number past the last style to blur as Weird Lines does.
  const struct {
    Params params;
    double radius;
  } cases[] = {
      {{{"LUPTab", 0}, {"slider1valPA", 50}}, 16.0}, {{{"LUPTab", 0}, {"slider1valPA", 0}}, 4.0},
      {{{"LUPTab", 0}, {"slider1valPA", 100}}, 29.0}, {{{"LUPTab", 1}, {"slider2valS", 55}}, 7.0},
      {{{"LUPTab", 2}, {"slider1valWD", 100}}, 16.0}, {{{"LUPTab", 2}, {"slider1valWD", 13}}, 3.0},
      {{{"LUPTab", 3}, {"slider2valWL", 50}}, 16.0},  {{{"LUPTab", 7}, {"slider2valWL", 99}}, 28.0},
  };
  for (const auto& c : cases) {
    Made f(c.params);
    TestImage in(6, 6, 1), out(6, 6, 1);
    in.FillRandom(2);
    // The picture is random because only the requested radius matters here. Scale 0.5 differs from
    // 1, so a radius passed on unscaled would fail.
    ASSERT_EQ(0, f.Run(kTavLevelPortable, in.get(), out.get(), {0, 0, 6, 6}, 0.5));
    // Each run asks for exactly one blur. The assert also guards the access to element 0 below.
    ASSERT_EQ(f.host.radii.size(), 1u);
    // The scaled radius keeps its fraction: 7 at scale 0.5 must arrive as 3.5 and 29 as 14.5. Only
    // the unscaled radius is a whole number.
    EXPECT_DOUBLE_EQ(f.host.radii[0], c.radius * 0.5);
  }
}

TEST(DetailStylizer, ChannelCurvesFollowTheColourSet) {
  // With no overrides popupPA is 0, the first colour set: a flat red curve, a rising green one and
  // a falling blue one.
  Made defaults;
  const ToneCurve& red = StylizeAccess::Curve(defaults.filter, 0);
  const ToneCurve& green = StylizeAccess::Curve(defaults.filter, 1);
  const ToneCurve& blue = StylizeAccess::Curve(defaults.filter, 2);
  // Slope 100 follows the line's rounding: x + 1 below 1024 (the division truncates toward 0).
  for (int x = 0; x <= 2047; ++x) {
    // Slope 0 leaves only the rounding term, 50 / 100 = 0, so red stays at the pivot 1024 for
    // every input.
    ASSERT_EQ(red[x], 1024) << x;
    ASSERT_EQ(green[x], x < 1024 ? x + 1 : x) << x;
  }
  // Blue falls more steeply than slope -100, which would still leave 1024 + (-101600 + 50) / 100 =
  // 9 at input 2040. The ends therefore also show that the line is held within 0..2047.
  EXPECT_EQ(blue[0], 2047);
  EXPECT_EQ(blue[1024], 1024);
  EXPECT_EQ(blue[2040], 0);

  // Colour set 2 has slope 100 in all three channels. It is not an exact identity: inputs below
  // 1024 come out one higher, as green does above.
  Made identity({{"popupPA", 2}});
  for (int c = 0; c < 3; ++c)
    for (int x = 0; x <= 2047; ++x) ASSERT_EQ(StylizeAccess::Curve(identity.filter, c)[x], x < 1024 ? x + 1 : x);

  // The seventh set, and every value outside 0..5: slopes 50, 100 and -10.
  for (int set : {6, 7, -1, 1000}) {
    // Input 0 is used because it lies far from the pivot. At 1024 every slope gives 1024, so the
    // sets could not be told apart there.
    Made f({{"popupPA", set}});
    EXPECT_EQ(StylizeAccess::Curve(f.filter, 0)[0], 513) << set;  // 1024 + (-51200 + 50) / 100
    EXPECT_EQ(StylizeAccess::Curve(f.filter, 1)[0], 1) << set;   // slope 100: x + 1 below 1024
    EXPECT_EQ(StylizeAccess::Curve(f.filter, 2)[0], 1126) << set;  // 1024 + (10240 + 50) / 100
  }
}

TEST(DetailStylizer, PreFilterSkipsOnRequestAndReportsTheLastRead) {
  Made f({{"popupPA", 2}});
  // Made has already built the curves for set 2; changing the host's value alone must not alter
  // them until PreFilter runs again.
  f.host.ints["popupPA"] = 0;
  EXPECT_EQ(0, f.Prefilter(1));  // skipped: the curves stay those of set 2
  // Red at 0 is 1 under set 2 and 1024 under set 0, so this single entry tells which set the
  // curves were built from.
  EXPECT_EQ(StylizeAccess::Curve(f.filter, 0)[0], 1);

  // Removing the value makes that read fail. The status is then the failed read's 16, but it does
  // not stop the work on the curves.
  f.host.ints.erase("popupWL");
  EXPECT_EQ(16, f.Prefilter());  // the missing last parameter, yet the curves are rebuilt
  // The set 0 written to the host before the skipped call takes effect only now.
  EXPECT_EQ(StylizeAccess::Curve(f.filter, 0)[0], 1024);
}

TEST(DetailStylizer, AnUnknownLineStyleWritesTheInputThrough) {
  for (int style : {4, -1, 1000}) {
    for (int32_t bytes : {1, 2}) {
      // The style is read from the host without a range check on this side, so values on both
      // sides of 0..3 are tried.
      Made f({{"LUPTab", 3}, {"popupWL", style}});
      TestImage in(9, 7, bytes), out(9, 7, bytes);
      in.FillRandom(uint32_t(style + 40));
      for (int32_t level : {kTavLevelPortable, kTavLevelSSE, kTavLevelSSE2}) {
        ASSERT_EQ(0, f.Run(level, in.get(), out.get(), {0, 0, 9, 7}));
        // Equality is exact, low bits included. Style 0 without a wave is not such a copy: it
        // returns 40 * 256 + 31 as 40 * 256.
        EXPECT_EQ(in.Pixels({0, 0, 9, 7}), out.Pixels({0, 0, 9, 7})) << style << " " << bytes;
      }
      // The counter runs over all three levels, so none of them may ask the host for a blurred
      // image before it has looked at the style.
      EXPECT_EQ(f.host.created, 0);  // nothing to blur
    }
  }
}

TEST(DetailStylizer, MarginsAtScales) {
  Made f;
  const struct {
    double scale;
    int margin;
  } cases[] = {{1.0, 150}, {0.5, 75}, {0.25, 37}, {0.005, 0}, {1.0 / 3, 50}};
  for (const auto& c : cases) {
    // Preset to -1, which is no valid margin, so an entry the filter leaves unwritten fails the
    // comparison.
    int m[2] = {-1, -1};
    f.filter.GetFilterMargin(m, c.scale);
    EXPECT_EQ(m[0], c.margin) << c.scale;
    EXPECT_EQ(m[1], c.margin) << c.scale;
  }
}

TEST(DetailStylizer, EveryPreviewScaleReadsOnlyTheInputItAskedFor) {
  for (int style = 0; style < 4; ++style) {
    // The widest blur of each style.
    Made f({{"LUPTab", style}, {"slider1valPA", 100}, {"slider2valS", 100}, {"slider1valWD", 100}, {"slider2valWL", 100}});
    // The blur has to read its source here. A copy of a chosen image would not show how far the
    // widest radius reaches beyond the tile.
    f.host.blur = Blur::Real;
    for (int32_t bytes : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "style " << style << ", " << 8 * bytes << "-bit");
      // The sweep makes the calls and the lambda passes each to the public Filter entry, not to a
      // chosen loop member. A result of 0 means the sweep found nothing wrong.
      EXPECT_EQ(0, stylizetest::SweepPreviewScales(f.filter, bytes, [&](IPM_CALL_FILTER* call) {
                  return f.filter.Filter(call);
                }));
    }
  }
}

TEST(DetailStylizer, CancelBeforeTheFirstRowWritesNothingAndReleasesTheBlur) {
  for (int style = 0; style < 4; ++style) {
    Made f({{"LUPTab", style}});
    // From 0 on, every cancel query is answered with yes, including the first.
    f.host.cancelFrom = 0;
    TestImage in(8, 8, 2), out(8, 8, 2);
    in.FillRandom(9);
    // Taken before the run, since the output's starting bytes are what a cancelled run must leave
    // behind.
    const std::vector<uint8_t> before = out.Bytes();
    // Cancelling is not an error: the loop member still returns 0.
    EXPECT_EQ(0, f.Run(kTavLevelSSE2, in.get(), out.get(), {0, 0, 8, 8}));
    EXPECT_EQ(out.Bytes(), before);
    // The blurred image is already made when the cancel is noticed, so the early way out has to
    // release it as well. Both counts are needed: 0 and 0 would only show that no blur was made.
    EXPECT_EQ(f.host.created, 1);
    EXPECT_EQ(f.host.released, 1);
  }
}

TEST(DetailStylizer, RegisteredWithDefaultsThumbnailsAndPanel) {
  GlowHost host;
  // Creation goes through the module's factory by registered name, so this also covers the entry's
  // function table, which the other tests bypass.
  _ipmEntryInstance* entry = ipmCreateFilter(host.get(), "lup3::DetailStylizer");
  ASSERT_NE(entry, nullptr);
  const std::vector<std::pair<std::string, int>> defaults = {
      {"LUPTab", 0},       {"slider1valPA", 50}, {"slider2valPA", 15}, {"slider3valPA", 40}, {"slider5valPA", 0},
      {"popupPA", 0},      {"slider1valS", 50},  {"slider2valS", 50},  {"slider3valS", 50},  {"slider1valWD", 60},
      {"popupWD", 0},      {"slider1valWL", 50}, {"slider2valWL", 50}, {"popupWL", 0}};
  // A vector, not a map: the defaults must be written in this order, each once, during creation.
  EXPECT_EQ(host.intWrites, defaults);
  std::map<std::string, int> ids;
  // The thumbnail ids run without gaps within each group: 4400..4406, 5000..5005 and 5100..5103.
  for (int i = 1; i <= 7; ++i) ids["popupa" + std::to_string(i)] = 4399 + i;
  for (int i = 1; i <= 6; ++i) ids["popupaWD" + std::to_string(i)] = 4999 + i;
  for (int i = 1; i <= 4; ++i) ids["popupaWL" + std::to_string(i)] = 5099 + i;
  for (const auto& [name, id] : ids) {
    // Checked before the lookups below, because indexing a map with a missing name would insert an
    // empty entry.
    ASSERT_EQ(host.bitmaps.count(name), 1u) << name;
    ASSERT_NE(host.bitmaps[name], nullptr) << name;
    EXPECT_EQ(host.bitmaps[name]->id, id) << name;
  }

  IPM_CALL_GETUIDESCRIPTION call{nullptr};
  entry->getUIDescription(entry, &call);
  const auto root = point2test::ParseXml(call.text);
  ASSERT_NE(root, nullptr) << "not well-formed";
  const point2test::XmlNode* ui = root->Child("uidescription");
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->Attr("name"), "Pop Art");
  // Every slider: 0..100 % with the default written, and its proposed range.
  std::map<std::string, int> written(defaults.begin(), defaults.end());
  std::vector<std::string> sliders, images, pages;
  std::map<std::string, std::pair<int, int>> proposed;
  // The lists collect nodes in the order of the walk, so they check the panel's layout as well as
  // its contents.
  root->Walk([&](const point2test::XmlNode& n) {
    if (n.name == "slider") {
      const std::string name = n.Child("textitem")->Attr("name");
      sliders.push_back(name);
      EXPECT_EQ(n.Attr("unit"), "%");
      EXPECT_EQ(n.Child("minvalue")->text, "0");
      EXPECT_EQ(n.Child("maxvalue")->text, "100");
      // Compares the panel with what creation wrote, so the default in the text and the stored one
      // cannot drift apart. A name missing from the map would read as 0; the list of names below
      // catches that.
      EXPECT_EQ(std::stoi(n.Child("default")->text), written[name]) << name;
      // The proposed range is optional. slider5valPA and slider3valS have none and must be absent
      // from the map compared below.
      if (n.Child("minproposed"))
        proposed[name] = {std::stoi(n.Child("minproposed")->text), std::stoi(n.Child("maxproposed")->text)};
    }
    // Joined into one string so that the parameter, its picture and its label are checked
    // together.
    if (n.name == "imageitem") images.push_back(n.Attr("name") + ":" + n.Attr("image") + ":" + n.Attr("text"));
    if (n.name == "tabpage") pages.push_back(std::to_string(n.kids.size()));
  });
  EXPECT_EQ(sliders, (std::vector<std::string>{"slider5valPA", "slider3valPA", "slider2valPA", "slider1valPA",
                                               "slider3valS", "slider2valS", "slider1valS", "slider1valWD",
                                               "slider2valWL", "slider1valWL"}));
  EXPECT_EQ(proposed, (std::map<std::string, std::pair<int, int>>{{"slider3valPA", {10, 110}},
                                                                   {"slider2valPA", {5, 60}},
                                                                   {"slider1valPA", {15, 85}},
                                                                   {"slider2valS", {20, 80}},
                                                                   {"slider1valS", {20, 80}},
                                                                   {"slider1valWD", {30, 70}},
                                                                   {"slider2valWL", {20, 80}},
                                                                   {"slider1valWL", {20, 80}}}));
  // 7 + 6 + 4 pictures for the three popups. The first and last of a group then fix where the
  // groups meet, index 7 being the first after Pop Art.
  ASSERT_EQ(images.size(), 17u);
  EXPECT_EQ(images[0], "popupPA:popupa1:1");
  EXPECT_EQ(images[6], "popupPA:popupa7:7");
  EXPECT_EQ(images[7], "popupWD:popupaWD1:1");
  EXPECT_EQ(images[16], "popupWL:popupaWL4:4");
  // The number of direct children on each tab: four sliders and a popup, three sliders, one slider
  // and a popup, two sliders and a popup.
  EXPECT_EQ(pages, (std::vector<std::string>{"5", "3", "2", "3"}));
  const std::string text = call.text;
  // These two are searched for in the raw text, so attribute order and spacing count here, unlike
  // in the parsed checks above.
  EXPECT_NE(text.find("<textitem name=\"popupLabelPA\" text=\"@tavLU.PopArt.slider4\"/>"), std::string::npos);
  EXPECT_NE(text.find("<combobox title=\"Select Style\" alignment=\"center\">"
                      "<textitem name=\"stylepopup\" text=\"@tavLU.DetailStylizer.option1\"/>"),
            std::string::npos);
  EXPECT_EQ(0, entry->releaseInstance(entry));
}

}  // namespace
