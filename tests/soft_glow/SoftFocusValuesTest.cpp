// Exact values of Glamour, Fog, Dynamic Skin Softener, Duplex and Classical Soft Focus at 8 and 16
// bits, over a blur that copies a given picture (the input itself unless a case gives its own).
// Expected values are derived by hand or by a separate plain computation from the formulas, never
// by the code: each case holds the 8-bit output and the working values (0..2047 before the
// output conversion), which the 16-bit run must give shifted left by 5.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "ClassicalSoftFocus.h"
#include "Duplex.h"
#include "DynamicSkinSoftener.h"
#include "Fog.h"
#include "Glamour.h"
#include "PointTestImages.h"
#include "SoftGlowHarness.h"

namespace {

using glowtest::Made;
using glowtest::Params;
using pointtest::TestImage;
using Rgb3 = std::array<int32_t, 3>;
using Row = std::vector<Rgb3>;

// One row image of the pixels, 8 bits (v) or 16 bits (v << 8: the same working values).
std::unique_ptr<TestImage> RowImage(const Row& pixels, int32_t bytes) {
  auto image = std::make_unique<TestImage>(int32_t(pixels.size()), 1, bytes);
  // Both depths must land on one working scale: 8-bit 200 becomes 200 * 8 = 1600, and 200 << 8 =
  // 51200 loses its low five bits, 51200 >> 5 = 1600. That is why one table of working values can
  // serve both runs.
  const int shift = bytes == 2 ? 8 : 0;
  for (size_t x = 0; x < pixels.size(); ++x)
    image->SetPixel(int32_t(x), 0, uint32_t(pixels[x][0]) << shift, uint32_t(pixels[x][1]) << shift,
                    uint32_t(pixels[x][2]) << shift);
  return image;
}

// The filter over the row in one call whose blurs copy the given rows in turn.
template <class F>
Row Render(Made<F>& f, const Row& in, const std::vector<Row>& blurred, int32_t bytes, const tavRect* rect = nullptr) {
  const int32_t w = int32_t(in.size());
  auto input = RowImage(in, bytes);
  TestImage out(w, 1, bytes);
  // Owns the blurred images for the length of the call, since the host's list holds plain pointers
  // to them. When the vector grows it moves the owning pointers and not the images, so the
  // addresses already handed over stay valid.
  std::vector<std::unique_ptr<TestImage>> copies;
  // The same filter is rendered several times, and pointers left from an earlier Render lead to
  // images that were destroyed when it returned. Both lists therefore have to be emptied before
  // each run; the radii then describe the latest call alone.
  f.host.blurFrom.clear();
  f.host.radii.clear();
  for (const Row& b : blurred) {
    copies.push_back(RowImage(b, bytes));
    f.host.blurFrom.push_back(copies.back()->get());
  }
  // A non-fatal check, because ASSERT_EQ can't be used in a function that returns a value. After a
  // failed call the row is still read back and compared.
  EXPECT_EQ(0, f.Filter(input->get(), out.get(), rect ? *rect : tavRect{0, 0, w, 1}));
  Row result;
  for (int32_t x = 0; x < w; ++x)
    result.push_back({int32_t(out.Get(0, x, 0)), int32_t(out.Get(1, x, 0)), int32_t(out.Get(2, x, 0))});
  return result;
}

Rgb3 Out16(const Rgb3& working) {
  Rgb3 r;
  // Clamping comes before the shift, so the largest 16-bit output is 2047 << 5 = 65504 and never
  // 65535. A working value of -95 gives 0, and 2494 gives 65504.
  for (int c = 0; c < 3; ++c) r[c] = std::clamp(working[c], 0, 2047) << 5;
  return r;
}

// One input pixel over one blurred pixel per blur, with the parameters over the defaults.
struct PixelCase {
  Params params;
  Rgb3 in;
  std::vector<Rgb3> blurred;  // empty: the blurs copy the input
  // The working values are kept unclamped and may leave 0..2047, as -95 and 2494 do in the Duplex
  // table. The 8-bit output is the clamped value divided by 8 and truncated: 1084 / 8 = 135.5
  // gives 135.
  Rgb3 out8, working;
};

// Runs each case twice on one filter object, first at 8 and then at 16 bits, so a case also fails
// if the first call leaves something behind that changes the second. A new filter is made for each
// case, which keeps parameters from carrying over.
template <class F>
void ExpectPixelCases(const std::vector<PixelCase>& cases) {
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "input " << c.in[0] << ", " << c.in[1] << ", " << c.in[2]);
    std::vector<Row> blurred;
    // Each blurred pixel becomes a row of its own and so answers one blur, in the order the filter
    // asks for them. Putting them in a single row would instead describe one blur of several
    // pixels.
    for (const Rgb3& b : c.blurred) blurred.push_back({b});
    Made<F> f(c.params);
    EXPECT_EQ(Render(f, {c.in}, blurred, 1), Row{c.out8});
    EXPECT_EQ(Render(f, {c.in}, blurred, 2), Row{Out16(c.working)});
  }
}

