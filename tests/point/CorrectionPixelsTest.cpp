// Known pixels of each point filter, exactly: one table of pixels per filter, run through
// the class (defaults, then the case's parameters, PreFilter, each loop member), at 8 bits and at
// 16 bits. An 8-bit row also runs as the 16-bit sample s << 8, whose working value is the same,
// and must then give the 8-bit result in its high byte.
#include "PointFilterHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "FoliagePixels.h"
#include "PolarizationPixels.h"
#include "RemoveColorCastPixels.h"
#include "SkylightFilterPixels.h"
#include "SolarizationPixels.h"
#include "StepLanes.h"
#include "WhiteNeutralizerPixels.h"

namespace {

using namespace pointtest;

// One row of a table. At 16 bits the expected values are multiples of 32, because the working
// value has 11 bits: a 16-bit sample loses its low five bits on the way in and comes back shifted
// up by five, as 1000 -> 31 -> 992.
struct PixelCase {
  const char* name;  // letters and digits: the test's name
  const char* filter;
  std::vector<std::pair<const char*, Value>> params;  // set after the defaults
  int bytes;                                          // 1 or 2
  // Red, green and blue samples at the row's own depth: 0..255 when bytes is 1, 0..65535 when it
  // is 2.
  uint32_t in[3];
  uint32_t out[3];
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PixelCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.filter << " " << c.name; }

// Looks the id up by its text, not by pointer, so the spelling must match an entry of Kinds()
// exactly. An id that is not there gives null.
ipmFilterFactory FactoryOf(const char* id) {
  for (const FilterKind& k : Kinds())
    if (std::string(k.id) == id) return k.factory;
  return nullptr;
}

// Runs one pixel through every loop member and through Filter; the three results per member.
std::vector<std::vector<uint32_t>> RunPixel(Made& m, int bytes, const uint32_t in[3]) {
  // Four results in a fixed order: portable, SSE, SSE2, then Filter. The caller holds each of them
  // to the same expected pixel, so a member that strays from the others fails by itself.
  std::vector<std::vector<uint32_t>> results;
  // The last 0 is this loop's own marker for going through Filter instead of a named member. The
  // casts give the braced list a single element type, which the range-for needs to deduce it.
  for (int32_t level : {int32_t(kTavLevelPortable), int32_t(kTavLevelSSE), int32_t(kTavLevelSSE2), 0}) {
    // Both images are made afresh on each pass, so a member that writes nothing cannot pass on the
    // pixel left by the one before it.
    TestImage src(1, 1, bytes), dst(1, 1, bytes);
    src.SetPixel(0, 0, in[0], in[1], in[2]);
    const int status = level == 0 ? m.Filter(src.get(), dst.get(), {0, 0, 1, 1})
                                  : m.Member(level, src.get(), dst.get(), {0, 0, 1, 1});
    // This has to be EXPECT: the ASSERT macros return without a value and so do not compile in a
    // function that returns a vector. After a bad status the pixel is still collected and
    // compared.
    EXPECT_EQ(0, status);
    results.push_back(dst.Pixels({0, 0, 1, 1}));
  }
  return results;
}

// One fixture serves six tables; each INSTANTIATE line below adds its filter's rows under its own
// prefix.
class CorrectionPixels : public testing::TestWithParam<PixelCase> {};

TEST_P(CorrectionPixels, GivesTheKnownResult) {
  const PixelCase& c = GetParam();
  // The order matters: the filter is made with its defaults, the row's parameters go over them,
  // and only then does PreFilter read them. A parameter put in later would not be seen by the runs
  // below.
  Made m(FactoryOf(c.filter));
  for (const auto& [name, value] : c.params) Put(m.host, name, value);
  // One PreFilter serves both the 8-bit and the 16-bit runs, so what it prepares must not depend
  // on the depth. ASSERT stops here because the loops would otherwise run on unprepared state.
  ASSERT_EQ(0, m.PreFilter());
  // Copied into a vector so that EXPECT_EQ compares and prints the elements; two plain arrays
  // would be compared by address.
  const std::vector<uint32_t> want(c.out, c.out + 3);
  for (const auto& got : RunPixel(m, c.bytes, c.in)) EXPECT_EQ(want, got);
  if (c.bytes == 1) {
    // Both depths meet at the same 11-bit working value: 200 at 8 bits becomes 200 << 3 = 1600,
    // and 200 << 8 = 51200 at 16 bits becomes 51200 >> 5 = 1600.
    const uint32_t wide[3] = {c.in[0] << 8, c.in[1] << 8, c.in[2] << 8};
    for (const auto& got : RunPixel(m, 2, wide)) {
      // The 16-bit result carries three more bits than the 8-bit one, and the shift drops them.
      // White Neutralizer's grey gives 36576 at 16 bits, and 36576 >> 8 = 142 is the 8-bit answer.
      EXPECT_EQ(want, (std::vector<uint32_t>{got[0] >> 8, got[1] >> 8, got[2] >> 8})) << "16-bit run";
    }
  }
}

// Short names for the rows below. Each string is a lookup key for FactoryOf, so it must match the
// filter's registered id to the letter.
const char* const kF = "lup3::Foliage";
const char* const kWN = "lup3::WhiteNeutralizer";
const char* const kSol = "lup3::Solarization";
const char* const kSky = "lup3::SkylightFilter";
const char* const kRCC = "lup3::RemoveColorCast";
const char* const kPol = "lup3::Polarization";

// Rows whose pixel must come back as it was cover an enhance of 0, green equal to blue, and a
// popup outside 0..2. With popup -1 at 16 bits only the low five bits go, 2000 -> 1984. Method 1
// leaves blue alone in each of its rows. BlueDominant16 is BlueDominant0 shifted up by eight:
// 29440 >> 8 = 115.
const PixelCase kFoliage[] = {
    {"Method0", kF, {{"slider1val", 50}, {"popup", 0}}, 1, {100, 200, 50}, {118, 209, 12}},
    {"Method1", kF, {{"slider1val", 50}, {"popup", 1}}, 1, {100, 200, 50}, {125, 218, 50}},
    {"Method2", kF, {{"slider1val", 50}, {"popup", 2}}, 1, {100, 200, 50}, {109, 218, 40}},
    {"Full1", kF, {{"slider1val", 100}, {"popup", 1}}, 1, {40, 160, 40}, {90, 197, 40}},
    {"BlueDominant0", kF, {{"slider1val", 100}, {"popup", 0}}, 1, {0, 150, 200}, {0, 115, 255}},
    {"BlueDominant1", kF, {{"slider1val", 100}, {"popup", 1}}, 1, {0, 150, 200}, {0, 79, 200}},
    {"BlueDominant2", kF, {{"slider1val", 100}, {"popup", 2}}, 1, {0, 150, 200}, {0, 79, 235}},
    {"BlueDominant16", kF, {{"slider1val", 100}, {"popup", 0}}, 2, {0, 38400, 51200}, {0, 29440, 65504}},
    {"EnhanceZero", kF, {{"slider1val", 0}, {"popup", 0}}, 1, {100, 200, 50}, {100, 200, 50}},
    {"GreenEqualsBlue", kF, {{"slider1val", 100}, {"popup", 0}}, 1, {30, 200, 200}, {30, 200, 200}},
    {"GreenNearMean", kF, {{"slider1val", 50}, {"popup", 2}}, 1, {240, 100, 50}, {240, 100, 50}},
    {"MethodOutOfRange", kF, {{"slider1val", 100}, {"popup", 3}}, 1, {0, 150, 200}, {0, 150, 200}},
    {"MethodNegative16", kF, {{"slider1val", 100}, {"popup", -1}}, 2, {1000, 40000, 2000}, {992, 40000, 1984}},
};

// The Neutralize rows set slider2val to 0 so that only the neutralizing part acts. The cast colour
// 100,110,140 moves by +15, +6 and -22 to near grey, and 30,40,70, which has the same channel
// differences, moves by the same three steps. A pixel that is already grey stays put.
const PixelCase kWhiteNeutralizer[] = {
    {"DefaultsGrey", kWN, {}, 1, {128, 128, 128}, {128, 129, 142}},
    {"DefaultsCast", kWN, {}, 1, {255, 235, 160}, {244, 231, 186}},
    {"DefaultsBlack", kWN, {}, 1, {0, 0, 0}, {2, 3, 3}},
    {"DefaultsWhite", kWN, {}, 1, {255, 255, 255}, {252, 252, 255}},
    {"DefaultsGrey16", kWN, {}, 2, {32768, 32768, 32768}, {32768, 33056, 36576}},
    {"AdjustFull", kWN, {{"slider2val", 100}}, 1, {128, 128, 128}, {141, 149, 202}},
    {"NeutralizeCast",
     kWN,
     {{"slider1val", 100}, {"slider2val", 0}, {"advancedColor1", Rgb8{100, 110, 140}}},
     1,
     {100, 110, 140},
     {115, 116, 118}},
    {"NeutralizeNearCast",
     kWN,
     {{"slider1val", 100}, {"slider2val", 0}, {"advancedColor1", Rgb8{100, 110, 140}}},
     1,
     {30, 40, 70},
     {45, 46, 48}},
    {"NeutralizeGrey",
     kWN,
     {{"slider1val", 100}, {"slider2val", 0}, {"advancedColor1", Rgb8{100, 110, 140}}},
     1,
     {200, 200, 200},
     {200, 200, 200}},
    {"Protected", kWN, {{"slider1adv", 50}, {"slider2adv", 50}}, 1, {128, 128, 128}, {127, 128, 142}},
};

// Popup 4 gives the complement of the default to within one level: 200,100,50 becomes 255,236,200
// by default and 0,19,55 with it. The Early and Late rows hold slider1val at its ends, where the
// bright part of the curve moves: 15 gives 249 at 0, while white gives 249 at 100. The top 16-bit
// result is 2047 << 5 = 65504, not 65535.
const PixelCase kSolarization[] = {
    {"DefaultsBlack", kSol, {}, 1, {0, 0, 0}, {0, 0, 0}},
    {"DefaultsGrey", kSol, {}, 1, {128, 128, 128}, {244, 244, 244}},
    {"DefaultsWhite", kSol, {}, 1, {255, 255, 255}, {0, 0, 0}},
    {"DefaultsColour", kSol, {}, 1, {200, 100, 50}, {255, 236, 200}},
    {"Inverted4Black", kSol, {{"popup", 4}}, 1, {0, 0, 0}, {255, 255, 255}},
    {"Inverted4Grey", kSol, {{"popup", 4}}, 1, {128, 128, 128}, {12, 12, 12}},
    {"Inverted4White", kSol, {{"popup", 4}}, 1, {255, 255, 255}, {255, 255, 255}},
    {"Inverted4Colour", kSol, {{"popup", 4}}, 1, {200, 100, 50}, {0, 19, 55}},
    {"RedBase2", kSol, {{"popup", 2}}, 1, {200, 100, 50}, {38, 149, 225}},
    {"GreenBase3", kSol, {{"popup", 3}}, 1, {200, 100, 50}, {26, 128, 199}},
    {"BlackAndWhite8Grey", kSol, {{"popup", 8}}, 1, {128, 128, 128}, {246, 246, 246}},
    {"BlackAndWhite8Colour", kSol, {{"popup", 8}}, 1, {200, 100, 50}, {253, 253, 253}},
    {"EarlyGrey0", kSol, {{"slider1val", 0}}, 1, {0, 0, 0}, {0, 0, 0}},
    {"EarlyGrey5", kSol, {{"slider1val", 0}}, 1, {5, 5, 5}, {0, 0, 0}},
    {"EarlyGrey15", kSol, {{"slider1val", 0}}, 1, {15, 15, 15}, {249, 249, 249}},
    {"EarlyGrey128", kSol, {{"slider1val", 0}}, 1, {128, 128, 128}, {0, 0, 0}},
    {"EarlyGrey200", kSol, {{"slider1val", 0}}, 1, {200, 200, 200}, {0, 0, 0}},
    {"LateGrey64", kSol, {{"slider1val", 100}}, 1, {64, 64, 64}, {0, 0, 0}},
    {"LateGrey128", kSol, {{"slider1val", 100}}, 1, {128, 128, 128}, {0, 0, 0}},
    {"LateGrey200", kSol, {{"slider1val", 100}}, 1, {200, 200, 200}, {50, 50, 50}},
    {"LateWhite", kSol, {{"slider1val", 100}}, 1, {255, 255, 255}, {249, 249, 249}},
    {"InvertedZero16", kSol, {{"popup", 4}}, 2, {0, 0, 0}, {65504, 65504, 65504}},
};

// White is tested at both depths because the two are different inputs: 255 works as 2040, but
// 65535 works as 2047. That is why blue ends at 251 from 8 bits and at 64512, high byte 252, from
// 16 bits. At strength 0 the 16-bit row loses only its low five bits, 2047 -> 2016.
const PixelCase kSkylight[] = {
    {"White", kSky, {}, 1, {255, 255, 255}, {255, 255, 251}},
    {"WhiteFull", kSky, {{"slider1val", 100}}, 1, {255, 255, 255}, {255, 255, 239}},
    {"White16", kSky, {}, 2, {65535, 65535, 65535}, {65504, 65504, 64512}},
    {"WhiteFull16", kSky, {{"slider1val", 100}}, 2, {65535, 65535, 65535}, {65504, 65504, 61536}},
    {"Grey", kSky, {}, 1, {128, 128, 128}, {139, 130, 124}},
    {"GreyFull", kSky, {{"slider1val", 100}}, 1, {128, 128, 128}, {175, 138, 114}},
    {"StrengthZero", kSky, {{"slider1val", 0}}, 1, {12, 200, 77}, {12, 200, 77}},
    {"StrengthZero16", kSky, {{"slider1val", 0}}, 2, {1000, 40000, 2047}, {992, 40000, 2016}},
};

// At mid-grey, working value 1024, each channel moves by its whole amount from
// RemoveColorCastAmounts. The defaults' 148, 52 and 6 give 1172, 1076 and 1030, hence the shifts
// by 5 in DefaultsMid16, and 1172 >> 3 = 146 in the 8-bit row. Grey 64 moves less, and 0 and 255
// stay where they are.
const PixelCase kRemoveColorCast[] = {
    {"Defaults0", kRCC, {}, 1, {0, 0, 0}, {0, 0, 0}},
    {"Defaults64", kRCC, {}, 1, {64, 64, 64}, {77, 68, 64}},
    {"Defaults128", kRCC, {}, 1, {128, 128, 128}, {146, 134, 128}},
    {"Defaults192", kRCC, {}, 1, {192, 192, 192}, {205, 196, 192}},
    {"Defaults255", kRCC, {}, 1, {255, 255, 255}, {255, 255, 255}},
    {"DefaultsMid16", kRCC, {}, 2, {32768, 32768, 32768}, {1172 << 5, 1076 << 5, 1030 << 5}},
    {"PanelHue", kRCC, {{"slider1val", 290}}, 1, {128, 128, 128}, {146, 134, 128}},
    {"StrengthZero", kRCC, {{"slider2val", 0}}, 1, {13, 141, 250}, {13, 141, 250}},
    {"StrengthZero16", kRCC, {{"slider2val", 0}}, 2, {1000, 40000, 65535}, {992, 40000, 65504}},
    {"RedAnchor", kRCC, {{"slider1val", 36}}, 1, {128, 128, 128}, {126, 136, 146}},
    {"GreenAnchor", kRCC, {{"slider1val", 180}}, 1, {128, 128, 128}, {146, 126, 146}},
    {"Full128", kRCC, {{"slider2val", 100}}, 1, {128, 128, 128}, {184, 148, 130}},
    {"Full64", kRCC, {{"slider2val", 100}}, 1, {64, 64, 64}, {106, 79, 65}},
};

// Rotations of 0 and 180 give the same pixel, and so does full protection on both sliders.
// Strength 0 is not an identity: each channel of the sky pixel comes out one level lower, 60 ->
// 59. Grey, black and white must not change, even with the strength at 200 for the grey.
const PixelCase kPolarization[] = {
    {"DefaultsSky", kPol, {}, 1, {60, 120, 220}, {33, 89, 182}},
    {"DefaultsWarm", kPol, {}, 1, {220, 120, 60}, {255, 140, 62}},
    {"Rotate0", kPol, {{"slider2val", 0}}, 1, {60, 120, 220}, {48, 117, 233}},
    {"Rotate180", kPol, {{"slider2val", 180}}, 1, {60, 120, 220}, {48, 117, 233}},
    {"FullyProtected", kPol, {{"slider1adv", 100}, {"slider2adv", 100}}, 1, {60, 120, 220}, {48, 117, 233}},
    {"StrengthZero", kPol, {{"slider1val", 0}}, 1, {60, 120, 220}, {59, 119, 219}},
    {"StrengthFull", kPol, {{"slider1val", 200}}, 1, {60, 120, 220}, {6, 58, 144}},
    {"Grey", kPol, {{"slider1val", 200}, {"slider2val", 30}}, 1, {77, 77, 77}, {77, 77, 77}},
    {"Black", kPol, {}, 1, {0, 0, 0}, {0, 0, 0}},
    {"White", kPol, {}, 1, {255, 255, 255}, {255, 255, 255}},
};

// GoogleTest accepts only letters, digits and underscores here and wants the names unique within
// one table. The same name may recur in another table, as StrengthZero does, since the
// instantiation's prefix keeps them apart.
std::string CaseName(const testing::TestParamInfo<PixelCase>& info) { return info.param.name; }

// The prefix leads the full test name, as in Foliage/CorrectionPixels.GivesTheKnownResult/Method0,
// so one filter's rows can be picked out with a test filter.
INSTANTIATE_TEST_SUITE_P(Foliage, CorrectionPixels, testing::ValuesIn(kFoliage), CaseName);
INSTANTIATE_TEST_SUITE_P(WhiteNeutralizer, CorrectionPixels, testing::ValuesIn(kWhiteNeutralizer), CaseName);
INSTANTIATE_TEST_SUITE_P(Solarization, CorrectionPixels, testing::ValuesIn(kSolarization), CaseName);
INSTANTIATE_TEST_SUITE_P(SkylightFilter, CorrectionPixels, testing::ValuesIn(kSkylight), CaseName);
INSTANTIATE_TEST_SUITE_P(RemoveColorCast, CorrectionPixels, testing::ValuesIn(kRemoveColorCast), CaseName);
INSTANTIATE_TEST_SUITE_P(Polarization, CorrectionPixels, testing::ValuesIn(kPolarization), CaseName);

// The curves and gains behind the known pixels.
TEST(CorrectionDerivations, WhiteNeutralizerGainsAndAmounts) {
  // The gains run against the cast: 255 gets 37, 235 gets 40 and 160 gets 58, so cast times gain
  // stays near 9400 in each channel. The weakest channel also gets the largest amount, which grows
  // from 26 at strength 30 to 113 at strength 100.
  const int32_t cast[3] = {255, 235, 160};
  const tav::point::CastAmounts d = tav::point::WhiteNeutralizerAmounts(cast, 30);
  EXPECT_EQ((std::vector<int32_t>{37, 40, 58}), std::vector<int32_t>(d.gain, d.gain + 3));
  EXPECT_EQ((std::vector<int32_t>{0, 3, 26}), std::vector<int32_t>(d.amount, d.amount + 3));
  const tav::point::CastAmounts full = tav::point::WhiteNeutralizerAmounts(cast, 100);
  EXPECT_EQ((std::vector<int32_t>{25, 37, 113}), std::vector<int32_t>(full.amount, full.amount + 3));
}

TEST(CorrectionDerivations, ProtectionCurve) {
  ToneCurve p;
  tav::point::BuildProtectionCurve(p, 50, 50, 5, 5, 4);
  // Protection of 50 on both sides lowers the middle by three working levels. This agrees with the
  // Protected row above: 1021 >> 3 = 127, where the defaults give 128.
  EXPECT_EQ(1021, p[1024]);
  // The same object is built again, so the build must overwrite the earlier curve. The curve can
  // be read outside 0..2047, where it holds the end values: -5 reads 0 and 3000 reads 2047.
  tav::point::BuildProtectionCurve(p, 0, 0, 5, 5, 4);  // no protection: the identity within 0..2047
  EXPECT_EQ(0, p[-5]);
  EXPECT_EQ(1024, p[1024]);
  EXPECT_EQ(2047, p[2047]);
  EXPECT_EQ(2047, p[3000]);
}

TEST(CorrectionDerivations, RemoveColorCastPositionsAndAmounts) {
  struct Case {
    int hue, strength;
    // q is each channel's position, 0..100 in these cases, and a is the amount drawn from it and
    // the strength.
    int32_t q[3], a[3];
  };
  // The amount follows the position: at strength 33, q = 100 gives 148, q = 50 gives 66 and q = 0
  // gives -16. Hues 36, 180 and 324 put red, green and blue at 0 in turn. Hues 0 and 360 are not
  // the same: red and blue swap places. Neighbouring hues 290 and 291 fall on the same whole
  // positions.
  const Case cases[] = {
      {291, 33, {100, 42, 14}, {148, 52, 6}},  {290, 33, {100, 42, 14}, {148, 52, 6}},
      {36, 33, {0, 50, 100}, {-16, 66, 148}}, {180, 33, {100, 0, 100}, {148, -16, 148}},
      {324, 33, {100, 50, 0}, {148, 66, -16}}, {0, 33, {11, 55, 100}, {1, 74, 148}},
      {360, 33, {100, 55, 11}, {148, 74, 1}},  {80, 33, {17, 41, 99}, {11, 51, 146}},
      {281, 33, {99, 41, 17}, {146, 51, 11}},  {291, 100, {100, 42, 14}, {450, 160, 20}},
      {291, 0, {100, 42, 14}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hue " << c.hue << " strength " << c.strength);
    const tav::point::HueAmounts r = tav::point::RemoveColorCastAmounts(c.hue, c.strength);
    EXPECT_EQ(std::vector<int32_t>(c.q, c.q + 3), std::vector<int32_t>(r.q, r.q + 3));
    EXPECT_EQ(std::vector<int32_t>(c.a, c.a + 3), std::vector<int32_t>(r.amount, r.amount + 3));
  }
}

#if defined(__SSE2__)
// The truncated products that stand for Foliage's quotients in its four-lane step: exact for
// every dividend of magnitude up to 2^23, which holds all the step can form.
TEST(FoliagePixels, ReciprocalProductsTruncateLikeTheQuotients) {
  const std::pair<float, int32_t> divisors[] = {
      {tav::point::kThirdAbove, 3}, {tav::point::kHundredthAbove, 100}, {tav::point::k120thAbove, 120}};
  for (const auto& [c, d] : divisors) {
    int64_t wrong = 0;
    // Floats hold whole numbers exactly up to 2^24, so float(a) loses nothing here. The product
    // must reach the whole number at exact multiples and stay under it just before: with 100, a
    // dividend of 300 must not give 2.9999, which truncates to 2, and 299 must not reach 3. Misses
    // are counted because an EXPECT for each of 16 million dividends would be far too slow.
    for (int32_t a = -(1 << 23); a <= (1 << 23); ++a) wrong += int32_t(float(a) * c) != a / d;
    EXPECT_EQ(0, wrong) << "divisor " << d;
  }
}

// Foliage's four-lane step against its scalar step: every 8-bit pixel at the strongest setting,
// a lattice of pixels at other settings and random 16-bit pixels, for each method.
TEST(FoliagePixels, FourLaneStepMatchesTheScalarStep) {
  // As used here, the first value is the step of the pixel lattice, where 1 visits every 8-bit
  // pixel and 0 none; the second is the number of random pixels and the third their seed.
  const LaneInputs strongest{1, 200000, 17, {}};
  // The method is a template argument, so each one is separate code and needs its own call.
  EXPECT_EQ(0, LaneMismatches(tav::point::FoliageMethodPixel<0>{100}, strongest));
  EXPECT_EQ(0, LaneMismatches(tav::point::FoliageMethodPixel<1>{100}, strongest));
  EXPECT_EQ(0, LaneMismatches(tav::point::FoliageMethodPixel<2>{100}, strongest));
  for (const int32_t s : {0, 29, 30, 31, 57}) {
    SCOPED_TRACE(testing::Message() << "enhance " << s);
    const LaneInputs lattice{3, 0, 1, {}};
    EXPECT_EQ(0, LaneMismatches(tav::point::FoliageMethodPixel<0>{s}, lattice));
    EXPECT_EQ(0, LaneMismatches(tav::point::FoliageMethodPixel<1>{s}, lattice));
    EXPECT_EQ(0, LaneMismatches(tav::point::FoliageMethodPixel<2>{s}, lattice));
  }
}
#endif

#if defined(__SSE2__)
// The four-lane quotient by a reciprocal multiply against the integer division, for every dividend
// of magnitude below 2^22 and every constant divisor the four-lane steps use (and a few more).
TEST(PixelLanes, QuotientByAReciprocalIsTheIntegerQuotientBelow2To22) {
  using namespace tav::point::lanes;
  constexpr int32_t kLimit = (1 << 22) - 1;
  for (const int32_t d : {1, 3, 5, 6, 7, 10, 13, 20, 22, 24, 25, 30, 33, 40, 45, 50, 60, 70, 80, 90, 100, 120, 135, 140,
                          155, 200, 224, 255, 1100, 2047}) {
    const Divisor divisor(d);
    int64_t wrong = 0;
    // _mm_store_si128 faults on an address that is not a multiple of 16, hence the alignment.
    alignas(16) int32_t q[4];
    // The bound keeps the fourth lane, a + 3, inside the limit.
    for (int32_t a = -kLimit; a <= kLimit - 3; a += 4) {
      _mm_store_si128(reinterpret_cast<__m128i*>(q), QuotientBy(_mm_setr_epi32(a, a + 1, a + 2, a + 3), divisor));
      // C++ division truncates toward zero, so the lanes must as well: -7 / 5 is -1, where
      // rounding down would give -2.
      for (int l = 0; l < 4; ++l) wrong += q[l] != (a + l) / d;
    }
    // Both ends of the range and zero share one register, so dividends of either sign must come
    // out right side by side.
    _mm_store_si128(reinterpret_cast<__m128i*>(q), QuotientBy(_mm_setr_epi32(kLimit, -kLimit, kLimit - 1, 0), divisor));
    wrong += q[0] != kLimit / d || q[1] != -kLimit / d || q[2] != (kLimit - 1) / d || q[3] != 0;
    EXPECT_EQ(0, wrong) << "divisor " << d;
  }
}

// The exact 16-bit product and the double-precision quotient against plain integer arithmetic:
// the ends of their ranges and random values across them.
TEST(PixelLanes, SixteenBitProductsAndWideQuotientsAreExact) {
  using namespace tav::point::lanes;
  std::mt19937 rng(53);
  alignas(16) int32_t out[4];
  int64_t wrong = 0;
  // Adds to the shared count, which is set back to 0 between the products and the quotients.
  const auto check = [&](__m128i got, const int32_t want[4]) {
    _mm_store_si128(reinterpret_cast<__m128i*>(out), got);
    for (int l = 0; l < 4; ++l) wrong += out[l] != want[l];
  };
  // The largest product, -32768 * -32768 = 2^30, still fits in 32 bits, so the plain
  // multiplication used as the reference cannot overflow.
  const int32_t ends16[] = {-32768, -32767, -1, 0, 1, 32767};
  for (const int32_t a : ends16)
    for (const int32_t b : ends16) {
      const int32_t want[4] = {a * b, a * b, a * b, a * b};
      check(Mul16(_mm_set1_epi32(a), _mm_set1_epi32(b)), want);
    }
  for (int i = 0; i < 1000000; ++i) {
    int32_t a[4], b[4], want[4];
    for (int l = 0; l < 4; ++l) {
      a[l] = int32_t(rng() % 65536) - 32768;
      b[l] = int32_t(rng() % 65536) - 32768;
      want[l] = a[l] * b[l];
    }
    check(Mul16(_mm_setr_epi32(a[0], a[1], a[2], a[3]), _mm_setr_epi32(b[0], b[1], b[2], b[3])), want);
  }
  EXPECT_EQ(0, wrong) << "products";
  wrong = 0;
  // INT32_MIN is left out because dividing it by -1 overflows. 16777217 is 2^24 + 1, the first
  // whole number a float cannot hold, so a quotient taken in single precision would show up here.
  const int32_t endsA[] = {INT32_MAX, INT32_MAX - 1, INT32_MIN + 1, -1, 0, 1, 16777217, -16777217};
  const int32_t endsD[] = {1, -1, 2, 3, 7, 100, 46341, INT32_MAX, INT32_MIN + 1};
  for (const int32_t a : endsA)
    for (const int32_t d : endsD) {
      const int32_t want[4] = {a / d, a / d, a / d, a / d};
      check(QuotientWide(_mm_set1_epi32(a), _mm_set1_epi32(d)), want);
    }
  for (int i = 0; i < 1000000; ++i) {
    int32_t a[4], d[4], want[4];
    for (int l = 0; l < 4; ++l) {
      a[l] = int32_t(rng());
      if (a[l] == INT32_MIN) a[l] = 0;
      // The random shift spreads the divisors over all magnitudes; without it nearly all would be
      // huge and the quotients tiny. The >> 1 keeps the value within INT32_MAX, so it can be
      // negated, and a divisor shifted down to 0 is replaced by 3.
      const int32_t shift = int32_t(rng() % 31);
      d[l] = int32_t((rng() >> 1) >> shift) * (rng() % 2 ? 1 : -1);
      if (d[l] == 0) d[l] = 3;
      want[l] = a[l] / d[l];
    }
    check(QuotientWide(_mm_setr_epi32(a[0], a[1], a[2], a[3]), _mm_setr_epi32(d[0], d[1], d[2], d[3])), want);
  }
  EXPECT_EQ(0, wrong) << "quotients";
}

// Polarization's four-lane step against its scalar step: random pixels (extremes and dark and
// light ends favoured) under random settings across the sliders' ranges, and every 8-bit pixel
// at the strongest setting.
TEST(PolarizationPixels, FourLaneStepMatchesTheScalarStep) {
  std::mt19937 rng(29);
  std::vector<int32_t> curve(4001);
  for (int32_t& v : curve) v = int32_t(rng() % 2048);  // any values: a misplaced index shows
  // The pointer sits 1000 entries in, so the step may read the curve from -1000 to 3000.
  const int32_t* output = curve.data() + 1000;
  int64_t wrong = 0;
  for (uint32_t i = 0; i < 300000; ++i) {
    tav::point::PolarizationPixel pixel{output, int32_t(rng() % 201), int32_t(rng() % 181), int32_t(rng() % 101),
                                        int32_t(rng() % 101)};
    // Random draws seldom land on the ends, so every fifth setting is forced to strength 0 or 200
    // and every seventh to a rotation of 0, 90 or 180.
    if (i % 5 == 0) pixel.strength = i % 2 ? 200 : 0;
    if (i % 7 == 0) pixel.rotation = i % 3 == 0 ? 0 : i % 3 == 1 ? 180 : 90;
    // Just four random pixels, one register's worth, for each setting: the run spends its time on
    // many settings instead of many pixels.
    wrong += LaneMismatches(pixel, LaneInputs{0, 4, i, {}});
  }
  EXPECT_EQ(0, wrong);
  EXPECT_EQ(0, LaneMismatches(tav::point::PolarizationPixel{output, 200, 0, 0, 0}, LaneInputs{}));
}

// White Neutralizer's four-lane step against its scalar step, with random curves of 0..2047,
// casts and strengths: every 8-bit pixel once, a lattice and random 16-bit pixels for the rest.
TEST(WhiteNeutralizerPixels, FourLaneStepMatchesTheScalarStep) {
  std::mt19937 rng(41);
  for (int i = 0; i < 40; ++i) {
    const RandomCurve p(rng), cr(rng), cg(rng), cb(rng);
    const int32_t cast[3] = {int32_t(rng() % 256), int32_t(rng() % 256), int32_t(rng() % 256)};
    // The first three rounds take 0, 50 and 100, so both ends are sure to be met; the rest are
    // random.
    const int32_t neutralize = i < 3 ? 50 * i : int32_t(rng() % 101);
    SCOPED_TRACE(testing::Message() << "cast " << cast[0] << "," << cast[1] << "," << cast[2] << " neutralize "
                                    << neutralize);
    const tav::point::WhiteNeutralizerPixel pixel(p.zero(), cr.zero(), cg.zero(), cb.zero(), cast[0], cast[1], cast[2],
                                                  neutralize);
    EXPECT_EQ(0, LaneMismatches(pixel, LaneInputs{i == 0 ? 1 : 5, 20000, uint32_t(i), {}}));
  }
}

// Solarization's four-lane step against its scalar step for every method index (headings and
// stray values included) and saturations across the range, with random curves of 0..2047; every
// 8-bit pixel for the three colour shapes at full saturation.
TEST(SolarizationPixels, FourLaneStepMatchesTheScalarStep) {
  std::mt19937 rng(47);
  for (int32_t method = -1; method <= 14; ++method) {
    for (const int32_t saturation : {0, 1, 37, 99, 100}) {
      SCOPED_TRACE(testing::Message() << "method " << method << " saturation " << saturation);
      const RandomCurve S(rng), T(rng);
      const tav::point::SolarizationPixel pixel{S.zero(), T.zero(), saturation, method};
      // The dense lattice is kept for methods 1 to 3 at full saturation, and the other
      // combinations take every seventh step to save time. Method plus 100 times saturation gives
      // each combination its own seed; the one negative sum merely wraps to a large unsigned
      // value.
      EXPECT_EQ(0, LaneMismatches(pixel, LaneInputs{saturation == 100 && method >= 1 && method <= 3 ? 1 : 7, 10000,
                                                      uint32_t(method + 100 * saturation), {}}));
    }
  }
}

// Remove Color Cast's four-lane step against its scalar step, with random curves of 0..2047.
TEST(RemoveColorCastPixels, FourLaneStepMatchesTheScalarStep) {
  std::mt19937 rng(89);
  const RandomCurve red(rng), green(rng), blue(rng);
  EXPECT_EQ(0, LaneMismatches(tav::point::RemoveColorCastPixel{red.zero(), green.zero(), blue.zero()},
                              LaneInputs{1, 20000, 89, {}}));
}

// Its eight-lane step likewise, and with curves reaching far beyond 16 bits both ways, where the
// lanes must saturate rather than wrap.
TEST(RemoveColorCastPixels, EightLaneStepMatchesTheScalarStepSaturated) {
  std::mt19937 rng(97);
  const RandomCurve red(rng), green(rng), blue(rng);
  EXPECT_EQ(0, EightLaneMismatches(tav::point::RemoveColorCastPixel{red.zero(), green.zero(), blue.zero()},
                                   LaneInputs{1, 20000, 97, {}}));
  RandomCurve far(rng);
  // Values on both sides of the 16-bit limits and at the 32-bit ends. Wrapped to 16 bits, 40000
  // would read as -25536 and turn bright into dark. The lowest int is written as a subtraction
  // because 2147483648 does not fit in an int.
  const int32_t ends[] = {-2147483647 - 1, -40000, -32769, -32768, -32767, 32766, 32767, 32768, 40000, 2147483647};
  // Entry v of the curve lies at v + 2048 in values, so this fills 0..2047 by cycling through the
  // ten ends.
  for (int32_t v = 0; v < 2048; ++v) far.values[size_t(v + 2048)] = ends[v % 10];
  // Green keeps an ordinary curve between the two extreme ones, so a lane that mixes up channels
  // shows as well.
  EXPECT_EQ(0, EightLaneMismatches(tav::point::RemoveColorCastPixel{far.zero(), green.zero(), far.zero()},
                                   LaneInputs{1, 20000, 98, {}}));
}

// Skylight Filter's four-lane step against its scalar step over every strength, with random
// curves of 0..2047.
TEST(SkylightFilterPixels, FourLaneStepMatchesTheScalarStep) {
  std::mt19937 rng(43);
  for (int32_t strength = 0; strength <= 100; ++strength) {
    SCOPED_TRACE(testing::Message() << "strength " << strength);
    const RandomCurve split(rng), warmth(rng);
    const tav::point::SkylightPixel pixel(split.zero(), warmth.zero(), strength);
    // Only the full strength visits every 8-bit pixel; the other hundred take a lattice step of 9,
    // which keeps the sweep short.
    EXPECT_EQ(0, LaneMismatches(pixel, LaneInputs{strength == 100 ? 1 : 9, 20000, uint32_t(strength), {}}));
  }
}
#endif

}  // namespace
