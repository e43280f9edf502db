// The control-point mask and blend: constant fill, raw mask at a point, falloff near the largest
// size, margins and blur radii per scale, the refinement curve, the box blur against a plain
// reference, blend extremes and depth refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "ControlPointMask.h"
#include "ControlPointMaskSteps.h"
#include "TestImages.h"
#include "tavThreads.h"

namespace {

using testimg::Get;
using testimg::ImagePtr;
using testimg::Make;
using testimg::Set;

// Describes the first plane of an image by its data, row stride and tile rectangle. It is a view
// that owns nothing, so the image must outlive it. For a colour source the other planes are
// reached through planeDistance, which the callers pass beside it.
MaskPlane PlaneOf(_tavImage* image) {
  return MaskPlane{image->data[0], image->rowStride[0], image->tileRect[0]};
}

// Makes a three-plane image with one colour. The fill callback gets the plane number first, so
// planes 0, 1 and 2 take r, g and b.
ImagePtr Uniform(int32_t w, int32_t h, int32_t bytes, uint32_t r, uint32_t g, uint32_t b) {
  ImagePtr image = Make(w, h, 3, bytes);
  testimg::Fill(image.get(), [&](int32_t k, int32_t, int32_t) { return k == 0 ? r : (k == 1 ? g : b); });
  return image;
}

// ---------------------------------------------------------------------------------------------

struct FillCase {
  // Bytes per sample: 1 gives a full value of 255, 2 gives 65535.
  int32_t bytes;
  float base;
  // The base times the full value, cut off and not rounded: 0.5 * 255 = 127.5 gives 127, and 0.5 *
  // 65535 = 32767.5 gives 32767.
  uint32_t expected;
};

TEST(ControlPointMask, WithoutPointsTheMaskIsTheBaseEffectEverywhere) {
  const FillCase cases[] = {
      {1, 1.0f, 255},   {1, 0.0f, 0},     {1, 0.5f, 127},     {1, 0.3f, 76},  // 0.3f * 255 = 76.5
      {2, 1.0f, 65535}, {2, 0.0f, 0},     {2, 0.5f, 32767},
      {1, 1.5f, 255},   {1, -0.25f, 0},   {2, 2.0f, 65535},   // outside 0..1: kept in range
  };
  for (const FillCase& c : cases) {
    // There are two ways to have no points: a count of 0 with a valid pointer, and a count of 1
    // with a null pointer. Both must end in the constant fill.
    for (int nullPoints = 0; nullPoints < 2; ++nullPoints) {
      ImagePtr src = Uniform(8, 6, c.bytes, 10, 20, 30);
      ImagePtr out = Make(8, 6, 3, c.bytes);
      ImagePtr mask = Make(8, 6, 1, c.bytes);
      // 9 is not an expected value of any case, so a pixel written outside the rectangle is
      // noticed.
      testimg::Fill(mask.get(), [](int32_t, int32_t, int32_t) { return 9u; });
      const tavRect rect{1, 1, 5, 4};
      ControlPointSample point{3, 3, 0.3f, 1.0f, 0.5, 0.5, 0.5};
      const tavSize size{8, 6};
      ASSERT_EQ(0, BuildControlPointMask(nullPoints ? 1 : 0, nullPoints ? nullptr : &point, &size, &rect, src.get(),
                                         c.base, 1.0, out.get(), mask.get()));
      for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
          // The rectangle {1, 1, 5, 4} covers x 1 to 5 and y 1 to 4; its far edges, 6 and 5, are
          // exclusive.
          const bool inside = x >= 1 && x < 6 && y >= 1 && y < 5;
          EXPECT_EQ(inside ? c.expected : 9u, Get(mask.get(), 0, x, y)) << c.bytes << " " << c.base;
        }
    }
  }
}

TEST(ControlPointMask, BlendAtTheExtremesReturnsFilteredOrSourceExactly) {
  for (int32_t bytes : {1, 2}) {
    const uint32_t max = bytes == 1 ? 255 : 65535;
    ImagePtr src = Make(7, 5, 3, bytes);
    ImagePtr filtered = Make(7, 5, 3, bytes);
    testimg::Fill(src.get(), [&](int32_t k, int32_t x, int32_t y) { return testimg::Pattern(k, x, y, max); });
    // The shifted plane number and the swapped x and y give the filtered image a different pattern
    // from the source, so a blend that took the wrong one would be seen.
    testimg::Fill(filtered.get(), [&](int32_t k, int32_t x, int32_t y) { return testimg::Pattern(k + 3, y, x, max); });
    // With no points, base 1.0 fills the mask with the full value and 0.0 fills it with zero, so
    // the blend must return its input without a rounding loss.
    for (float base : {1.0f, 0.0f}) {
      ImagePtr mask = Make(7, 5, 1, bytes);
      ImagePtr out = Make(7, 5, 3, bytes);
      const tavRect rect{0, 0, 7, 5};
      const tavSize size{7, 5};
      ASSERT_EQ(0, BuildControlPointMask(0, nullptr, &size, &rect, src.get(), base, 1.0, out.get(), mask.get()));
      ASSERT_EQ(0, BlendByMask(&rect, src.get(), filtered.get(), mask.get(), out.get()));
      for (int32_t k = 0; k < 3; ++k)
        for (int32_t y = 0; y < 5; ++y)
          for (int32_t x = 0; x < 7; ++x)
            ASSERT_EQ(Get(base == 1.0f ? filtered.get() : src.get(), k, x, y), Get(out.get(), k, x, y));
    }
  }
}