// The three channels of kWarm differ, so swapped channels and wrong saturation show there; on the
// greys they would go unnoticed.
const Rgb3 kGrey{128, 128, 128}, kBlack{0, 0, 0}, kWhite{255, 255, 255}, kWarm{200, 100, 50};

// ---------------------------------------------------------------------------------------------
// Glamour

TEST(Glamour, KnownPixelsAt8And16Bits) {
  // bothProtected keeps the glow at 100 and adds the two protection sliders. Their effect is seen
  // on grey: over white the working value falls from 2047 to 1376, and over black it rises from 0
  // to 749.
  const Params glow0{{"slider1val", 0}}, glow100{{"slider1val", 100}},
      bothProtected{{"slider1val", 100}, {"slider1adv", 100}, {"slider2adv", 100}};
  // The rows for grey over itself separate the curve from the glow: the input is 1024, the base
  // curve alone gives 1048, the default glow 1084 and full glow 1119.
  ExpectPixelCases<Glamour>({
      {{}, kGrey, {}, {135, 135, 135}, {1084, 1084, 1084}},
      {{}, kWarm, {{220, 180, 160}}, {229, 154, 103}, {1838, 1237, 831}},
      {{{"slider2adv", 100}}, kWarm, {{220, 180, 160}}, {208, 114, 64}, {1667, 918, 519}},
      {{}, kWarm, {{40, 30, 20}}, {109, 53, 27}, {878, 426, 218}},
      {{{"slider1adv", 100}}, kWarm, {{40, 30, 20}}, {182, 92, 48}, {1458, 742, 387}},
      {{{"slider3val", 100}}, kGrey, {}, {173, 143, 108}, {1386, 1147, 865}},
      {{{"slider3val", -100}}, kGrey, {}, {108, 128, 173}, {865, 1025, 1386}},
      // No glow: only the base curve's lift of the dark end.
      {glow0, kBlack, {}, {6, 6, 6}, {49, 49, 49}},
      {glow0, kGrey, {}, {131, 131, 131}, {1048, 1048, 1048}},
      {glow0, kWhite, {}, {255, 255, 255}, {2040, 2040, 2040}},
      // The darkening branch scales v, so black stays; the brightening branch lifts it.
      {glow100, kBlack, {kBlack}, {6, 6, 6}, {49, 49, 49}},
      {{}, kBlack, {kWhite}, {193, 193, 193}, {1551, 1551, 1551}},
      {glow100, kBlack, {kWhite}, {255, 255, 255}, {2047, 2047, 2047}},
      {glow100, kWhite, {kWhite}, {255, 255, 255}, {2047, 2047, 2047}},
      {{}, kWhite, {kBlack}, {84, 84, 84}, {676, 676, 676}},
      {glow100, kWhite, {kBlack}, {0, 0, 0}, {0, 0, 0}},
      {glow100, kGrey, {kGrey}, {139, 139, 139}, {1119, 1119, 1119}},
      {glow100, kGrey, {kWhite}, {255, 255, 255}, {2047, 2047, 2047}},
      {glow100, kGrey, {kBlack}, {0, 0, 0}, {0, 0, 0}},
      {bothProtected, kGrey, {kWhite}, {172, 172, 172}, {1376, 1376, 1376}},
      {bothProtected, kGrey, {kBlack}, {93, 93, 93}, {749, 749, 749}},
  });
}

TEST(Glamour, SixteenBitFullScaleAndMidGrey) {
  Made<Glamour> f;
  TestImage in(2, 1, 2), out(2, 1, 2);
  in.SetPixel(0, 0, 65535, 65535, 65535);
  in.SetPixel(1, 0, 32768, 32768, 32768);
  ASSERT_EQ(0, f.Filter(in.get(), out.get(), tavRect{0, 0, 2, 1}));
  EXPECT_EQ(out.Get(0, 0, 0), 65504u);
  // 32768 is the 16-bit form of 8-bit 128 and has to give the same working value as kGrey in the
  // table above: 1084 << 5 = 34688.
  EXPECT_EQ(out.Get(1, 1, 0), 34688u);
  EXPECT_EQ(f.host.radii, (std::vector<double>{28.0}));
}

