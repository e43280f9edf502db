// The blur arithmetic on plain buffers: plans, kernels, the rows and 7 x 7 cases of every
// pipeline, uniform-area thresholds and truncation, at every level's settings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BlurFrame.h"
#include "PlainFrame.h"

using blurtest::Planes;
using namespace tav::blur;

namespace {

using Row = std::vector<uint32_t>;

// Level settings as the entries pass them: portable, SSE, SSE2.
struct LevelSetting { int prefetch; bool vector; };
// The portable level stands first: the helpers compare the other two with it and return its
// result. Grey jobs take only the prefetch distance, since they have no vector switch.
const LevelSetting kLevels[] = {{0, false}, {64, false}, {128, true}};

// Source samples of a one-row image; sample size bps.
Planes RowImage(const Row& values, int planes, int bps) {
  // Every plane gets the same values, so a colour test can expect one row for all three.
  Planes img(int32_t(values.size()), 1, planes, bps);
  for (int p = 0; p < planes; ++p)
    for (size_t x = 0; x < values.size(); ++x) img.Set(p, int(x), 0, values[x]);
  return img;
}

// Grey blur of the whole image into a fresh destination of dstBps; checks that every level
// gives the same destination and returns it.
Planes GreyBlurAll(Planes& src, int dstBps, double radius) {
  // A 16-bit source takes the wide pipeline whatever the destination; for 8-bit sources the
  // destination's sample size decides.
  const GreyPipeline pl = src.bytesPerSample == 2 ? GreyPipeline::Wide16
                          : dstBps == 2           ? GreyPipeline::Fine8
                                                  : GreyPipeline::Plain8;
  std::vector<Planes> outs;
  for (const LevelSetting& lv : kLevels) {
    // The fill makes a pixel that the blur leaves unwritten show up in the callers' value checks.
    // Comparing the levels would miss it, as each starts from the same fill.
    Planes dst(src.width, src.height, 1, dstBps, 0xA5);
    blurtest::PlainReader reader(src);
    blurtest::PlainPlaneWriter writer(dst, 0);
    GreyJob job{{0, 0, src.width, src.height}, MakeGreyPlan(radius), pl, lv.prefetch};
    EXPECT_EQ(GreyLinearBlur(reader, writer, job), kStatusDone);
    outs.push_back(dst);
  }
  EXPECT_EQ(outs[0].bytes, outs[1].bytes);
  EXPECT_EQ(outs[0].bytes, outs[2].bytes);
  return outs[0];
}

Planes ColorBlurAll(Planes& src, int dstBps, double radius) {
  // An 8-bit source bound for 16 bits is planned with the maximum 65535, as a 16-bit source is;
  // only 8 to 8 is planned with 255.
  const bool fine = src.bytesPerSample == 1 && dstBps == 2;
  std::vector<Planes> outs;
  for (const LevelSetting& lv : kLevels) {
    Planes dst(src.width, src.height, 3, dstBps, 0xA5);
    blurtest::PlainReader reader(src);
    blurtest::PlainRunWriter writer(dst, 0, src.width);
    ColorJob job{{0, 0, src.width, src.height},
                 MakeColorPlan(radius, src.bytesPerSample == 2 || fine ? 65535 : 255), fine,
                 lv.prefetch, lv.vector};
    EXPECT_EQ(ColorLinearBlur(reader, writer, job), kStatusDone);
    outs.push_back(dst);
  }
  EXPECT_EQ(outs[0].bytes, outs[1].bytes);
  EXPECT_EQ(outs[0].bytes, outs[2].bytes);
  return outs[0];
}

Planes RealBlurAll(Planes& src, int dstBps, double sigma) {
  const RealPath path = src.bytesPerSample == 2 ? RealPath::Sixteen
                        : dstBps == 2           ? RealPath::EightTo16
                                                : RealPath::Eight;
  // One kernel serves all three levels. Each job holds its address, so it has to outlive the loop.
  const RealKernel kern = MakeRealKernel(sigma);
  std::vector<Planes> outs;
  for (const LevelSetting& lv : kLevels) {
    Planes dst(src.width, src.height, 3, dstBps, 0xA5);
    blurtest::PlainReader reader(src);
    blurtest::PlainRunWriter writer(dst, 0, src.width);
    RealJob job{{0, 0, src.width, src.height}, &kern, path, lv.prefetch, lv.vector};
    EXPECT_EQ(RealBlur(reader, writer, job), kStatusDone);
    outs.push_back(dst);
  }
  EXPECT_EQ(outs[0].bytes, outs[1].bytes);
  EXPECT_EQ(outs[0].bytes, outs[2].bytes);
  return outs[0];
}

// The dot lies three pixels from every edge, just as far as three box passes of radius 1 reach, so
// repeated edges do not touch the result.
Planes CentreDot(int planes, int bps, uint32_t value) {
  Planes img(7, 7, planes, bps);
  for (int p = 0; p < planes; ++p) img.Set(p, 3, 3, value);
  return img;
}

Row Scaled(Row r, uint32_t factor) {
  for (auto& v : r) v *= factor;
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Grey linear blur.

TEST(GreyPlan, RadiusGivesBoxShiftAndScale) {
  // The radius is cut to a whole number and the box is 2r + 1, so 2.9 gives 2 and 5. The pairs
  // 15.9 and 16, 31 and 32, 47 and 48 stand on both sides of a change in shift.
  struct Case { double radius; int r, box, shift; };
  const Case cases[] = {{0.5, 0, 1, 0},   {1.0, 1, 3, 0},   {2.9, 2, 5, 0},    {15.9, 15, 31, 0},
                        {16.0, 16, 33, 1}, {31.0, 31, 63, 1}, {32.0, 32, 65, 2}, {47.0, 47, 95, 2},
                        {48.0, 48, 97, 3}, {511.9, 511, 1023, 31}};
  for (const Case& c : cases) {
    const GreyPlan p = MakeGreyPlan(c.radius);
    EXPECT_EQ(p.r, c.r) << c.radius;
    EXPECT_EQ(p.box, c.box) << c.radius;
    EXPECT_EQ(p.shift, c.shift) << c.radius;
    // Both powers are whole numbers that a double holds exactly, so only the division rounds and
    // an exact comparison is fair.
    EXPECT_EQ(p.scale, std::pow(2.0, 3 * c.shift) / std::pow(double(c.box), 3.0)) << c.radius;
  }
  // Below 512 the shift is r / 16 rounded down, for every radius.
  for (int r = 0; r < 512; ++r) EXPECT_EQ(MakeGreyPlan(r).shift, r / 16) << r;
}

// Three passes of radius 1 weigh the neighbours 1, 3, 6, 7, 6, 3, 1 over 27. For 255 the second
// step is 255 * 6 / 27 = 56.67, which Plain rounds to 57 and Fine cuts to 56. With repeated edges
// the first pixel of 10, 20, 30, 40 is 420 / 27 = 15.56, so 16.
TEST(GreyLinearBlur, RowsOfEachPipeline) {
  struct Case { const char* name; Row in; int srcBps, dstBps; double radius; Row out; };
  const Case cases[] = {
      {"Plain", {0, 0, 0, 255, 0, 0, 0}, 1, 1, 1, {9, 28, 57, 66, 57, 28, 9}},
      // Fine results are 8-bit values; the 16-bit destination holds them times 256.
      {"Fine", {0, 0, 0, 255, 0, 0, 0}, 1, 2, 1, Scaled({9, 28, 56, 66, 56, 28, 9}, 256)},
      {"Wide", {0, 0, 0, 65535, 0, 0, 0}, 2, 2, 1, {2427, 7282, 14563, 16991, 14563, 7282, 2427}},
      {"EdgesRepeat", {10, 20, 30, 40}, 1, 1, 1, {16, 21, 29, 34}},
      {"HalfRadiusKeeps", {10, 20, 30, 40}, 1, 1, 0.5, {10, 20, 30, 40}},
      {"TruncatedRadius", {0, 0, 0, 255, 0, 0, 0}, 1, 1, 1.99, {9, 28, 57, 66, 57, 28, 9}},
  };
  for (const Case& c : cases) {
    Planes src = RowImage(c.in, 1, c.srcBps);
    EXPECT_EQ(GreyBlurAll(src, c.dstBps, c.radius).Row(0, 0), c.out) << c.name;
  }
  // Both radii are cut to 2, so the bytes must agree.
  Planes src = RowImage({0, 0, 0, 255, 0, 0, 0}, 1, 1);
  EXPECT_EQ(GreyBlurAll(src, 1, 2.9).bytes, GreyBlurAll(src, 1, 2.0).bytes);
}

TEST(GreyLinearBlur, CentreDotSevenBySeven) {
  Planes src = CentreDot(1, 1, 255);
  Planes out = GreyBlurAll(src, 1, 1);
  // Rows and columns multiply: the centre is 255 * 49 / 729 = 17.14, and its neighbour 255 * 42 /
  // 729 = 14.69 rounds to 15.
  EXPECT_EQ(out.Get(0, 3, 3), 17u);
  EXPECT_EQ(out.Row(0, 3), (Row{2, 7, 15, 17, 15, 7, 2}));
  // The blur is symmetric: the centre column reads as the centre row.
  for (int y = 0; y < 7; ++y) EXPECT_EQ(out.Get(0, 3, y), out.Get(0, y, 3));
}

TEST(GreyLinearBlur, UniformAreaThresholds) {
  // Every uniform image stays uniform; the value it comes out with depends on the pipeline.
  struct Case { int srcBps, dstBps; uint32_t value; int radius; uint32_t out; };
  // White shows how far each pipeline holds: from 8 to 8 bits it is exact at radius 111, down to
  // 249 at 128 and 199 at 175, and gone at 176.
  const Case cases[] = {
      {1, 1, 1, 111, 1},       {1, 1, 255, 111, 255},    {1, 1, 1, 112, 0},
      {1, 1, 255, 128, 249},   {1, 1, 255, 175, 199},      {1, 1, 255, 176, 0},
      {1, 2, 255, 127, 255},   {1, 2, 255, 128, 253},    {1, 2, 255, 224, 0},
      {2, 2, 65535, 111, 65535}, {2, 2, 65535, 128, 65529}, {2, 2, 65535, 224, 0},
  };
  for (const Case& c : cases) {
    // The image is far smaller than the box, so nearly all samples in a sum are repeated edge
    // pixels.
    Planes src(3, 2, 1, c.srcBps, c.value);
    Planes out = GreyBlurAll(src, c.dstBps, c.radius);
    // Fine results are held times 256, so 253 is expected as 64768.
    const uint32_t expect = c.srcBps == 1 && c.dstBps == 2 ? c.out << 8 : c.out;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        ASSERT_EQ(out.Get(0, x, y), expect) << c.srcBps << "->" << c.dstBps << " value " << c.value
                                            << " radius " << c.radius;
  }
}

TEST(GreyLinearBlur, SixteenBitWhiteDoesNotWrapTheRunningSum) {
  // The third pass's sum passes 2^31 at these radii; a signed sum would wrap.
  std::vector<int> radii;
  // Radius 25 has box 51 and shift 1. After two shifted passes the third sum is 65535 * 51^3 / 4,
  // about 2.17e9 and just over 2^31; radius 24 stays at 1.93e9. At shift 2 the same crossing comes
  // at radius 40, where the next loop starts.
  for (int r = 25; r <= 31; ++r) radii.push_back(r);
  for (int r = 40; r <= 47; ++r) radii.push_back(r);
  for (int radius : radii) {
    Planes src(2, 2, 1, 2, 65535);
    Planes out = GreyBlurAll(src, 2, radius);
    EXPECT_EQ(out.Row(0, 0), (Row{65535, 65535})) << radius;
    // White from 8 bits ends as 255 * 256 = 65280, not 65535.
    Planes fine(2, 2, 1, 1, 255);
    EXPECT_EQ(GreyBlurAll(fine, 2, radius).Row(0, 1), (Row{65280, 65280})) << radius;
  }
}

// ---------------------------------------------------------------------------------------
// Colour linear blur.

TEST(ColorPlan, HalfWidthFromRadius) {
  // The expected values fit a radius narrowed to float before it is cut: 0.99999999 becomes 1.0 as
  // a float and gives 1, while 0.9999 stays below 1 and gives 0.
  struct Case { double radius; int p; };
  const Case cases[] = {{0.4, 0}, {0.9999, 0}, {0.99999999, 1}, {1.0, 1}, {2.9, 2}, {10.5, 10}, {27.99999999, 28}};
  for (const Case& c : cases) EXPECT_EQ(MakeColorPlan(c.radius, 255).p, c.p) << c.radius;
}

TEST(ColorPlan, ShiftPlans) {
  using Plan = std::array<int32_t, 6>;
  // A shift comes in where the following sum would not fit 31 bits. For half-width 10 and 255, six
  // passes of 21 reach 2.19e10; a shift of 4 after the fifth brings that to 1.37e9, where 3 would
  // leave 2.73e9.
  struct Case { int p; int32_t max; Plan shifts; };
  const Case cases[] = {
      {6, 255, {0, 0, 0, 0, 0, 0}},   {10, 255, {0, 0, 0, 0, 4, 0}},  {28, 255, {0, 0, 1, 6, 5, 0}},
      {2, 65535, {0, 0, 0, 0, 0, 0}}, {10, 65535, {0, 0, 3, 4, 5, 0}},
  };
  for (const Case& c : cases) {
    const ColorPlan plan = MakeColorPlan(c.p, c.max);
    EXPECT_EQ(plan.shift, c.shifts) << c.p << " " << c.max;
    int total = 0;
    for (int s : plan.shift) total += s;
    // f undoes all shifts and all six passes in one factor, so half-width 10 at 255 has 2^4 /
    // 21^6.
    EXPECT_EQ(plan.f, float(std::pow(2.0, total) / std::pow(2.0 * c.p + 1, 6.0)));
  }
  // Half-width 6 is the last without shifts: 255 * 13^6 is 1.23e9, but 255 * 15^6 would be 2.90e9,
  // over 2^31.
  for (int p = 0; p <= 6; ++p) EXPECT_EQ(MakeColorPlan(p, 255).shift, (Plan{})) << p;
}

TEST(ColorPlan, EverySumStaysBelowTwoToThe31) {
  // The largest sum of each pass, from the largest value shifted by the passes before it.
  for (int32_t max : {255, 65535}) {
    for (int p = 0; p < 512; ++p) {
      const ColorPlan plan = MakeColorPlan(p, max);
      // A uniform area of the largest value is the worst case, since every sample under the box is
      // then at its maximum.
      uint64_t largest = uint64_t(max);
      for (int k = 0; k < 6; ++k) {
        // Worked out in 64 bits, so the check itself cannot wrap. The sum has to fit before its
        // shift, which is why the shift comes after the assertion.
        const uint64_t sum = largest * uint64_t(plan.q);
        ASSERT_LE(sum, 2147483647u) << "max " << max << " P " << p << " pass " << k;
        largest = sum >> plan.shift[k];
      }
    }
  }
}

// The same weights over 27 as in the grey blur, but cut instead of rounded: 56.67 gives 56,
// 7281.67 gives 7281, and the first edge pixel 15.56 gives 15.
TEST(ColorLinearBlur, RowsAndCentreDot) {
  struct Case { const char* name; Row in; int srcBps, dstBps; double radius; Row out; };
  const Case cases[] = {
      {"Eight", {0, 0, 0, 255, 0, 0, 0}, 1, 1, 1, {9, 28, 56, 66, 56, 28, 9}},
      {"Sixteen", {0, 0, 0, 65535, 0, 0, 0}, 2, 2, 1, {2427, 7281, 14563, 16990, 14563, 7281, 2427}},
      {"EightToSixteen", {0, 0, 0, 255, 0, 0, 0}, 1, 2, 1, Scaled({9, 28, 56, 66, 56, 28, 9}, 256)},
      {"EdgesRepeat", {10, 20, 30, 40}, 1, 1, 1, {15, 21, 28, 34}},
      {"Radius04Keeps", {10, 20, 30, 40}, 1, 1, 0.4, {10, 20, 30, 40}},
      {"Radius09999Keeps", {10, 20, 30, 40}, 1, 1, 0.9999, {10, 20, 30, 40}},
      {"Radius099999999Blurs", {10, 20, 30, 40}, 1, 1, 0.99999999, {15, 21, 28, 34}},
  };
  for (const Case& c : cases) {
    Planes src = RowImage(c.in, 3, c.srcBps);
    Planes out = ColorBlurAll(src, c.dstBps, c.radius);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(out.Row(p, 0), c.out) << c.name << " plane " << p;
  }
  Planes dot = CentreDot(3, 1, 255);
  Planes out = ColorBlurAll(dot, 1, 1);
  // 255 * 42 / 729 = 14.69 is cut to 14 beside the centre, where the grey blur has 15.
  for (int p = 0; p < 3; ++p) EXPECT_EQ(out.Row(p, 3), (Row{2, 7, 14, 17, 14, 7, 2})) << p;
  Planes src = RowImage({0, 0, 0, 255, 0, 0, 0}, 3, 1);
  EXPECT_EQ(ColorBlurAll(src, 1, 2.9).bytes, ColorBlurAll(src, 1, 2.0).bytes);
}

// Plane 0 varies from pixel to pixel while the others are flat, so anything that leaks from it
// breaks an even row of 200 or 0.
TEST(ColorLinearBlur, PlanesStayApart) {
  Planes src(9, 5, 3, 1);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) {
      src.Set(0, x, y, (x * 37 + y * 11) % 256);
      src.Set(1, x, y, 200);
      src.Set(2, x, y, 0);
    }
  Planes out = ColorBlurAll(src, 1, 2);
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(out.Row(1, y), Row(9, 200));
    EXPECT_EQ(out.Row(2, y), Row(9, 0));
  }
}