TEST(ControlPointMask, BlendMixesByTheMaskAndMayWriteIntoTheFilteredImage) {
  struct Case {
    int32_t bytes;
    uint32_t filtered, source, m, expected;
  };
  // The expected value is (filtered * m + source * (full - m)) / full, cut off. For 200, 100 and
  // mask 51 that is (10200 + 20400) / 255 = 120. In the fifth case the sum is 65535 * 65535 =
  // 4294836225, which fits in 32 unsigned bits but not in 31.
  const Case cases[] = {
      {2, 65535, 0, 65535, 65535}, {2, 65535, 0, 0, 0},       {2, 1000, 60000, 65535, 1000},
      {2, 65535, 0, 32768, 32768}, {2, 65535, 65535, 40000, 65535},  // the sum needs all 32 bits
      {1, 255, 0, 128, 128},       {1, 200, 100, 51, 120},    {1, 0, 255, 255, 0},
  };
  for (const Case& c : cases) {
    ImagePtr src = Uniform(3, 2, c.bytes, c.source, c.source, c.source);
    ImagePtr filtered = Uniform(3, 2, c.bytes, c.filtered, c.filtered, c.filtered);
    ImagePtr mask = Make(3, 2, 1, c.bytes);
    testimg::Fill(mask.get(), [&](int32_t, int32_t, int32_t) { return c.m; });
    const tavRect rect{0, 0, 3, 2};
    // The filtered image is also the output, so each pixel must be read before its result is
    // stored.
    ASSERT_EQ(0, BlendByMask(&rect, src.get(), filtered.get(), mask.get(), filtered.get()));
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(c.expected, Get(filtered.get(), k, 2, 1)) << c.m;
  }
}

// Wide rows run the blend's vector path and its tail; every 8-bit mask value and the 16-bit
// extremes meet extreme and scattered samples, checked against the plain quotient.
TEST(ControlPointMask, BlendOfWideRowsMatchesThePlainQuotientInPlace) {
  for (const int32_t bytes : {1, 2}) {
    const uint32_t full = bytes == 1 ? 255 : 65535;
    // 269 is odd, so a vector step of any even number of pixels leaves a remainder for the tail
    // code to finish.
    const int32_t w = 256 + 13, h = 5;
    // A repeatable scatter of samples from position and seed. Where x + y + k is a multiple of 5
    // it returns an extreme instead, so extremes meet all kinds of neighbours and mask values.
    const auto value = [&](uint32_t seed, int32_t k, int32_t x, int32_t y) -> uint32_t {
      // The product is unsigned, so its overflow wraps in a defined way and the same position
      // gives the same value on every platform.
      const uint32_t v = (uint32_t(x * 7919 + y * 104729 + k * 1299709) * 2654435761u + seed) >> 7;
      const uint32_t edges[4] = {0, full, full - 1, 1};
      return (x + y + k) % 5 == 0 ? edges[(x / 5 + y) % 4] : v % (full + 1);
    };
    ImagePtr src = Make(w, h, 3, bytes);
    ImagePtr filtered = Make(w, h, 3, bytes);
    ImagePtr mask = Make(w, h, 1, bytes);
    testimg::Fill(src.get(), [&](int32_t k, int32_t x, int32_t y) { return value(11, k, x, y); });
    testimg::Fill(filtered.get(), [&](int32_t k, int32_t x, int32_t y) { return value(977, k, x, y); });
    testimg::Fill(mask.get(), [&](int32_t, int32_t x, int32_t y) {
      // A row of 269 pixels is longer than 256, so each row meets every possible 8-bit mask value.
      if (bytes == 1) return uint32_t(x + y) % 256;
      const uint32_t edges[6] = {0, 1, 32767, 32768, 65534, 65535};
      // Rows 0 and 1 cycle through the six limits, among them 32767 and 32768 on either side of
      // the middle; the rows below use scattered values.
      return y < 2 ? edges[x % 6] : value(5, 0, x, y);
    });
    // The reference must be complete before the blend runs, because the blend overwrites the
    // filtered image it is computed from.
    std::vector<uint32_t> expected;
    for (int32_t k = 0; k < 3; ++k)
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          // A 64-bit mask value makes the products and their sum 64-bit too, so the reference
          // itself has no overflow to worry about.
          const uint64_t m = Get(mask.get(), 0, x, y);
          expected.push_back(uint32_t((Get(filtered.get(), k, x, y) * m + Get(src.get(), k, x, y) * (full - m)) / full));
        }
    const tavRect rect{0, 0, w, h};
    ASSERT_EQ(0, BlendByMask(&rect, src.get(), filtered.get(), mask.get(), filtered.get()));
    // i advances in the same plane, row, column order in which the expected values were pushed;
    // the loops must stay nested alike.
    size_t i = 0;
    for (int32_t k = 0; k < 3; ++k)
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x, ++i)
          ASSERT_EQ(expected[i], Get(filtered.get(), k, x, y)) << bytes << "-byte, plane " << k << " at " << x << "," << y;
  }
}