// At the ends of every slider, over every corner of the input and blurred colour cubes, the glow
// curves' indexes stay in -793..2890 and the final ones in -1375..3420, inside the tables.
TEST(Glamour, CurveIndexesStayInTheirRangesAtSliderExtremes) {
  // The lows start at the largest integer and the highs at the smallest, so the first index seen
  // replaces them whatever its sign.
  int32_t lowI = INT32_MAX, highI = INT32_MIN, lowV = INT32_MAX, highV = INT32_MIN;
  for (int32_t glow : {0, 100})
    for (int32_t saturation : {-100, 0, 100})
      for (int32_t temperature : {-100, 0, 100})
        for (int32_t shadows : {0, 100})
          for (int32_t highlights : {0, 100}) {
            // Temperature is built into the curves, so they are made anew in each round, while the
            // other sliders reach the pixel code as plain numbers.
            ToneCurve base, red, green, blue;
            tav::glow::BuildGlamourCurves(base, red, green, blue, temperature);
            // Maps the slider's -100..100 to 0..100, so -100 gives 0, 0 gives 50 and 100 gives
            // 100. The value passed after it, s + 80, then runs from 80 to 180.
            const int32_t s = (saturation + 100) / 2;
            const tav::glow::GlamourPixel p{base.zero, {red.zero, green.zero, blue.zero}, glow, s, s + 80, shadows,
                                            highlights};
            // The six bits of corner choose the six channel values: the low three set v and the
            // high three set S. Corner 9, for example, has bits 0 and 3 set and gives full red in
            // both. With 72 slider combinations this makes 4608 calls.
            for (int corner = 0; corner < 64; ++corner) {
              const int32_t v[3] = {corner & 1 ? 2047 : 0, corner & 2 ? 2047 : 0, corner & 4 ? 2047 : 0};
              const int32_t S[3] = {corner & 8 ? 2047 : 0, corner & 16 ? 2047 : 0, corner & 32 ? 2047 : 0};
              int32_t i[3], out[3];
              // Fills both index sets from one pixel: i for the glow curves and out for the final
              // ones. They are tracked apart because their permitted ranges differ.
              p.Indexes(v, S, i, out);
              for (int c = 0; c < 3; ++c) {
                lowI = std::min(lowI, i[c]);
                highI = std::max(highI, i[c]);
                lowV = std::min(lowV, out[c]);
                highV = std::max(highV, out[c]);
              }
            }
          }
  EXPECT_GE(lowI, -793);
  EXPECT_LE(highI, 2890);
  EXPECT_GE(lowV, -1375);
  EXPECT_LE(highV, 3420);
  // The extremes are reached: the bounds are exact, not merely safe.
  EXPECT_EQ(lowI, -793);
  EXPECT_EQ(highI, 2890);
}

TEST(Glamour, SaturationMinusHundredMakesTheGlowGrey) {
  // The glow colour keeps none of its chroma: a coloured surround glows like its grey.
  Made<Glamour> f({{"slider2val", -100}});
  // The input is grey and the other sliders keep their defaults, under which grey stays grey, so
  // any difference between the output channels could come only from the coloured surround.
  const Row coloured = Render(f, {kGrey}, {{{250, 60, 140}}}, 1);
  const int32_t grey = (250 + 2 * 60 + 140) / 4;  // mb at 8-bit scale, exact for this triple
  const Row plain = Render(f, {kGrey}, {{{grey, grey, grey}}}, 1);
  EXPECT_EQ(coloured[0][0], coloured[0][1]);
  EXPECT_EQ(coloured[0][1], coloured[0][2]);
  // Equal channels would also result from a glow that ignored its surround, so the level is
  // compared with that over a grey surround too.
  EXPECT_NEAR(coloured[0][0], plain[0][0], 1);
}

// ---------------------------------------------------------------------------------------------
// Fog: the random offsets of a call seeded with 0, computed apart with the same generator

const Row kFogRow = {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}, {200, 100, 50}, {30, 90, 160}, {64, 64, 64}};

struct RowCase {
  Params params;
  Row out8;
  // Unclamped, one entry per pixel; the 16-bit row is made from it with Out16. There is no blurred
  // row here, so the blurs copy the input.
  Row working;
};

// Both renders of a case use one filter and are held to the same working values. The random
// offsets must therefore start again with each call; a generator that ran on from the 8-bit run
// would fail the 16-bit one.
template <class F>
void ExpectRowCases(const std::vector<RowCase>& cases, const Row& input) {
  for (const RowCase& c : cases) {
    // c is a reference into the vector, so the distance from the first element is the case's
    // index.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases.data()));
    Made<F> f(c.params);
    EXPECT_EQ(Render(f, input, {}, 1), c.out8);
    Row wide;
    for (const Rgb3& v : c.working) wide.push_back(Out16(v));
    EXPECT_EQ(Render(f, input, {}, 2), wide);
  }
}

Row Grey3(std::initializer_list<int32_t> values, const Row& coloured, size_t at) {
  Row r;
  for (int32_t v : values) r.push_back({v, v, v});
  // The position counts the greys that come before the coloured pixels and can't exceed their
  // number. With four greys and 3, the colours land at places 3 and 4 and the last grey at 5,
  // which is the order of kFogRow.
  r.insert(r.begin() + ptrdiff_t(at), coloured.begin(), coloured.end());
  return r;
}