TEST(ColorLinearBlur, UniformAreasAndTruncation) {
  struct Case { int bps; uint32_t value; int p; uint32_t out; };
  // A product that falls just short of a whole number loses a full level: 100 gives 99 at
  // half-width 5, and 1 gives 0. At half-width 10 white comes out whole again.
  std::vector<Case> cases = {{1, 100, 5, 99},    {1, 1, 5, 0},          {1, 255, 9, 254},
                             {1, 255, 10, 255},  {2, 23017, 1, 23016}, {2, 65535, 8, 65534}};
  // Half-widths 1 to 4 keep each of these values exactly.
  for (int p = 1; p <= 4; ++p)
    for (uint32_t v : {1u, 100u, 128u, 255u}) cases.push_back({1, v, p, v});
  for (const Case& c : cases) {
    Planes src(2, 3, 3, c.bps, c.value);
    Planes out = ColorBlurAll(src, c.bps, c.p);
    for (int p = 0; p < 3; ++p)
      EXPECT_EQ(out.Row(p, 1), Row(2, c.out)) << c.bps << " value " << c.value << " P " << c.p;
  }
}

// ---------------------------------------------------------------------------------------
// Real blur.

TEST(RealKernel, RadiiAndWeights) {
  const RealKernel one = MakeRealKernel(1.0);
  ASSERT_EQ(one.r, 3);
  // The centre is a little above the plain Gaussian's 0.3989, because the weights are scaled to
  // add to 1 after the cut at three.
  const float weights[] = {0.39905027f, 0.24203624f, 0.05400558f, 0.00443305f};
  for (int t = 0; t <= 3; ++t) {
    // The weights as printed to eight digits: within half a unit of the last digit.
    EXPECT_NEAR(one.w(t), weights[t], 5e-9) << t;
    EXPECT_EQ(one.w(-t), one.w(t)) << t;
  }
  struct Case { double sigma; int r; };
  // The reach is about 3.33 sigma: 0.3002806 falls just short of 1 and gives 0, 0.3003 passes it.
  // From 179.869 on the limit of 599 is met, and larger sigmas stay there.
  const Case cases[] = {{0.0, 0}, {0.3, 0}, {0.3002806, 0}, {0.3003, 1}, {2.0, 6}, {10.0, 33},
                        {100.0, 333}, {179.86, 598}, {179.869, 599}, {180.2, 599}, {1e6, 599}};
  for (const Case& c : cases) EXPECT_EQ(MakeRealKernel(c.sigma).r, c.r) << c.sigma;
  // Within the 1/256 cut, r is the largest i below sqrt(16 ln 2) sigma.
  for (double sigma : {1.5, 4.0, 7.25, 33.0, 150.0}) {
    const int r = MakeRealKernel(sigma).r;
    // A tap stays while exp(-r^2 / (2 sigma^2)) is above 1/256, which gives the factor 3.3302184.
    // The two checks together pin r: sigma 4 allows 13.32, so r must be 13.
    EXPECT_LT(r, 3.3302184 * sigma) << sigma;
    EXPECT_GE(r + 1, 3.3302184 * sigma) << sigma;
  }
  // Past the tap limit the Gaussian is cut and normalised: the weights still add to 1.
  const RealKernel wide = MakeRealKernel(1e6);
  // The kernel is almost flat here, 1199 weights of about 0.000834 each. The sum is taken in
  // double so that adding them up brings in little error of its own.
  double sum = 0;
  for (int t = -599; t <= 599; ++t) sum += wide.w(t);
  EXPECT_NEAR(sum, 1.0, 1e-4);
  EXPECT_EQ(wide.w(-599), wide.w(599));
}