TEST(ControlPointMask, DepthMismatchIsRefusedWithNothingWritten) {
  ImagePtr src8 = Uniform(4, 4, 1, 1, 2, 3);
  ImagePtr src16 = Uniform(4, 4, 2, 1, 2, 3);
  ImagePtr grey = Make(4, 4, 1, 1);
  ImagePtr mask8 = Make(4, 4, 1, 1);
  ImagePtr mask16 = Make(4, 4, 1, 2);
  // 77 marks the mask, so that a refused call which had already started writing would leave a
  // trace.
  testimg::Fill(mask8.get(), [](int32_t, int32_t, int32_t) { return 77u; });
  const tavRect rect{0, 0, 4, 4};
  const tavSize size{4, 4};
  ControlPointSample point{1, 1, 0.3f, 1.0f, 0, 0, 0};
  // Count 0 takes the constant fill and count 1 the computed mask; the depth check has to come
  // before both.
  for (int32_t count : {0, 1}) {
    EXPECT_EQ(83, BuildControlPointMask(count, &point, &size, &rect, src8.get(), 1.0f, 1.0, src16.get(), mask8.get()));
    // The depths agree here, but the image has a single plane where three are needed, and it is
    // refused with the same code.
    EXPECT_EQ(83, BuildControlPointMask(count, &point, &size, &rect, grey.get(), 1.0f, 1.0, grey.get(), mask8.get()));
    // A mask of the other sample size would be written past its rows.
    EXPECT_EQ(83, BuildControlPointMask(count, &point, &size, &rect, src8.get(), 1.0f, 1.0, src8.get(), mask16.get()));
  }
  EXPECT_EQ(77u, Get(mask8.get(), 0, 2, 2));
  ImagePtr out = Uniform(4, 4, 1, 9, 9, 9);
  // The blend refuses a filtered image of another depth, then an output of another depth, then
  // single-plane images. Only the first of these calls is given the image that is checked for 9
  // afterwards.
  EXPECT_EQ(83, BlendByMask(&rect, src8.get(), src16.get(), mask8.get(), out.get()));
  EXPECT_EQ(83, BlendByMask(&rect, src8.get(), src8.get(), mask8.get(), src16.get()));
  EXPECT_EQ(83, BlendByMask(&rect, grey.get(), grey.get(), mask8.get(), grey.get()));
  EXPECT_EQ(9u, Get(out.get(), 0, 0, 0));
}

TEST(ControlPointMask, RectanglesOutsideTheTilesAreRefused) {
  ImagePtr src = Uniform(8, 8, 1, 1, 2, 3);
  // The image is 8 by 8, but the mask's tile holds only x and y from 0 to 3. The rectangle below
  // runs from 2 to 5 and so asks for pixels the mask has no memory for.
  ImagePtr mask = Make(8, 8, 1, 1, tavRect{0, 0, 4, 4});
  const tavSize size{8, 8};
  const tavRect rect{2, 2, 4, 4};  // beyond the mask's tile
  ControlPointSample point{1, 1, 0.3f, 1.0f, 0, 0, 0};
  EXPECT_EQ(80, BuildControlPointMask(0, nullptr, &size, &rect, src.get(), 1.0f, 1.0, src.get(), mask.get()));
  EXPECT_EQ(80, BuildControlPointMask(1, &point, &size, &rect, src.get(), 1.0f, 1.0, src.get(), mask.get()));
  EXPECT_EQ(80, BlendByMask(&rect, src.get(), src.get(), mask.get(), src.get()));
  ImagePtr fullMask = Make(8, 8, 1, 1);
  // 6 + 4 = 10 passes the image size of 8. The mask has its full tile here, so it is the image
  // bounds that cause the refusal.
  const tavRect outside{6, 6, 4, 4};  // leaves the image
  EXPECT_EQ(80, BuildControlPointMask(1, &point, &size, &outside, src.get(), 1.0f, 1.0, src.get(), fullMask.get()));
  // The rectangle and mask fit this time; the scale of 0.0 is what gets refused.
  EXPECT_EQ(80, BuildControlPointMask(1, &point, &size, &rect, src.get(), 1.0f, 0.0, src.get(), fullMask.get()));
}

// ---------------------------------------------------------------------------------------------

TEST(ControlPointMask, WeightTableAndIndex) {
  // Entry i is 1e6 / (i / 5 + 1)^3 with a whole-number division, so the weight drops in steps of
  // five entries: 1e6, then 1e6 / 8 = 125000, then 1e6 / 27. For the last entry, 19999 / 5 + 1 =
  // 4000 and 1e6 / 4000^3 = 1.5625e-5.
  const float* table = ControlPointWeightTable();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(1e6f, table[i]);
  for (int i = 5; i < 10; ++i) EXPECT_EQ(125000.0f, table[i]);
  EXPECT_EQ(float(1e6 / 27.0), table[10]);
  EXPECT_EQ(1.5625e-5f, table[19999]);

  struct Case {
    float score;
    int32_t index;
  };
  // The index is the score / 32768 + 1, kept in 1 to 19999. A score of 32767.9 still gives 1, and
  // 32768 gives 2. 3e9 is past the range of a 32-bit integer, so the limit has to apply before the
  // conversion; infinity and NaN land on the last entry, the smallest weight.
  const Case cases[] = {
      {0.0f, 1},        {32767.9f, 1},       {32768.0f, 2},    {-5.0f, 1},
      {19998.0f * 32768.0f, 19999},           {3e9f, 19999},    {1e30f, 19999},
      {std::numeric_limits<float>::infinity(), 19999},        {std::nanf(""), 19999},
  };
  for (const Case& c : cases) EXPECT_EQ(c.index, ControlPointWeightIndex(c.score)) << c.score;
}

TEST(ControlPointMask, WeightTableIsFilledOnceUnderConcurrentFirstUse) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes a slot of its own and the vector never
  // moves under them.
  std::vector<float> seen(8);
  // Entry 7 lies in the second step of the table, so a thread that read it before the table was
  // filled would not see 125000.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&seen, i] { seen[size_t(i)] = ControlPointWeightTable()[7]; });
  for (std::thread& t : threads) t.join();
  for (float v : seen) EXPECT_EQ(125000.0f, v);
}

