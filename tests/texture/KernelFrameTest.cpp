// The kernel frame on its own: what its readers, writers and samplers read and write, that every
// level writes the same bytes wherever a row starts, the pass loop's cancel query, the reach of
// the host's blurs and the noise tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "KernelFrame.h"
#include "PointTestImages.h"
#include "pl/crt_rand.h"

namespace {

using pointtest::TestImage;
using namespace tav::kernel;

// Writes value(x, y) for every pixel of rect through a Writer of the level.
template <int32_t Level, typename Sample, typename Value>
void WriteAll(_tavImage* out, const tavRect& rect, const Value& value) {
  Writer<Level, Sample> w;
  // ASSERT_TRUE leaves just this function when it fails. The caller carries on, and WriteAtLevel
  // then finds the missing pixels in its own check.
  ASSERT_TRUE(w.Open(out, rect));
  for (int32_t y = rect.y; y < rect.y + rect.h; ++y) {
    // Put takes no position and moves on by one pixel, so every row has to be started again at
    // rect.x.
    w.Start(rect.x, y);
    for (int32_t x = rect.x; x < rect.x + rect.w; ++x) w.Put(value(x, y, 0), value(x, y, 1), value(x, y, 2));
  }
}

// Writes a pattern at one level, checks it against the conversion worked out here, and returns the
// bytes so that levels can be compared. The switch is needed because the level is a template
// argument of Writer and cannot be passed in at run time.
template <typename Sample>
std::vector<uint8_t> WriteAtLevel(int32_t level, int32_t width, const tavRect& rect) {
  TestImage out(width, 3, int32_t(sizeof(Sample)));
  // Runs from -100 to 2199, so rows contain values below 0 and above 2047 as well as ordinary
  // ones: (0, 0) in plane 0 gives -100, written as 0, and x = 62 gives 2194, written as 255.
  const auto value = [](int32_t x, int32_t y, int p) { return (x * 37 + y * 11 + p * 500) % 2300 - 100; };
  switch (level) {
    case kTavLevelSSE2: WriteAll<kTavLevelSSE2, Sample>(out.get(), rect, value); break;
    case kTavLevelSSE: WriteAll<kTavLevelSSE, Sample>(out.get(), rect, value); break;
    default: WriteAll<kTavLevelPortable, Sample>(out.get(), rect, value); break;
  }
  // Each pixel holds its value, converted as every write is.
  for (int32_t y = rect.y; y < rect.y + rect.h; ++y)
    for (int32_t x = rect.x; x < rect.x + rect.w; ++x)
      for (int p = 0; p < 3; ++p) {
        const int32_t v = value(x, y, p);
        const uint32_t want = sizeof(Sample) == 1 ? (v < 0 ? 0 : v > 2047 ? 255 : uint32_t(v) >> 3)
                                                  : (v < 0 ? 0 : v > 2047 ? 65504 : uint32_t(v) << 5);
        if (out.Get(p, x, y) != want) {
          ADD_FAILURE() << "pixel " << x << ", " << y << " plane " << p;
          // Stops at the first wrong pixel, so a broken level reports one failure here and not one
          // for each sample.
          return {};
        }
      }
  // The bytes cover the whole image, not just rect, so a level that writes past either end of a
  // row differs from the portable one.
  return out.Bytes();
}

// The widths lie on and around 64 and 128, and the starts include odd columns, to catch mistakes
// in block handling at row ends and at unaligned addresses. The furthest column used is 33 + 129 -
// 1 = 161, inside the width of 200.
TEST(KernelFrameWriter, EveryLevelWritesTheSameBytesWhereverARowStartsAndEnds) {
  for (int32_t w : {1, 63, 64, 65, 127, 128, 129}) {
    for (int32_t x0 : {0, 1, 7, 16, 33}) {
      SCOPED_TRACE(testing::Message() << "width " << w << " from column " << x0);
      const tavRect rect{x0, 0, w, 3};
      const auto r8 = WriteAtLevel<uint8_t>(kTavLevelPortable, 200, rect);
      const auto r16 = WriteAtLevel<uint16_t>(kTavLevelPortable, 200, rect);
      EXPECT_EQ(r8, WriteAtLevel<uint8_t>(kTavLevelSSE, 200, rect));
      EXPECT_EQ(r8, WriteAtLevel<uint8_t>(kTavLevelSSE2, 200, rect));
      EXPECT_EQ(r16, WriteAtLevel<uint16_t>(kTavLevelSSE, 200, rect));
      EXPECT_EQ(r16, WriteAtLevel<uint16_t>(kTavLevelSSE2, 200, rect));
    }
  }
}

// Without the limit, 2048 would become 256 at 8 bits and wrap to 0, and 5000 << 5 would not fit
// into 16 bits. The largest value, 2047, gives 255 and 65504.
TEST(KernelFrameWriter, ValuesOutsideTheWorkingRangeAreLimited) {
  const int32_t in[5] = {-5, 0, 2047, 2048, 5000};
  const uint32_t want8[5] = {0, 0, 255, 255, 255};
  const uint32_t want16[5] = {0, 0, 65504, 65504, 65504};
  TestImage o8(5, 1, 1), o16(5, 1, 2);
  WriteAll<kTavLevelSSE2, uint8_t>(o8.get(), {0, 0, 5, 1}, [&](int32_t x, int32_t, int) { return in[x]; });
  WriteAll<kTavLevelSSE2, uint16_t>(o16.get(), {0, 0, 5, 1}, [&](int32_t x, int32_t, int) { return in[x]; });
  for (int32_t x = 0; x < 5; ++x) {
    EXPECT_EQ(want8[x], o8.Get(1, x, 0));
    EXPECT_EQ(want16[x], o16.Get(1, x, 0));
  }
}

TEST(KernelFrameWriter, RefusesARectangleNoTileHolds) {
  TestImage out(10, 10, 1);
  Writer<kTavLevelPortable, uint8_t> w;
  // Columns 5 to 14 are asked for, but the image ends at column 9. Open has to say no before any
  // row is started.
  EXPECT_FALSE(w.Open(out.get(), {5, 5, 10, 2}));
}

// A 6 x 4 image whose pixel (x, y) is 10 y + x in every plane (8 bits), read as 8 (10 y + x).
class KernelFrameReading : public testing::Test {
 protected:
  void SetUp() override {
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 6; ++x) image.SetPixel(x, y, 10 * y + x, 10 * y + x, 10 * y + x);
  }
  TestImage image{6, 4, 1};
};