TEST(Fog, RowsWithTheirRandomOffsetsAt8And16Bits) {
  // The default case lies halfway between the input and the first case, truncated: grey gives
  // (1024 + 2060) / 2 = 1542 and white (2040 + 2545) / 2 = 2292. The fog must be mixed in before
  // it is clamped, because white with 2047 in place of 2545 would give 2043.
  ExpectRowCases<Fog>(
      {
          // All black at Intensity 100, method 0: 1523 + N, between 184 and 196 at 8 bits.
          {{{"slider1val", 100}, {"popup", 0}},
           Grey3({191, 255, 255, 216}, {{255, 240, 215}, {200, 230, 255}}, 3),
           Grey3({1530, 2060, 2545, 1732}, {{2323, 1923, 1723}, {1605, 1845, 2125}}, 3)},
          {{},
           Grey3({95, 192, 255, 140}, {{245, 170, 132}, {115, 160, 212}}, 3),
           Grey3({765, 1542, 2292, 1122}, {{1961, 1361, 1061}, {922, 1282, 1702}}, 3)},
          {{{"popup", 1}},
           Grey3({62, 160, 253, 107}, {{212, 137, 100}, {82, 127, 180}}, 3),
           Grey3({503, 1280, 2031, 860}, {{1700, 1100, 800}, {661, 1021, 1441}}, 3)},
          {{{"popup", 2}, {"slider1adv", 100}},
           Grey3({97, 182, 255, 135}, {{231, 162, 128}, {113, 152, 200}}, 3),
           Grey3({778, 1461, 2178, 1080}, {{1854, 1296, 1030}, {908, 1223, 1607}}, 3)},
          {{{"popup", 7}, {"slider1val", 80}, {"slider2adv", 60}},
           Grey3({130, 201, 252, 161}, {{231, 185, 158}, {143, 176, 210}}, 3),
           Grey3({1045, 1612, 2021, 1293}, {{1849, 1482, 1270}, {1149, 1411, 1680}}, 3)},
          {{{"popup", 3}, {"slider1val", 70}},
           Grey3({174, 213, 251, 194}, {{234, 204, 189}, {183, 201, 222}}, 3),
           Grey3({1399, 1706, 2012, 1553}, {{1879, 1639, 1519}, {1471, 1615, 1783}}, 3)},
      },
      kFogRow);
}

TEST(Fog, IntensityEndsAndMethodBlurs) {
  // Intensity 0: 8-bit output is the input, 16-bit output the input with its low five bits cleared.
  Made<Fog> none({{"slider1val", 0}});
  EXPECT_EQ(Render(none, kFogRow, {}, 1), kFogRow);
  TestImage in(3, 1, 2), out(3, 1, 2);
  // The samples lie on and beside multiples of 32: 31 falls to 0, 63 to 32, while 32 and 64 stay.
  // 12345 becomes 385 * 32 = 12320, and 40000 is 1250 * 32 already.
  in.SetPixel(0, 0, 65535, 1, 31);
  in.SetPixel(1, 0, 32, 12345, 40000);
  in.SetPixel(2, 0, 0, 63, 64);
  ASSERT_EQ(0, none.Filter(in.get(), out.get(), tavRect{0, 0, 3, 1}));
  EXPECT_EQ(out.Pixels(tavRect{0, 0, 3, 1}),
            (std::vector<uint32_t>{65504, 0, 0, 32, 12320, 40000, 0, 32, 64}));
  // Intensity 100 with the flat fog: 250 at 8 bits, 64000 at 16; no scratch image is made.
  Made<Fog> flat({{"slider1val", 100}, {"popup", 3}});
  EXPECT_EQ(Render(flat, kFogRow, {}, 1), Row(kFogRow.size(), Rgb3{250, 250, 250}));
  EXPECT_EQ(Render(flat, kFogRow, {}, 2), Row(kFogRow.size(), Rgb3{64000, 64000, 64000}));
  // Render empties the radii but doesn't touch this count, so the zero covers both renders above.
  EXPECT_EQ(flat.host.created, 0);
  EXPECT_TRUE(flat.host.radii.empty());
  // Radius 30 for methods 0 and 1, 15 for the others, at the call's scale.
  for (const auto& [method, radius] : std::vector<std::pair<int, double>>{{0, 30.0}, {1, 30.0}, {2, 15.0}, {-4, 15.0}, {9, 15.0}}) {
    Made<Fog> f({{"popup", method}});
    TestImage a(4, 4, 1), b(4, 4, 1);
    ASSERT_EQ(0, f.Filter(a.get(), b.get(), tavRect{0, 0, 4, 4}, 0.5));
    // Comparing the whole vector checks the number of blurs as well as the radius: one blur of 30
    // * 0.5 = 15 or 15 * 0.5 = 7.5. Methods -4 and 9 lie outside the menu's values used above and
    // take the smaller radius.
    EXPECT_EQ(f.host.radii, (std::vector<double>{radius * 0.5})) << method;
  }
}

TEST(Fog, ProtectionCurveOfProtectedShadows) {
  ToneCurve c;
  tav::point::BuildProtectionCurve(c, 100, 0, 4, 2, 5, 2);
  // The lift is strongest at black and fades upwards: 0 rises by 500 and 1024 by 122, while 2047
  // ends 12 lower.
  EXPECT_EQ(c[0], 500);
  EXPECT_EQ(c[1024], 1146);
  EXPECT_EQ(c[2047], 2035);
  // Built into the same table, so the identity also shows that entries of the earlier curve are
  // overwritten. With both amounts at 0 the other arguments have no effect.
  tav::point::BuildProtectionCurve(c, 0, 0, 4, 2, 5, 2);
  for (int x : {0, 1, 700, 1024, 2047}) EXPECT_EQ(c[x], x);
}

// ---------------------------------------------------------------------------------------------
// Dynamic Skin Softener