TEST(ControlPointMask, PointKeys) {
  const tavSize size{3000, 2000};
  // Position is in full-size pixels: at scale 0.25, (100, 60) becomes (25, 15). Colours run from 0
  // to 1 and are multiplied by 65536, which makes them 16384, 32768 and 65536.
  ControlPointSample p{100, 60, 0.3f, 0.5f, 0.25, 0.5, 1.0};
  const ControlPointKey key = MakeControlPointKey(p, size, 0.25);
  EXPECT_EQ(25.0f, key.cx);
  EXPECT_EQ(15.0f, key.cy);
  // With size 0.3 the divisor is (180 + 5) * 5000 * 0.25 * 0.5 = 115625, where 5000 is width plus
  // height, so the falloff is about 13284 per pixel of distance.
  EXPECT_EQ(float(1.536e9 / ((double(600.0f * 0.3f) + 5.0) * 5000.0 * 0.25 * 0.5)), key.falloff);
  EXPECT_EQ(0.5f, key.opacity);
  // The key holds the colour as half the sum, here 57344, and two differences: green less red,
  // doubled (32768), and green less blue (-32768).
  EXPECT_EQ((16384 + 32768 + 65536) / 2, key.kL);
  EXPECT_EQ((32768 - 16384) * 2, key.kRG);
  EXPECT_EQ(32768 - 65536, key.kGB);

  // Near the largest size the falloff fades: half at 0.96, none at 1.0.
  p.size = 0.96f;
  // The falloff without the fade. Above 0.92 it is multiplied by |1 - size| * 12.5, which starts
  // at 1 for 0.92, so there is no jump, and gives 0.04 * 12.5 = 0.5 for 0.96.
  const float plain = float(1.536e9 / ((double(600.0f * 0.96f) + 5.0) * 5000.0 * 0.25 * 0.5));
  EXPECT_NEAR(0.5, MakeControlPointKey(p, size, 0.25).falloff / plain, 1e-6);
  p.size = 1.0f;
  EXPECT_EQ(0.0f, MakeControlPointKey(p, size, 0.25).falloff);
  // Sizes from stored data are kept in 0..1; a size that would zero the divisor stays finite.
  p.size = -1.0f / 120.0f;
  EXPECT_TRUE(std::isfinite(MakeControlPointKey(p, size, 0.25).falloff));
  // NaN fails every ordinary comparison, so a range limit has to be written with it in mind; the
  // key must be finite here too.
  p.size = std::nanf("");
  EXPECT_TRUE(std::isfinite(MakeControlPointKey(p, size, 0.25).falloff));
}

// Raw mask of one point over a uniform image of the point's own colour.
std::vector<uint32_t> RawMask(int32_t bytes, float size, float base, int32_t w, int32_t h, ControlPointSample point) {
  const uint32_t max = bytes == 1 ? 255 : 65535;
  // Mid grey in both depths: 128 / 256 and 32768 / 65536 are both 0.5, so the point's colour
  // equals the pixel's with no remainder. The colour terms are then zero, and distance alone
  // shapes the mask.
  const uint32_t v = bytes == 1 ? 128 : 32768;
  ImagePtr src = Uniform(w, h, bytes, v, v, v);
  ImagePtr dst = Make(w, h, 1, bytes);
  // The point was passed by value, so the size and colour set here do not reach the caller's copy.
  point.size = size;
  point.red = point.green = point.blue = double(v) / (bytes == 1 ? 256.0 : 65536.0);
  const ControlPointKey key = MakeControlPointKey(point, tavSize{w, h}, 1.0);
  const tavRect work{0, 0, w, h};
  if (bytes == 1)
    ComputeControlPointMask8(1, &key, PlaneOf(src.get()), src->planeDistance[0], w, h, base, work, PlaneOf(dst.get()));
  else
    ComputeControlPointMask16(1, &key, PlaneOf(src.get()), src->planeDistance[0], w, h, base, work, PlaneOf(dst.get()));
  // Collected row by row, so the callers find pixel (x, y) at y * w + x.
  std::vector<uint32_t> values;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) values.push_back(Get(dst.get(), 0, x, y));
  (void)max;
  return values;
}

TEST(ControlPointMask, RawMaskAtThePointIsJustBelowFull) {
  const ControlPointSample point{5, 4, 0.3f, 1.0f, 0, 0, 0};
  // At the point the score is 0 and the weight 1e6, against a fixed 25 for the base. With base 0
  // that gives 1e6 / 1000025 * 255 = 254.99, cut off to 254; in 16 bits it is 65533.36, cut off to
  // 65533. The index picks column 5 of row 4.
  EXPECT_EQ(254u, RawMask(1, 0.3f, 0.0f, 11, 9, point)[4 * 11 + 5]);
  EXPECT_EQ(65533u, RawMask(2, 0.3f, 0.0f, 11, 9, point)[4 * 11 + 5]);
}

TEST(ControlPointMask, RawMaskFallsWithDistanceUnlessThePointActsOnColourAlone) {
  const ControlPointSample point{0, 0, 0.0f, 1.0f, 0, 0, 0};
  const int32_t w = 300, h = 4;
  const std::vector<uint32_t> small = RawMask(1, 0.0f, 0.0f, w, h, point);
  EXPECT_EQ(254u, small[0]);
  EXPECT_LT(small[w - 1], small[0]);
  // Neighbours may be equal because the weight table falls in steps and the result is cut to whole
  // numbers; what is ruled out is a rise.
  for (int32_t x = 1; x < w; ++x) EXPECT_LE(small[size_t(x)], small[size_t(x - 1)]);
  // Size 1.0: the distance no longer counts; the same colour gives the point's value everywhere.
  for (uint32_t v : RawMask(1, 1.0f, 0.0f, w, h, point)) EXPECT_EQ(254u, v);
  // Far from a tiny point the base effect holds: the weight there is negligible against 25.
  const std::vector<uint32_t> based = RawMask(2, 0.0f, 0.5f, 3000, 1, point);
  // The weight at the far end is around 2e-5, so the result stays at the base: 0.5 * 65535 =
  // 32767.5, cut off to 32767.
  EXPECT_EQ(32767u, based[2999]);
}