TEST(RealBlur, FlatAreasTruncate) {
  struct Case { int srcBps, dstBps; uint32_t value; double sigma; uint32_t out; };
  // Whether a level is lost depends on how the float sum falls: 255 comes out as 254 at sigma 2,
  // but whole at sigma 1, where the 16-bit result is 255 * 256 = 65280.
  const Case cases[] = {{1, 1, 1, 1, 0},     {1, 1, 100, 1, 100},       {1, 1, 255, 2, 254},
                        {2, 2, 65535, 3, 65534}, {1, 2, 255, 1, 65280}};
  for (const Case& c : cases) {
    Planes src(5, 4, 3, c.srcBps, c.value);
    Planes out = RealBlurAll(src, c.dstBps, c.sigma);
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < 4; ++y) EXPECT_EQ(out.Row(p, y), Row(5, c.out)) << c.value << " sigma " << c.sigma;
  }
}

TEST(RealBlur, MatchesATwoPassFloatReference) {
  // The reference follows the stated order: float products, float sums from t = -r up,
  // rows first, edges repeated, truncation.
  Planes src(11, 9, 3, 1);
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 11; ++x) src.Set(p, x, y, (x * 53 + y * 29 + p * 71) % 256);
  // Sigma 1.7 gives r = 5, so eleven taps cover the full width of 11 and exceed the height of 9,
  // and repeated edges enter almost everywhere.
  const RealKernel k = MakeRealKernel(1.7);
  Planes out = RealBlurAll(src, 1, 1.7);
  // Clamping a coordinate to the last index is what repeats the edge pixel.
  auto cl = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 11; ++x) {
        // Kept in float and added in rising order, because a double or another order would round
        // differently and could move a value across a whole level.
        float acc = 0.0f;
        for (int t = -k.r; t <= k.r; ++t) {
          const int yy = cl(y + t, 8);
          float h = 0.0f;
          // Samples are weighed at 256 times their value, which the shift by 8 in the assertion
          // takes back.
          for (int u = -k.r; u <= k.r; ++u) h = h + k.w(u) * float(src.Get(p, cl(x + u, 10), yy) << 8);
          acc = acc + k.w(t) * h;
        }
        // Cut twice: a sum just under 25600 becomes 25599, and the shift by 8 gives 99, not 100.
        ASSERT_EQ(out.Get(p, x, y), uint32_t(cl(int32_t(acc) >> 8, 255))) << p << " " << x << " " << y;
      }
}