TEST(DynamicSkinSoftener, KnownPixelsAt8And16Bits) {
  // The three blurred pixels of a case answer the three blurs in order of rising radius: 2, 5 and
  // 8 at full scale, seen as 1, 2.5 and 4 in the half-scale test below.
  ExpectPixelCases<DynamicSkinSoftener>({
      {{}, {208, 150, 110}, {{200, 140, 100}, {196, 138, 98}, {190, 135, 95}}, {201, 144, 104}, {1610, 1158, 838}},
      {{}, {120, 160, 60}, {{120, 160, 60}, {110, 150, 70}, {100, 140, 80}}, {119, 159, 60}, {956, 1276, 484}},
      // A flat area passes unchanged whatever the sliders.
      {{{"slider1val", 100}, {"slider2val", 100}, {"slider3val", 100}, {"slider4val", 100}}, {90, 60, 30}, {}, {90, 60, 30},
       {720, 480, 240}},
      {{{"slider1val", 0}, {"slider2val", 0}}, {250, 5, 128}, {}, {250, 5, 128}, {2000, 40, 1024}},
  });
}

TEST(DynamicSkinSoftener, BandSofteningAndSkinWeight) {
  // soft(x, 1): band values 1 and 2 vanish, 3 keeps 1, 10 keeps 8, 100 keeps 98; odd in x.
  const struct {
    int32_t x, k, soft;
  } bands[] = {{1, 1, 0},   {2, 1, 0},    {3, 1, 1},    {10, 1, 8},  {100, 1, 98}, {-3, 1, -1},
               {-100, 1, -98}, {0, 31, 0}, {32, 31, 7}, {-16, 16, -3}};
  // A larger k takes away more: 32 keeps 7 when k is 31. Negative bands must mirror positive ones,
  // so rounding has to go toward zero; rounding down could turn the -1 kept from -3 into -2.
  for (const auto& b : bands) EXPECT_EQ(tav::glow::SoftBand(b.x, b.k), b.soft) << b.x << ", " << b.k;

  // With the default reach (divisor 45) the weight stays 100 up to d = 23, drops at 24 and is 0
  // at 135. Distance d comes from the mean alone here: B1 = skin + e in every channel gives
  // eRG = eRB = 0 and eM = e.
  tav::glow::SkinPixel p{13, 6, 3, 25, 200, 140, 100};
  auto weightAt = [&](int32_t e) {
    // e is in 8-bit levels and Weight takes working values, hence the factor 8.
    const int32_t b1[3] = {(200 + e) * 8, (140 + e) * 8, (100 + e) * 8};
    return p.Weight(b1);
  };
  EXPECT_EQ(weightAt(0), 100);
  EXPECT_EQ(weightAt(23), 100);
  EXPECT_EQ(weightAt(24), 99);
  // The weight depends on the size of the distance and not its sign. Past 23 it falls almost
  // evenly: 55 lies 32 further and loses 28, 100 lies 77 further and loses 68.
  EXPECT_EQ(weightAt(-55), 72);
  EXPECT_EQ(weightAt(55), 72);
  EXPECT_EQ(weightAt(-100), 32);
  const int32_t far[3] = {0, 2047, 0};
  EXPECT_EQ(p.Weight(far), 0);
  p.reach = 94;
  EXPECT_LT(p.Weight(far), 100);
  // The switch comes between 94 and 95: from the one to the other, a colour as far off as this
  // goes from a reduced weight to the full 100.
  p.reach = 95;
  EXPECT_EQ(p.Weight(far), 100);
}

TEST(DynamicSkinSoftener, ThreeBlursAndTheSkinColourRoundTrip) {
  Made<DynamicSkinSoftener> f;
  TestImage in(4, 4, 1), out(4, 4, 1);
  ASSERT_EQ(0, f.Filter(in.get(), out.get(), tavRect{0, 0, 4, 4}, 0.5));
  EXPECT_EQ(f.host.radii, (std::vector<double>{1.0, 2.5, 4.0}));
  EXPECT_EQ(f.host.created, 3);
  // Equal to the number created, so each scratch image is given back to the host.
  EXPECT_EQ(f.host.released, 3);
  EXPECT_EQ(f.host.colors["advancedColor1"], (std::array<uint8_t, 3>{200, 140, 100}));
  // Every n / 255 comes back as n.
  for (int n = 0; n < 256; ++n) EXPECT_EQ(tav::glow::Channel8(n / 255.0), n);
  EXPECT_EQ(tav::glow::Channel8(-0.5), 0);
  EXPECT_EQ(tav::glow::Channel8(7.0), 255);
  // NaN needs its own handling: its comparisons with both bounds are false, so a plain clamp would
  // let it through, and converting it to an integer is undefined.
  EXPECT_EQ(tav::glow::Channel8(std::nan("")), 0);
}

// ---------------------------------------------------------------------------------------------
// Duplex