// The raw mask value written out plainly from its formula, for a reference.
uint32_t ReferenceRaw(int32_t bytes, const std::vector<ControlPointSample>& points, tavSize size, double scale,
                      float base, uint32_t r, uint32_t g, uint32_t b, int32_t x, int32_t y) {
  // 8-bit samples are shifted up by 8 so that both depths are compared with the point's colour on
  // the same 16-bit scale: 128 becomes 32768.
  const int32_t shift = bytes == 1 ? 8 : 0;
  const float full = bytes == 1 ? 255.0f : 65535.0f;
  const int32_t R = int32_t(r) << shift, G = int32_t(g) << shift, B = int32_t(b) << shift;
  const int32_t L = (R + G + B) >> 1, RG = (G - R) * 2, GB = G - B;
  // The base effect enters the weighted mean like one more point with the constant weight 25. The
  // divisor therefore cannot be zero, even with no points.
  float num = 25.0f * base;
  float den = 25.0f;
  for (const ControlPointSample& p : points) {
    const float cx = float(p.x * scale), cy = float(p.y * scale);
    const float sizeTerm = 600.0f * p.size;
    // Width and height are those of the full image, while the distance below is measured in scaled
    // pixels; the scale in the divisor makes up for that.
    float F = float(1.536e9 / ((double(sizeTerm) + 5.0) * double(size.width + size.height) * scale * 0.5));
    if (p.size > 0.92) F = float(F * (std::fabs(1.0 - p.size) * 12.5));
    const int32_t pr = int32_t(p.red * 65536.0), pg = int32_t(p.green * 65536.0), pb = int32_t(p.blue * 65536.0);
    const int32_t kL = (pr + pg + pb) / 2, kRG = (pg - pr) * 2, kGB = pg - pb;
    const float dx = float(x) - cx, dy = float(y) - cy;
    // The score is added up one float step at a time, in this order. The test asks for exact
    // equality, so regrouping the sums could change a rounding and with it a result.
    float s = std::sqrt(dx * dx + dy * dy) * F;
    s = s + float(std::abs(L - kL)) * 90.0f;
    s = s + float(std::abs(RG - kRG)) * 170.0f;
    s = s + float(std::abs(GB - kGB)) * 170.0f;
    // No upper limit is needed for the points tested here: the distance term stays near 1e8 and
    // the colour terms below that, while the table's last entry begins at about 6.5e8.
    const int32_t index = int32_t(s) / 32768 + 1;
    const double k = double(index / 5 + 1);
    const float w = float(1e6 / (k * k * k));
    den = den + w;
    num = num + w * p.opacity;
  }
  const float v = num / den * full;
  return v <= 0.0f ? 0u : (v >= full ? uint32_t(full) : uint32_t(v));
}

TEST(ControlPointMask, RawMaskFollowsItsFormulaExactly) {
  // The list covers the special sizes: 0.96 lies in the fading range and 1.0 acts through colour
  // alone. At scale 1.0 the second and third points lie outside the 64 by 40 image and must still
  // count.
  const std::vector<ControlPointSample> points = {
      {30, 20, 0.3f, 1.0f, 0.8, 0.2, 0.1},
      {100, 60, 0.05f, 0.25f, 0.1, 0.9, 0.4},
      {5, 70, 0.96f, 0.6f, 0.5, 0.5, 0.5},
      {64, 8, 1.0f, 0.0f, 0.05, 0.05, 0.95},
  };
  for (int32_t bytes : {1, 2})
    for (double scale : {1.0, 0.5}) {
      const uint32_t max = bytes == 1 ? 255 : 65535;
      const int32_t w = 64, h = 40;
      // The full size grows as the scale shrinks, 128 by 80 at 0.5, so the scaled image stays 64
      // by 40 and the points are given in full-size pixels.
      const tavSize size{int32_t(w / scale), int32_t(h / scale)};
      ImagePtr src = Make(w, h, 3, bytes);
      testimg::Fill(src.get(), [&](int32_t k, int32_t x, int32_t y) { return testimg::Pattern(k, x, y, max); });
      ImagePtr dst = Make(w, h, 1, bytes);
      std::vector<ControlPointKey> keys;
      for (const ControlPointSample& p : points) keys.push_back(MakeControlPointKey(p, size, scale));
      const tavRect work{0, 0, w, h};
      if (bytes == 1)
        ComputeControlPointMask8(4, keys.data(), PlaneOf(src.get()), src->planeDistance[0], w, h, 0.35f, work,
                                 PlaneOf(dst.get()));
      else
        ComputeControlPointMask16(4, keys.data(), PlaneOf(src.get()), src->planeDistance[0], w, h, 0.35f, work,
                                  PlaneOf(dst.get()));
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t expected = ReferenceRaw(bytes, points, size, scale, 0.35f, Get(src.get(), 0, x, y),
                                                 Get(src.get(), 1, x, y), Get(src.get(), 2, x, y), x, y);
          ASSERT_EQ(expected, Get(dst.get(), 0, x, y)) << bytes << " " << scale << " at " << x << "," << y;
        }
    }
}

// ---------------------------------------------------------------------------------------------