TEST_F(KernelFrameReading, RowReaderRepeatsTheNearestPixelOutsideTheImage) {
  RowReader<kTavLevelSSE, uint8_t> r(image.get(), {-3, -2, 12, 8});
  ASSERT_TRUE(r.Ok());
  // Row -1 reads row 0; columns -2 .. 7 read 0, 0, 0, 1, .., 5, 5, 5.
  r.Start(-2, -1);
  std::vector<int32_t> got;
  // Plane reads without moving and Advance takes one step, so ten turns cover columns -2 to 7.
  // Dividing by 8 undoes the widening of the 8-bit samples exactly.
  for (int i = 0; i < 10; ++i, r.Advance()) got.push_back(r.Plane(0) / 8);
  EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 1, 2, 3, 4, 5, 5, 5}), got);
  r.Start(4, 9);  // below: the last row
  int32_t v[3];
  r.Read(v);
  EXPECT_EQ(8 * 34, v[2]);
}

TEST_F(KernelFrameReading, RowReaderOnAScratchImageRepeatsTheEdgeOfItsRectangle) {
  // The scratch image holds columns 2..4 of rows 1..2 only.
  const tavRect part{2, 1, 3, 2};
  _tavImage* scratch = tavImageCreate4Image(image.get(), &part);
  ASSERT_NE(nullptr, scratch);
  // Copying to the same position keeps the picture's coordinates, so (2, 1) means the same pixel
  // in both images.
  tavPoint at{part.x, part.y};
  ASSERT_EQ(0, tavImageCopy(image.get(), scratch, &part, &at, 7));
  {
    // The inner block ends the reader and the sampler before the scratch image is released below.
    RowReader<kTavLevelPortable, uint8_t> r(scratch, part);
    ASSERT_TRUE(r.Ok());
    // Starts at (0, 0), which exists in the picture but not in the scratch image. Reads must
    // therefore be held to part and not to the picture's size: columns 0 to 6 become 2, 2, 2, 3,
    // 4, 4, 4.
    r.Start(part.x - 2, part.y - 1);  // two columns left, one row up: pixel (2, 1)
    std::vector<int32_t> got;
    for (int i = 0; i < 7; ++i, r.Advance()) got.push_back(r.Plane(1) / 8);
    EXPECT_EQ((std::vector<int32_t>{12, 12, 12, 13, 14, 14, 14}), got);
    PointSampler<uint8_t> s(scratch, part, kTavLockSamples);
    ASSERT_TRUE(s.Ok());
    int32_t v[3];
    s.Read(0, 9, v);  // left and below: pixel (2, 2)
    EXPECT_EQ(8 * 22, v[0]);
    // Shows the limits and the rounding of a write: -1 is held at 0, 1000 survives as 125 x 8, and
    // 3000 is held at 2047, stored as 255 and read back as 2040.
    s.Write(3, 1, -1, 1000, 3000);
    s.Read(3, 1, v);
    EXPECT_EQ((std::vector<int32_t>{0, 1000, 2040}), std::vector<int32_t>(v, v + 3));
  }
  tavImageRelease(scratch);
}