TEST(Duplex, KnownPixelsAt8And16Bits) {
  const Params sat100{{"slider2val", 100}};
  // Grey comes out tinted, 1081 : 963 : 847, close to the 157 : 140 : 123 that DuplexTint gives at
  // strength 50. With slider2val at 0 the warm pixel takes the same proportions. With slider3val
  // at 0 the blur has no influence: grey gives 1225, 1092, 960 over black and white alike.
  ExpectPixelCases<Duplex>({
      {{}, kGrey, {}, {135, 120, 105}, {1081, 963, 847}},
      {{}, kWarm, {{220, 180, 160}}, {199, 142, 109}, {1594, 1143, 878}},
      {{{"slider2val", 0}}, kWarm, {{220, 180, 160}}, {191, 171, 150}, {1535, 1368, 1202}},
      {{{"slider2val", 70}}, kWarm, {{220, 180, 160}}, {212, 92, 36}, {1702, 737, 293}},
      {sat100, kWarm, {{220, 180, 160}}, {221, 58, 0}, {1773, 467, -95}},
      {{}, kBlack, {kBlack}, {6, 6, 5}, {54, 48, 42}},
      {{}, kWhite, {kWhite}, {255, 241, 212}, {2167, 1932, 1698}},
      {{}, kWhite, {kBlack}, {171, 152, 134}, {1372, 1222, 1074}},
      {{{"slider3val", 0}}, kGrey, {kBlack}, {153, 136, 120}, {1225, 1092, 960}},
      {{{"slider3val", 0}}, kGrey, {kWhite}, {153, 136, 120}, {1225, 1092, 960}},
      {{{"slider3val", 100}}, kGrey, {kGrey}, {127, 114, 100}, {1023, 912, 802}},
      {{{"slider3val", 100}}, kGrey, {kWhite}, {228, 203, 178}, {1824, 1626, 1429}},
      {{{"slider1val", 0}}, kGrey, {}, {146, 130, 114}, {1174, 1047, 919}},
      {{{"slider1val", 100}}, kGrey, {}, {123, 109, 96}, {986, 879, 773}},
      {sat100, {255, 0, 0}, {}, {255, 0, 0}, {2494, -501, -440}},
      {sat100, {0, 255, 255}, {}, {0, 255, 244}, {-562, 2224, 1955}},
  });
}

TEST(Duplex, TintColoursAndSixteenBitEnds) {
  int32_t t[3];
  const struct {
    int32_t strength;
    // Red and blue move away from 140 by 8, 17 and 25 as the strength goes through 0, 50 and 100.
    // Some tint is left at 0, and even 100 stays well short of the colour's own distance of 60.
    std::array<int32_t, 3> tint;
  } tints[] = {{50, {157, 140, 123}}, {0, {148, 140, 132}}, {100, {165, 140, 115}}};
  for (const auto& c : tints) {
    tav::glow::DuplexTint(200, 140, 80, c.strength, t);
    EXPECT_EQ((std::array<int32_t, 3>{t[0], t[1], t[2]}), c.tint) << c.strength;
  }
  // Tint colours through the host's 8-bit colour store.
  const struct {
    std::array<uint8_t, 3> colour;
    int32_t grey;
  } colours[] = {{{135, 135, 135}, 116}, {{0, 0, 0}, 0}, {{255, 255, 255}, 219}};
  for (const auto& c : colours) {
    Made<Duplex> f;
    // Made has already stored the default colour, so the new one must be written after it, and
    // Prefilter has to run again for the filter to pick it up.
    f.host.colors["advancedColor1"] = c.colour;
    f.Prefilter();
    EXPECT_EQ(Render(f, {kGrey}, {}, 1), (Row{{c.grey, c.grey, c.grey}})) << int(c.colour[0]);
  }
  Made<Duplex> f;
  EXPECT_EQ(f.host.colors["advancedColor1"], (std::array<uint8_t, 3>{200, 140, 80}));
  TestImage in(2, 1, 2), out(2, 1, 2);
  in.SetPixel(0, 0, 65535, 65535, 65535);
  in.SetPixel(1, 0, 32768, 32768, 32768);
  ASSERT_EQ(0, f.Filter(in.get(), out.get(), tavRect{0, 0, 2, 1}));
  // Divided by 32 these are the working values of the table's kWhite and kGrey cases, with the red
  // 2167 clamped to 2047. Full scale enters as 2047 and 8-bit white as 2040, yet both give 1932
  // and 1698.
  EXPECT_EQ(out.Pixels(tavRect{0, 0, 2, 1}), (std::vector<uint32_t>{65504, 61824, 54336, 34592, 30816, 27104}));
  EXPECT_EQ(f.host.radii, (std::vector<double>{20.0}));
}