TEST(ControlPointMask, MarginAndUnion) {
  struct Case {
    double scale;
    tavRect rect;
    tavSize clip;
    tavRect expected;
  };
  // The margin is 24 times the scale on each side, then clipped. At 0.125 it is 3, so 100 becomes
  // 97 and 50 becomes 56. In the last case it is 6: x runs from -4 to 18 and is cut to 0 to 14,
  // while y ends at 19, inside the 20.
  const Case cases[] = {
      {1.0, {100, 100, 50, 40}, {1000, 800}, {76, 76, 98, 88}},
      {0.125, {100, 100, 50, 40}, {1000, 800}, {97, 97, 56, 46}},
      {0.25, {2, 3, 10, 10}, {14, 20}, {0, 0, 14, 19}},
  };
  for (const Case& c : cases) {
    tavRect out{};
    EXPECT_EQ(0, ControlPointMarginRect(&c.rect, &c.clip, &out, c.scale));
    EXPECT_EQ(c.expected.x, out.x);
    EXPECT_EQ(c.expected.y, out.y);
    EXPECT_EQ(c.expected.w, out.w);
    EXPECT_EQ(c.expected.h, out.h);
  }
  tavRect a{10, 20, 5, 5};
  const tavRect b{0, 22, 3, 10};
  // The output is also the first input, so both far edges must be worked out before x and y are
  // replaced. Here they are x 15 and y 32, which gives 15 wide and 12 high.
  UnionRect(&a, &b, &a);
  EXPECT_EQ(0, a.x);
  EXPECT_EQ(20, a.y);
  EXPECT_EQ(15, a.w);
  EXPECT_EQ(12, a.h);
}

// The box average written out plainly: clamped to the tile, sum * (1 / n^2) truncated.
std::vector<uint32_t> ReferenceBlur(_tavImage* image, const tavRect& rect, int32_t r) {
  // Samples are limited to the tile, not to the blurred rectangle: pixels around the rectangle
  // count when the tile holds them, and the tile's edge pixels repeat beyond it.
  const tavRect& t = image->tileRect[0];
  const int32_t n = 2 * r + 1;
  std::vector<uint32_t> out;
  for (int32_t y = rect.y; y < rect.y + rect.h; ++y)
    for (int32_t x = rect.x; x < rect.x + rect.w; ++x) {
      int64_t sum = 0;
      for (int32_t dy = -r; dy <= r; ++dy)
        for (int32_t dx = -r; dx <= r; ++dx) {
          const int32_t sx = std::min(std::max(x + dx, t.x), t.x + t.w - 1);
          const int32_t sy = std::min(std::max(y + dy, t.y), t.y + t.h - 1);
          sum += Get(image, 0, sx, sy);
        }
      // Multiplies by the reciprocal instead of dividing, because the result is cut off and a
      // different rounding could end on the neighbouring whole number.
      out.push_back(uint32_t(int64_t(double(sum) * (1.0 / (n * n)))));
    }
  return out;
}

TEST(ControlPointMask, BoxBlurMatchesThePlainAverageInPlace) {
  struct Case {
    int32_t bytes;
    int32_t radius;
    tavRect tile;
    tavRect rect;
  };
  const Case cases[] = {
      {1, 2, {3, 2, 20, 17}, {3, 2, 20, 17}},   // the whole tile: every edge repeats
      {1, 6, {0, 0, 30, 25}, {4, 5, 13, 9}},    // inside, reaching past the edges
      {2, 2, {5, 5, 16, 12}, {6, 5, 15, 12}},
      {2, 18, {0, 0, 50, 44}, {10, 12, 30, 20}},
      {1, 1, {0, 0, 1, 1}, {0, 0, 1, 1}},
      // Wide enough to be split over threads, and further inside than the radius on every side:
      // the split reads a copy of only what the blur reaches, which holds no edge of the tile.
      {1, 3, {0, 0, 400, 40}, {20, 8, 300, 20}},
      {2, 3, {0, 0, 400, 40}, {20, 8, 300, 20}},
  };
  // Puts the thread count back from a destructor, so it also happens when an ASSERT leaves the
  // test early.
  struct RestoreThreads {
    ~RestoreThreads() { tav::SetThreadCount(0); }
  } restore;
  tav::SetThreadCount(2);
  for (const Case& c : cases) {
    const uint32_t max = c.bytes == 1 ? 255 : 65535;
    ImagePtr image = Make(400, 60, 1, c.bytes, c.tile, 6);
    testimg::Fill(image.get(), [&](int32_t, int32_t x, int32_t y) { return testimg::Pattern(0, x, y, max); });
    // An untouched twin of the image, needed because the blur works in place and pixels outside
    // the rectangle must be shown to be unchanged.
    ImagePtr before = Make(400, 60, 1, c.bytes, c.tile, 6);
    testimg::Fill(before.get(), [&](int32_t, int32_t x, int32_t y) { return testimg::Pattern(0, x, y, max); });
    // Taken before the blur, which overwrites the samples the reference reads.
    const std::vector<uint32_t> expected = ReferenceBlur(image.get(), c.rect, c.radius);
    if (c.bytes == 1)
      BoxBlurMask8(PlaneOf(image.get()), c.rect, c.radius);
    else
      BoxBlurMask16(PlaneOf(image.get()), c.rect, c.radius);
    size_t i = 0;
    // Walks the whole tile, not just the rectangle. The expected values are used up only inside
    // it, in the row order ReferenceBlur wrote them.
    for (int32_t y = c.tile.y; y < c.tile.y + c.tile.h; ++y)
      for (int32_t x = c.tile.x; x < c.tile.x + c.tile.w; ++x) {
        const bool inside = x >= c.rect.x && x < c.rect.x + c.rect.w && y >= c.rect.y && y < c.rect.y + c.rect.h;
        if (inside)
          ASSERT_EQ(expected[i++], Get(image.get(), 0, x, y)) << c.radius << " at " << x << "," << y;
        else
          ASSERT_EQ(Get(before.get(), 0, x, y), Get(image.get(), 0, x, y));
      }
  }
  // Radius 0 leaves the rectangle as it is.
  ImagePtr image = Make(9, 9, 1, 1);
  testimg::Fill(image.get(), [](int32_t, int32_t x, int32_t y) { return testimg::Pattern(0, x, y, 255); });
  BoxBlurMask8(PlaneOf(image.get()), tavRect{0, 0, 9, 9}, 0);
  EXPECT_EQ(testimg::Pattern(0, 4, 4, 255), Get(image.get(), 0, 4, 4));
}