TEST(KernelFramePasses, ACancelEndsThePassBeforeItsRow) {
  int rows = 0, asked = 0;
  // The query comes before each row, so the third one, the first to answer yes, leaves two rows
  // done. Rows returns false for a pass that was cut short and true for a finished one.
  const auto cancelAfterTwo = [&] { return ++asked > 2; };
  EXPECT_FALSE(Rows(5, 10, cancelAfterTwo, [&](int32_t) { ++rows; }));
  EXPECT_EQ(2, rows);
  EXPECT_TRUE(Rows(0, 3, [] { return false; }, [&](int32_t) { ++rows; }));
  EXPECT_EQ(5, rows);
}

TEST(KernelFrameReach, BlurReachAndMargins) {
  EXPECT_EQ(0, RealBlurReach(0.3));
  EXPECT_EQ(1, RealBlurReach(0.6));
  EXPECT_EQ(2, RealBlurReach(0.7));
  EXPECT_EQ(0, RealBlurReach(-1.0));
  EXPECT_EQ(0, RealBlurReach(std::nan("")));
  EXPECT_EQ(120, LinearBlurReach(40.0));
  // The linear reach is three times the whole part of the radius, but a radius a hair below 3
  // counts as 3 and gives 9, while 2.9 is cut to 2 and gives 6.
  EXPECT_EQ(9, LinearBlurReach(2.99999999999));
  EXPECT_EQ(6, LinearBlurReach(2.9));
  EXPECT_EQ(0, LinearBlurReach(0.7));
  EXPECT_EQ(150, MarginAtLeast(300.0, 0.5, 2));
  // 150 x 0.01 is 1.5, so the minimum of 45 wins. The next two cases keep a huge product and a NaN
  // from being converted to int directly, which C++ leaves undefined.
  EXPECT_EQ(45, MarginAtLeast(150.0, 0.01, 45));
  EXPECT_EQ(INT32_MAX, MarginAtLeast(1e12, 1e12, 0));
  EXPECT_EQ(0, MarginAtLeast(150.0, std::nan(""), 0));
}

TEST(KernelFrameNoise, TablesRestartFromSeedZeroAndKeepTheirRange) {
  std::vector<int32_t> a(16384), b(16384);
  // Three draws of 0 to 199 are added to -300, so an entry lies between -300 and 3 x 199 - 300 =
  // 297.
  FillNoiseTable(a.data(), 16384, 3, 200, -300);
  // Moves the shared generator on, so the tables can match only if FillNoiseTable seeds it again
  // itself.
  pl_rand();  // another user draws in between
  FillNoiseTable(b.data(), 16384, 3, 200, -300);
  EXPECT_EQ(a, b);
  pl_srand(0);
  // C++ does not fix the order in which the three calls run, but each is reduced in the same way
  // and then added, so the sum is the same in any order.
  const int32_t first = pl_rand() % 200 + pl_rand() % 200 + pl_rand() % 200 - 300;
  EXPECT_EQ(first, a[0]);
  for (int32_t v : a) ASSERT_TRUE(v >= -300 && v <= 297) << v;
  FillNoiseTable(b.data(), 16384, 1, 220, 0);
  for (int32_t v : b) ASSERT_TRUE(v >= 0 && v <= 219) << v;
}

}  // namespace