TEST(Duplex, Curves) {
  ToneCurve protect, contrast, diffusion;
  tav::glow::BuildDuplexCurves(protect, contrast, diffusion, 50, 50, 0, 0);
  const std::pair<int, int> protectEntries[] = {{0, 0}, {117, 0}, {118, 1}, {256, 172}, {1024, 1024}, {2040, 1892}, {2047, 1897}};
  for (const auto& [x, v] : protectEntries) EXPECT_EQ(protect[x], v) << x;
  // The curve turns at 1300: 1024 falls by 50 and 1674 rises by 75. It is also read above 2047,
  // where the entries hold at 2047, so larger sums need no clamp before the lookup.
  const std::pair<int, int> contrastEntries[] = {{650, 575}, {1024, 974}, {1300, 1300}, {1674, 1749}, {2048, 2047}, {3000, 2047}};
  for (const auto& [x, v] : contrastEntries) EXPECT_EQ(contrast[x], v) << x;
  tav::glow::BuildDuplexCurves(protect, contrast, diffusion, 50, 50, 100, 0);
  // Each protection is raised alone: the first lifts black from 0 to 650, the second lowers entry
  // 2040 from 1892 to 1225.
  EXPECT_EQ(protect[0], 650);
  tav::glow::BuildDuplexCurves(protect, contrast, diffusion, 50, 50, 0, 100);
  EXPECT_EQ(protect[2040], 1225);
}

// ---------------------------------------------------------------------------------------------
// Classical Soft Focus

TEST(ClassicalSoftFocus, RowsWithTheirJitterAt8And16Bits) {
  // In the last case black gives 49 and white 2040, the same numbers as brightness[0] and
  // brightness[2040] in the curve test below.
  ExpectRowCases<ClassicalSoftFocus>(
      {
          {{},
           Grey3({7, 149, 255, 68}, {{234, 118, 57}, {30, 103, 186}}, 3),
           Grey3({56, 1196, 2047, 545}, {{1872, 944, 460}, {241, 828, 1488}}, 3)},
          {{{"popup", 6}},
           Grey3({4, 128, 255, 58}, {{207, 93, 46}, {29, 85, 162}}, 3),
           Grey3({36, 1025, 2047, 471}, {{1658, 749, 374}, {237, 686, 1299}}, 3)},
          {{{"popup", 3}, {"slider1val", 100}, {"slider2val", 0}},
           Grey3({2, 132, 255, 61}, {{207, 102, 45}, {21, 90, 166}}, 3),
           Grey3({22, 1063, 2042, 490}, {{1660, 818, 361}, {169, 727, 1333}}, 3)},
          {{{"popup", 5}, {"slider3val", -60}, {"slider1adv", 40}},
           Grey3({7, 122, 255, 53}, {{216, 90, 42}, {25, 79, 161}}, 3),
           Grey3({63, 977, 2047, 430}, {{1733, 727, 338}, {204, 638, 1290}}, 3)},
          {{{"popup", 2}, {"slider2val", 10}},
           Grey3({4, 139, 255, 65}, {{214, 108, 52}, {27, 94, 170}}, 3),
           Grey3({36, 1119, 2047, 524}, {{1716, 866, 421}, {221, 759, 1364}}, 3)},
          // Strength 0: the brightness curve alone; blur and jitter leave no trace.
          {{{"slider1val", 0}},
           Grey3({6, 131, 255, 68}, {{201, 103, 54}, {35, 94, 162}}, 3),
           Grey3({49, 1048, 2040, 549}, {{1611, 830, 439}, {283, 752, 1298}}, 3)},
      },
      kFogRow);
}

TEST(ClassicalSoftFocus, OtherHostsCountStylesWithoutTitleRows) {
  const struct {
    Params params;
    Row out8;
  } cases[] = {
      {{{"popup", 0}, {"slider1val", 80}, {"slider3val", 50}, {"slider2adv", 70}},
       Grey3({12, 167, 251, 90}, {{229, 141, 81}, {48, 127, 196}}, 3)},
      {{{"popup", 4}, {"slider2val", 100}}, Grey3({4, 128, 255, 58}, {{210, 97, 47}, {29, 85, 162}}, 3)},
  };
  for (const auto& c : cases) {
    // The style count depends on the host's name, so this test sets up its own host and makes the
    // calls in order by hand: defaults, then the case's values, which the defaults would otherwise
    // overwrite, then PreFilter, then Filter.
    glowtest::GlowHost host("TAV.OTHER.HOST");
    ClassicalSoftFocus filter(host.get());
    filter.GetDefaultParameters();
    EXPECT_EQ(host.ints["popup"], 0);  // style 0 with this host
    for (const auto& [name, value] : c.params) host.ints[name] = value;
    IPM_CALL_PREFILTER pre{nullptr, 1.0, 1, 0, 1, 0, 0};
    ASSERT_EQ(0, filter.PreFilter(&pre));
    auto in = RowImage(kFogRow, 1);
    TestImage out(int32_t(kFogRow.size()), 1, 1);
    IPM_CALL_FILTER call{in->get(), out.get(), tavRect{0, 0, int32_t(kFogRow.size()), 1}, 1.0, 4, 0};
    ASSERT_EQ(0, filter.Filter(&call));
    Row got;
    for (int32_t x = 0; x < int32_t(kFogRow.size()); ++x)
      got.push_back({int32_t(out.Get(0, x, 0)), int32_t(out.Get(1, x, 0)), int32_t(out.Get(2, x, 0))});
    EXPECT_EQ(got, c.out8);
  }
}