TEST(ControlPointMask, RefinementCurve) {
  const MaskRefineConstants c8 = MaskRefineConstantsFor(1);
  const MaskRefineConstants c16 = MaskRefineConstantsFor(2);
  EXPECT_EQ(3, c8.threshold);
  EXPECT_EQ(0.97327244f, c8.c1);
  EXPECT_EQ(0.9f, c8.c2);
  EXPECT_EQ(655, c16.threshold);
  EXPECT_EQ(4.8974552f, c16.c1);
  EXPECT_EQ(196.49998f, c16.c2);
  struct Case {
    int32_t bytes, a, g;
  };
  // Up to the threshold a difference passes unchanged; beyond it the curve flattens, so 4 gives 3
  // and 255 gives only 47. The 16-bit pair 655 and 656 checks the same seam.
  const Case cases[] = {{1, 0, 0}, {1, 3, 3}, {1, 4, 3}, {1, 255, 47}, {2, 655, 655}, {2, 656, 655}, {2, 65535, 11717}};
  for (const Case& c : cases) EXPECT_EQ(c.g, MaskRefineCurve(c.bytes, c.a)) << c.a;

  // Small differences take the blurred value; large ones move only part of the way, both ways.
  ImagePtr mask = Make(4, 1, 1, 1);
  ImagePtr blurred = Make(4, 1, 1, 1);
  const uint32_t sharp[4] = {0, 0, 255, 100};
  const uint32_t blur[4] = {3, 255, 0, 97};
  // The mask moves toward the blurred value by the curve of their difference. 0 toward 255 moves
  // by 47, 255 toward 0 ends at 255 - 47 = 208, and the differences of 3 are taken in full, giving
  // 3 and 97.
  const uint32_t expected[4] = {3, 47, 208, 97};
  for (int32_t x = 0; x < 4; ++x) {
    Set(mask.get(), 0, x, 0, sharp[x]);
    Set(blurred.get(), 0, x, 0, blur[x]);
  }
  RefineControlPointMask8(PlaneOf(mask.get()), PlaneOf(blurred.get()), tavRect{0, 0, 4, 1});
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(expected[x], Get(mask.get(), 0, x, 0));
}

// The build follows raw mask, copy, two blurs and refinement with the margins and radii of the
// scale: checked against the steps run by hand with the expected rectangles.
TEST(ControlPointMask, BuildUsesTheMarginsAndRadiiOfTheScale) {
  struct Case {
    double scale;
    // These are 24, 6, 18 and 18 times the scale, cut off: at 0.125 the first radius is 0.75, so
    // 0, and the second is 2.25, so 2.
    int32_t margin, r1, r2, grow;
    int32_t bytes;
  };
  const Case cases[] = {{1.0, 24, 6, 18, 18, 1}, {0.125, 3, 0, 2, 2, 2}, {0.5, 12, 3, 9, 9, 1}};
  for (const Case& c : cases) {
    // The reciprocal of the scale, rounded: 1, 8 and 2. The full size is multiplied by it so that
    // the scaled image is 160 by 120 in every case.
    const int32_t d = int32_t(1.0 / c.scale + 0.5);
    const tavSize full{160 * d, 120 * d};
    const int32_t w = 160, h = 120;
    const uint32_t max = c.bytes == 1 ? 255 : 65535;
    ImagePtr src = Make(w, h, 3, c.bytes);
    testimg::Fill(src.get(), [&](int32_t k, int32_t x, int32_t y) {
      return (uint32_t((x / 20 + y / 15 + k) % 4) * max) / 3;  // blocks with hard edges
    });
    ControlPointSample points[2] = {{40 * d, 30 * d, 0.2f, 1.0f, 0.5, 0.2, 0.9},
                                    {120 * d, 90 * d, 0.05f, 0.0f, 0.1, 0.6, 0.3}};
    const tavRect rect{30, 20, 90, 70};
    ImagePtr mask = Make(w, h, 1, c.bytes);
    ImagePtr out = Make(w, h, 3, c.bytes);
    ASSERT_EQ(0, BuildControlPointMask(2, points, &full, &rect, src.get(), 0.4f, c.scale, out.get(), mask.get()));

    const int32_t size[2] = {w, h};
    // At scale 1 the top edge becomes 20 - 24 = -4 and is clipped to 0, so the case also covers a
    // margin that leaves the image.
    tavRect work{rect.x - c.margin, rect.y - c.margin, rect.w + 2 * c.margin, rect.h + 2 * c.margin};
    tavRectClip(&work, size);
    ImagePtr scratch = Make(w, h, 1, c.bytes, work);
    const ControlPointKey keys[2] = {MakeControlPointKey(points[0], full, c.scale),
                                     MakeControlPointKey(points[1], full, c.scale)};
    ImagePtr sharp = Make(w, h, 1, c.bytes);
    // The second blur reads r2 pixels around the rectangle, and these must already be blurred
    // once, so the first blur covers the rectangle grown by that much. It reads r1 further out: 18
    // + 6 = 24, the margin at scale 1.
    tavRect wide{rect.x - c.grow, rect.y - c.grow, rect.w + 2 * c.grow, rect.h + 2 * c.grow};
    tavRectClip(&wide, size);
    if (c.bytes == 1) {
      ComputeControlPointMask8(2, keys, PlaneOf(src.get()), src->planeDistance[0], w, h, 0.4f, work,
                               PlaneOf(scratch.get()));
    } else {
      ComputeControlPointMask16(2, keys, PlaneOf(src.get()), src->planeDistance[0], w, h, 0.4f, work,
                                PlaneOf(scratch.get()));
    }
    // The sharp mask has to be copied before the blurs, which overwrite the scratch image in
    // place; the refinement needs both.
    ASSERT_EQ(0, tavImageCopyRect(scratch.get(), sharp.get(), &rect, 1));
    if (c.bytes == 1) {
      BoxBlurMask8(PlaneOf(scratch.get()), wide, c.r1);
      BoxBlurMask8(PlaneOf(scratch.get()), rect, c.r2);
      RefineControlPointMask8(PlaneOf(sharp.get()), PlaneOf(scratch.get()), rect);
    } else {
      BoxBlurMask16(PlaneOf(scratch.get()), wide, c.r1);
      BoxBlurMask16(PlaneOf(scratch.get()), rect, c.r2);
      RefineControlPointMask16(PlaneOf(sharp.get()), PlaneOf(scratch.get()), rect);
    }
    uint32_t lo = max, hi = 0;
    for (int32_t y = rect.y; y < rect.y + rect.h; ++y)
      for (int32_t x = rect.x; x < rect.x + rect.w; ++x) {
        ASSERT_EQ(Get(sharp.get(), 0, x, y), Get(mask.get(), 0, x, y)) << c.scale << " at " << x << "," << y;
        lo = std::min(lo, Get(mask.get(), 0, x, y));
        hi = std::max(hi, Get(mask.get(), 0, x, y));
      }
    // Two constant masks would also pass the comparison above, so the mask is required to vary
    // within the rectangle.
    EXPECT_LT(lo, hi);  // the points shape the mask
  }
}

// The raw mask, refinement and blend split their rows over threads: any count gives the same bytes.
TEST(ControlPointMask, MaskAndBlendAreTheSameForAnyNumberOfThreads) {
  struct RestoreThreads {
    ~RestoreThreads() { tav::SetThreadCount(0); }
  } restore;
  for (int32_t bytes : {1, 2}) {
    const int32_t w = 300, h = 260;
    const uint32_t max = bytes == 1 ? 255 : 65535;
    ImagePtr src = Make(w, h, 3, bytes);
    testimg::Fill(src.get(), [&](int32_t k, int32_t x, int32_t y) { return uint32_t((x * 7 + y * 13 + k * 50) % 256) * max / 255; });
    ImagePtr filtered = Make(w, h, 3, bytes);
    testimg::Fill(filtered.get(), [&](int32_t k, int32_t x, int32_t y) { return uint32_t((x + 2 * y + k) % 256) * max / 255; });
    const tavSize full{w, h};
    ControlPointSample points[2] = {{80, 60, 0.3f, 1.0f, 0.5, 0.2, 0.9}, {220, 200, 0.1f, 0.2f, 0.1, 0.6, 0.3}};
    const tavRect rect{10, 12, 270, 230};
    std::vector<uint32_t> reference;
    // One thread runs first and sets the reference for eight. The mask and output are new in each
    // round, so no result can carry over.
    for (int32_t threads : {1, 8}) {
      tav::SetThreadCount(threads);
      ImagePtr mask = Make(w, h, 1, bytes);
      ImagePtr out = Make(w, h, 3, bytes);
      ASSERT_EQ(0, BuildControlPointMask(2, points, &full, &rect, src.get(), 0.6f, 1.0, filtered.get(), mask.get()));
      ASSERT_EQ(0, BlendByMask(&rect, src.get(), filtered.get(), mask.get(), out.get()));
      std::vector<uint32_t> result;
      for (int32_t y = rect.y; y < rect.y + rect.h; ++y)
        for (int32_t x = rect.x; x < rect.x + rect.w; ++x) {
          // Stores the mask value and the three blended planes for each pixel, so one vector
          // comparison covers both functions.
          result.push_back(Get(mask.get(), 0, x, y));
          for (int32_t k = 0; k < 3; ++k) result.push_back(Get(out.get(), k, x, y));
        }
      if (reference.empty())
        reference = result;
      else
        EXPECT_EQ(reference, result) << bytes << "-byte samples, " << threads << " threads";
    }
  }
}

TEST(ControlPointMask, AtScaleOneEighthTheFirstBlurChangesNothing) {
  ImagePtr image = Make(20, 20, 1, 1);
  testimg::Fill(image.get(), [](int32_t, int32_t x, int32_t y) { return testimg::Pattern(0, x, y, 255); });
  // 6 * 0.125 = 0.75 is cut off to a radius of 0, and a one-pixel box leaves each sample as it
  // was.
  BoxBlurMask8(PlaneOf(image.get()), tavRect{0, 0, 20, 20}, int32_t(6 * 0.125));
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(testimg::Pattern(0, x, y, 255), Get(image.get(), 0, x, y));
}

}  // namespace