TEST(ClassicalSoftFocus, StylesJitterAndCurves) {
  const struct {
    int32_t stored;
    bool builtIn;
    int32_t s;
    bool diffusion;
    int32_t f, k;
  } styles[] = {
      {0, true, -1, false, 120, 1}, {1, true, 0, false, 150, 4}, {2, true, 1, false, 250, 2},
      {3, true, 2, false, 120, 1},  {4, true, 3, true, 150, 4},  {5, true, 3, true, 150, 4},
      {6, true, 4, true, 250, 2},   {7, true, 5, true, 120, 1},  {0, false, 0, false, 150, 4},
      {5, false, 5, true, 120, 1},  {6, false, 6, true, 150, 4}, {8, false, 8, true, 120, 1},
      {-1, false, -1, false, 120, 1}, {-2, false, -2, false, 120, 1}, {-3, false, -3, false, 150, 4}, {-4, false, -4, false, 120, 1},
  };
  // With the built-in host stored 4 and 5 both give style 3, and diffusion starts at style 3. The
  // pair f, k follows C++'s s % 3: 0 gives 150, 4; 1 gives 250, 2; anything else 120, 1. Style -2
  // shows the sign matters: its remainder is -2, so it gets 120, 1, where a wrapped modulo of 1
  // would give 250, 2.
  for (const auto& c : styles) {
    const tav::glow::SoftFocusStyle st = tav::glow::SoftFocusStyleOf(c.stored, c.builtIn);
    EXPECT_EQ(st.s, c.s) << c.stored << (c.builtIn ? " built-in" : "");
    EXPECT_EQ(st.diffusion, c.diffusion) << c.stored;
    EXPECT_EQ(st.f, c.f) << c.stored;
    EXPECT_EQ(st.k, c.k) << c.stored;
  }
  const struct {
    int32_t f, detail;
    double scale;
    int32_t r, h;
  } jitters[] = {{150, 50, 1.0, 150, 75}, {150, 0, 1.0, 6, 3}, {150, 0, 0.3, 2, 2}, {250, 100, 0.5, 250, 125},
                 {120, 2, 1.0, 6, 3},     {120, 3, 1.0, 7, 3}, {150, 50, 0.01, 2, 2}};
  // The rows fit f * detail / 50 * scale: 250 * 100 / 50 * 0.5 = 250, and 120 * 3 / 50 = 7.2 gives
  // 7. At scale 1 the result is held at 6 or more, so 4.8 becomes 6, and at small scales at 2. h
  // is half of r, truncated, but not below 2.
  for (const auto& j : jitters) {
    const tav::glow::JitterRange r = tav::glow::SoftFocusJitter({0, false, j.f, 1}, j.detail, j.scale);
    EXPECT_EQ(r.r, j.r) << j.f << ", " << j.detail << ", " << j.scale;
    EXPECT_EQ(r.h, j.h) << j.f << ", " << j.detail << ", " << j.scale;
  }
  ToneCurve protect, soft, brightness;
  tav::glow::BuildSoftFocusCurves(protect, soft, brightness, 0, 0, tav::glow::SoftFocusStyleOf(1, true), 0, 0);
  const std::pair<int, int> entries[] = {{0, 0}, {180, 29}, {1024, 934}, {2047, 1867}};
  // Protection at 0 is not the identity here: the curve still pulls 1024 down to 934 and 2047 to
  // 1867.
  for (const auto& [x, v] : entries) EXPECT_EQ(protect[x], v) << x;
  for (int x : {0, 1, 1000, 2047}) EXPECT_EQ(soft[x], x);  // Strength 0: the identity
  EXPECT_EQ(brightness[0], 49);
  EXPECT_EQ(brightness[2040], 2040);
  EXPECT_EQ(brightness[2047], 2047);
}

TEST(ClassicalSoftFocus, BlurRadiusFollowsPopup2AndFullScaleReadsTheLastEntry) {
  for (const auto& [type, radius] : std::vector<std::pair<int, double>>{{0, 30.0}, {1, 15.0}, {-3, 15.0}}) {
    Made<ClassicalSoftFocus> f({{"popup2", type}});
    TestImage a(4, 4, 1), b(4, 4, 1);
    ASSERT_EQ(0, f.Filter(a.get(), b.get(), tavRect{0, 0, 4, 4}, 0.25));
    // Type 0 has the large radius and other values, negative ones included, the small one: 30 *
    // 0.25 = 7.5 and 15 * 0.25 = 3.75.
    EXPECT_EQ(f.host.radii, (std::vector<double>{radius * 0.25})) << type;
  }
  Made<ClassicalSoftFocus> f({{"slider1val", 0}});
  TestImage in(2, 1, 2), out(2, 1, 2);
  in.SetPixel(0, 0, 65535, 65535, 65535);
  in.SetPixel(1, 0, 0, 0, 0);
  ASSERT_EQ(0, f.Filter(in.get(), out.get(), tavRect{0, 0, 2, 1}));
  // At strength 0 the brightness curve alone decides: full scale reads entry 2047 and gives 2047
  // << 5 = 65504, and black reads entry 0 and gives 49 << 5 = 1568.
  EXPECT_EQ(out.Pixels(tavRect{0, 0, 2, 1}), (std::vector<uint32_t>{65504, 65504, 65504, 1568, 1568, 1568}));
}

}  // namespace
