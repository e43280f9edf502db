// The blur entries on images: status tables, nothing written on failure or outside the
// rectangle, identical bytes at every level, src = dst, placement and edge handling.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "BlurFrame.h"
#include "BlurLevels.h"
#include "TestImages.h"
#include "tavBlur.h"
#include "tavThreads.h"

using blurtest::Pattern;
using blurtest::TestImage;
using Row = std::vector<uint32_t>;

namespace {

enum class Kind { Linear, LinearColor, Real };

int32_t BlurAt(Kind kind, _tavImage* src, _tavImage* dst, const tavRect& rect, double amount, int32_t level) {
  switch (kind) {
    case Kind::Linear: return tav::blur::LinearBlurAtLevel(src, dst, &rect, amount, level);
    case Kind::LinearColor: return tav::blur::LinearBlurColorAtLevel(src, dst, &rect, amount, level);
    default: return tav::blur::RealBlurAtLevel(src, dst, &rect, amount, level);
  }
}

int32_t Blur(Kind kind, _tavImage* src, _tavImage* dst, const tavRect& rect, double amount) {
  switch (kind) {
    case Kind::Linear: return tavImageLinearBlur(src, dst, &rect, amount);
    case Kind::LinearColor: return tavImageLinearBlurColor(src, dst, &rect, amount);
    default: return tavImageRealBlur(src, dst, &rect, amount);
  }
}

const char* Name(Kind k) { return k == Kind::Linear ? "Linear" : (k == Kind::LinearColor ? "LinearColor" : "Real"); }

// ---------------------------------------------------------------------------------------
// Statuses: each case runs on a poisoned destination; a status other than 0 (or a case that
// says so) must leave every byte of it as it was.

struct StatusCase {
  const char* name;
  Kind kind;
  tavColorMode srcMode;
  int32_t srcBps;
  tavColorMode dstMode;
  int32_t dstBps;
  tavRect rect;
  double amount;
  int32_t status;
  bool writes;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
constexpr tavColorMode RGB = tavColorModeRGB, GRAY = tavColorModeGray, CMYK = tavColorModeCMYK;

const StatusCase kStatusCases[] = {
    // Depths and planes.
    {"GreyWideSource", Kind::Linear, GRAY, 4, GRAY, 1, {0, 0, 4, 4}, 1, 83, false},
    {"GreyIntoCmyk", Kind::Linear, GRAY, 1, CMYK, 1, {0, 0, 4, 4}, 1, 0, false},
    {"GreySixteenIntoEight", Kind::Linear, GRAY, 2, GRAY, 1, {0, 0, 4, 4}, 1, 83, false},
    {"GreyEightIntoSixteen", Kind::Linear, GRAY, 1, GRAY, 2, {0, 0, 4, 4}, 1, 0, true},
    {"GreyIntoRgb", Kind::Linear, GRAY, 1, RGB, 1, {0, 0, 4, 4}, 1, 0, true},
    {"CmykSource", Kind::Linear, CMYK, 1, RGB, 1, {0, 0, 4, 4}, 1, 83, false},
    {"CmykSourceRadius0", Kind::Linear, CMYK, 1, RGB, 1, {0, 0, 4, 4}, 0, 83, false},
    {"RgbIntoCmyk", Kind::LinearColor, RGB, 1, CMYK, 1, {0, 0, 4, 4}, 1, 0, false},
    {"RgbSixteenIntoEight", Kind::Linear, RGB, 2, RGB, 1, {0, 0, 4, 4}, 1, 83, false},
    {"RgbIntoGrey", Kind::Linear, RGB, 1, GRAY, 1, {0, 0, 4, 4}, 1, 83, false},
    {"RgbEightIntoSixteen", Kind::Linear, RGB, 1, RGB, 2, {0, 0, 4, 4}, 1, 0, true},
    {"RealCmykSource", Kind::Real, CMYK, 1, RGB, 1, {0, 0, 4, 4}, 1, 83, false},
    {"RealIntoCmyk", Kind::Real, RGB, 1, CMYK, 1, {0, 0, 4, 4}, 1, 83, false},
    {"RealGrey", Kind::Real, GRAY, 1, GRAY, 1, {0, 0, 4, 4}, 1, 83, false},
    {"RealSixteenIntoEight", Kind::Real, RGB, 2, RGB, 1, {0, 0, 4, 4}, 1, 83, false},
    {"RealEightIntoSixteen", Kind::Real, RGB, 1, RGB, 2, {0, 0, 4, 4}, 1, 0, true},
    // Radius and sigma.
    {"RadiusNegative", Kind::Linear, GRAY, 1, GRAY, 1, {0, 0, 4, 4}, -1, 80, false},
    {"RadiusSlightlyNegative", Kind::Linear, RGB, 1, RGB, 1, {0, 0, 4, 4}, -0.5, 80, false},
    {"RadiusNaN", Kind::Linear, RGB, 1, RGB, 1, {0, 0, 4, 4}, kNaN, 80, false},
    {"RadiusInfinite", Kind::Linear, GRAY, 2, GRAY, 2, {0, 0, 4, 4}, kInf, 80, false},
    {"Radius512", Kind::Linear, GRAY, 1, GRAY, 1, {0, 0, 4, 4}, 512, 80, false},
    {"Radius512Colour", Kind::LinearColor, RGB, 1, RGB, 1, {0, 0, 4, 4}, 512, 80, false},
    {"Radius511", Kind::Linear, RGB, 1, RGB, 1, {0, 0, 4, 4}, 511.9, 0, true},
    {"RadiusNegativeZero", Kind::Linear, GRAY, 1, GRAY, 1, {0, 0, 4, 4}, -0.0, 0, true},
    {"SigmaNegative", Kind::Real, RGB, 1, RGB, 1, {0, 0, 4, 4}, -1, 80, false},
    {"SigmaNaN", Kind::Real, RGB, 1, RGB, 1, {0, 0, 4, 4}, kNaN, 80, false},
    {"SigmaInfinite", Kind::Real, RGB, 2, RGB, 2, {0, 0, 4, 4}, kInf, 80, false},
    {"SigmaOneTap", Kind::Real, RGB, 1, RGB, 1, {0, 0, 4, 4}, 0.3, 0, true},
    // Rectangles: 6 x 5 source, 5 x 5 destination.
    {"RectPastSourceRight", Kind::Linear, GRAY, 1, GRAY, 1, {2, 0, 5, 2}, 1, 80, false},
    {"RectPastDestination", Kind::Real, RGB, 1, RGB, 1, {1, 0, 5, 2}, 1, 80, false},
    {"RectPastBottom", Kind::Linear, RGB, 1, RGB, 1, {0, 3, 2, 3}, 1, 80, false},
    {"RectLeftOfImage", Kind::Linear, RGB, 1, RGB, 1, {-1, 0, 2, 2}, 1, 80, false},
    {"RectAboveImageRadius0", Kind::Linear, GRAY, 1, GRAY, 1, {0, -1, 2, 2}, 0, 80, false},
    {"RectEmpty", Kind::Real, RGB, 1, RGB, 1, {1, 1, 0, 3}, 1, 0, false},
    {"RectEmptyLinear", Kind::Linear, GRAY, 1, GRAY, 1, {1, 1, 3, 0}, 1, 0, false},
    // Edges whose sum passes INT32_MAX: a 32-bit sum would wrap to a negative edge that fits.
    {"RectWidthNearInt32Max", Kind::Linear, RGB, 1, RGB, 1, {2, 0, INT32_MAX - 1, 2}, 1, 80, false},
    {"RectLeftNearInt32Max", Kind::LinearColor, RGB, 1, RGB, 1, {INT32_MAX, 0, 1, 1}, 1, 80, false},
    {"RectHeightNearInt32Max", Kind::Real, RGB, 1, RGB, 1, {0, 3, 2, INT32_MAX}, 1, 80, false},
};

class BlurStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(BlurStatus, ReturnsItsStatusAndWritesOnlyOnSuccess) {
  const StatusCase& c = GetParam();
  TestImage src(6, 5, c.srcMode, c.srcBps);
  src.Fill([&](int p, int x, int y) { return Pattern(p, x, y, c.srcBps == 2 ? 2 : 1); });
  TestImage dst(5, 5, c.dstMode, c.dstBps);
  const std::vector<uint8_t> before = dst.Bytes();
  EXPECT_EQ(Blur(c.kind, src.get(), dst.get(), c.rect, c.amount), c.status);
  EXPECT_EQ(dst.Bytes() != before, c.writes);
}

INSTANTIATE_TEST_SUITE_P(Blurs, BlurStatus, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlurStatus, NothingToDoOnTheSameImage) {
  // Radius 0 and a one-tap sigma copy; onto the same image that leaves it as it is.
  TestImage img(6, 5, RGB, 1);
  img.Fill([](int p, int x, int y) { return Pattern(p, x, y, 1); });
  const std::vector<uint8_t> before = img.Bytes();
  const tavRect rect{1, 1, 4, 3};
  EXPECT_EQ(tavImageLinearBlur(img.get(), img.get(), &rect, 0.0), 0);
  EXPECT_EQ(tavImageRealBlur(img.get(), img.get(), &rect, 0.25), 0);
  EXPECT_EQ(img.Bytes(), before);
}

// In place, radius 0 and a one-tap sigma copy nothing, but a rectangle whose edge passes
// INT32_MAX is refused before that: a 32-bit sum would wrap to an edge that fits.
TEST(BlurStatus, SameImageRefusesRectanglesPastInt32Max) {
  const struct {
    Kind kind;
    tavColorMode mode;
    tavRect rect;
    double amount;
  } cases[] = {
      {Kind::Linear, GRAY, {2, 0, INT32_MAX - 1, 2}, 0},
      {Kind::LinearColor, RGB, {INT32_MAX, 0, 1, 1}, 0},
      {Kind::Real, RGB, {0, 3, 2, INT32_MAX}, 0.25},
  };
  for (const auto& c : cases) {
    TestImage img(6, 5, c.mode, 1);
    img.Fill([](int p, int x, int y) { return Pattern(p, x, y, 1); });
    EXPECT_EQ(Blur(c.kind, img.get(), img.get(), c.rect, c.amount), 80) << Name(c.kind);
  }
}

TEST(BlurStatus, AllocationFailureWritesNothing) {
  for (Kind kind : {Kind::Linear, Kind::Real}) {
    for (tavColorMode mode : {GRAY, RGB}) {
      if (kind == Kind::Real && mode == GRAY) continue;
      TestImage src(6, 5, mode, 1);
      src.Fill([](int p, int x, int y) { return Pattern(p, x, y, 1); });
      TestImage dst(6, 5, mode, 1);
      const std::vector<uint8_t> before = dst.Bytes();
      tav::blur::SetAllocFunctionForTesting([](size_t) -> void* { return nullptr; });
      const int32_t status = Blur(kind, src.get(), dst.get(), tavRect{0, 0, 6, 5}, 2);
      tav::blur::SetAllocFunctionForTesting(nullptr);
      EXPECT_EQ(status, tav::blur::kStatusNoMemory) << Name(kind) << mode;
      EXPECT_EQ(dst.Bytes(), before) << Name(kind) << mode;
    }
  }
}

// Region operations that count locks and can be told to throw, to see that every region is
// released and no exception leaves the entry.
struct LockLog {
  int held = 0;
  bool throwOnWrite = false;
};
LockLog g_log;

void CountingLock(_tavImage* img, const tavRect* r, int32_t mode, tavImageRegion* region) {
  if (mode != kTavLockRead && g_log.throwOnWrite) throw std::bad_alloc();
  LockRegion(img, r, mode, region);
  ++g_log.held;
}
void CountingUnlock(_tavImage* img, tavImageRegion* region) {
  UnlockRegion(img, region);
  --g_log.held;
}

TEST(BlurStatus, ExceptionsInRegionOperationsBecomeAStatus) {
  for (Kind kind : {Kind::Linear, Kind::LinearColor, Kind::Real}) {
    TestImage src(6, 5, RGB, 1);
    TestImage dst(6, 5, RGB, 1);
    tavImageProcs procs{CountingLock, CountingUnlock, GetTileAt};
    tavImageProcs* const saved[2] = {src.get()->procs, dst.get()->procs};
    src.get()->procs = &procs;
    dst.get()->procs = &procs;
    const std::vector<uint8_t> before = dst.Bytes();

    g_log = LockLog{0, true};
    EXPECT_EQ(Blur(kind, src.get(), dst.get(), tavRect{0, 0, 6, 5}, 2), tav::blur::kStatusNoMemory) << Name(kind);
    EXPECT_EQ(g_log.held, 0) << Name(kind);
    EXPECT_EQ(dst.Bytes(), before) << Name(kind);

    g_log = LockLog{0, false};
    EXPECT_EQ(Blur(kind, src.get(), dst.get(), tavRect{0, 0, 6, 5}, 2), 0) << Name(kind);
    EXPECT_EQ(g_log.held, 0) << Name(kind);
    src.get()->procs = saved[0];
    dst.get()->procs = saved[1];
  }
}

TEST(BlurStatus, ReadsOutsideTheSourceTileAreRefused) {
  // A scratch image's one tile covers only the area it was made for; a blur whose reach leaves
  // that tile inside the image has no pixels to read there.
  TestImage like(20, 10, RGB, 1);
  const tavRect area{4, 2, 8, 6};
  _tavImage* scratch = tavImageCreate4Image(like.get(), &area);
  ASSERT_NE(scratch, nullptr);
  TestImage dst(20, 10, RGB, 1);
  const std::vector<uint8_t> before = dst.Bytes();
  for (Kind kind : {Kind::Linear, Kind::Real}) {
    EXPECT_EQ(Blur(kind, scratch, dst.get(), tavRect{5, 3, 4, 4}, 2), 80) << Name(kind);
    EXPECT_EQ(dst.Bytes(), before) << Name(kind);
  }
  // A destination rectangle outside its tile is refused too.
  EXPECT_EQ(tavImageLinearBlur(like.get(), scratch, &area, 0.5), 0);
  const tavRect wide{2, 2, 8, 6};
  EXPECT_EQ(tavImageLinearBlur(like.get(), scratch, &wide, 1.0), 80);
  EXPECT_EQ(tavImageRealBlur(like.get(), scratch, &wide, 1.0), 80);
  tavImageFree(scratch);
}

// ---------------------------------------------------------------------------------------
// Results on images.

struct BlurSetup {
  const char* name;
  Kind kind;
  tavColorMode mode;
  int32_t srcBps, dstBps;
  double amount;
};

const BlurSetup kSetups[] = {
    {"GreyPlainR1", Kind::Linear, GRAY, 1, 1, 1},      {"GreyPlainR5", Kind::Linear, GRAY, 1, 1, 5.5},
    {"GreyFineR3", Kind::Linear, GRAY, 1, 2, 3},       {"GreyWideR17", Kind::Linear, GRAY, 2, 2, 17},
    {"GreyHalf", Kind::Linear, GRAY, 1, 1, 0.5},       {"ColourR1", Kind::Linear, RGB, 1, 1, 1},
    {"ColourR7", Kind::Linear, RGB, 1, 1, 7},          {"ColourWideR10", Kind::Linear, RGB, 2, 2, 10},
    {"ColourFineR2", Kind::Linear, RGB, 1, 2, 2},      {"ColourLabR3", Kind::Linear, tavColorModeLab, 1, 1, 3},
    {"RealS1", Kind::Real, RGB, 1, 1, 1},              {"RealS25", Kind::Real, RGB, 1, 1, 2.5},
    {"RealWideS4", Kind::Real, RGB, 2, 2, 4},          {"RealFineS2", Kind::Real, RGB, 1, 2, 2},
};

class BlurOnImages : public ::testing::TestWithParam<BlurSetup> {};

// 38 x 23 source with a pattern; a rectangle of odd width from an odd column to the right edge.
constexpr int kW = 38, kH = 23;
const tavRect kRect{5, 3, 33, 17};

TEST_P(BlurOnImages, EveryLevelWritesTheSameBytesInsideTheRectangleOnly) {
  const BlurSetup& s = GetParam();
  TestImage src(kW, kH, s.mode, s.srcBps);
  src.Fill([&](int p, int x, int y) { return Pattern(p, x, y, s.srcBps); });
  std::vector<std::vector<uint8_t>> results;
  for (int32_t level : {1, 2, 3, 4}) {
    TestImage dst(kW, kH, s.mode, s.dstBps);
    ASSERT_EQ(BlurAt(s.kind, src.get(), dst.get(), kRect, s.amount, level), 0) << level;
    // Outside the rectangle every byte keeps its poison.
    TestImage probe(kW, kH, s.mode, s.dstBps);
    for (int p = 0; p < dst.planes(); ++p)
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const bool inside = x >= kRect.x && x < kRect.x + kRect.w && y >= kRect.y && y < kRect.y + kRect.h;
          const bool written = inside && (p == 0 || s.mode != GRAY);
          if (!written) {
            ASSERT_EQ(dst.Get(p, x, y), probe.Get(p, x, y)) << p << " " << x << " " << y;
          }
        }
    results.push_back(dst.Bytes());
  }
  for (size_t i = 1; i < results.size(); ++i) EXPECT_EQ(results[i], results[0]) << "level " << i + 1;
}

TEST_P(BlurOnImages, RectangleGivesTheWholeImageBlurAtItsPlace) {
  // Positions outside the image repeat its edges, never the rectangle's: a blur of a part of
  // the image equals the blur of the whole image there.
  const BlurSetup& s = GetParam();
  TestImage src(kW, kH, s.mode, s.srcBps);
  src.Fill([&](int p, int x, int y) { return Pattern(p, x, y, s.srcBps); });
  TestImage whole(kW, kH, s.mode, s.dstBps), part(kW, kH, s.mode, s.dstBps);
  ASSERT_EQ(Blur(s.kind, src.get(), whole.get(), tavRect{0, 0, kW, kH}, s.amount), 0);
  ASSERT_EQ(Blur(s.kind, src.get(), part.get(), kRect, s.amount), 0);
  for (int p = 0; p < part.planes(); ++p)
    for (int y = kRect.y; y < kRect.y + kRect.h; ++y)
      for (int x = kRect.x; x < kRect.x + kRect.w; ++x)
        ASSERT_EQ(part.Get(p, x, y), whole.Get(p, x, y)) << p << " " << x << " " << y;
}

// Only setups whose source and destination share a sample size: one image has one.
TEST(BlurInPlace, SourceAsDestinationGivesTheSameSamples) {
  int checked = 0;
  for (const BlurSetup& s : kSetups) {
  if (s.srcBps != s.dstBps) continue;
  SCOPED_TRACE(s.name);
  ++checked;
  TestImage src(kW, kH, s.mode, s.srcBps), self(kW, kH, s.mode, s.srcBps);
  src.Fill([&](int p, int x, int y) { return Pattern(p, x, y, s.srcBps); });
  self.Fill([&](int p, int x, int y) { return Pattern(p, x, y, s.srcBps); });
  TestImage dst(kW, kH, s.mode, s.dstBps);
  ASSERT_EQ(Blur(s.kind, src.get(), dst.get(), kRect, s.amount), 0);
  ASSERT_EQ(Blur(s.kind, self.get(), self.get(), kRect, s.amount), 0);
  for (int p = 0; p < self.planes(); ++p)
    for (int y = kRect.y; y < kRect.y + kRect.h; ++y)
      for (int x = kRect.x; x < kRect.x + kRect.w; ++x) ASSERT_EQ(self.Get(p, x, y), dst.Get(p, x, y));
  }
  EXPECT_GT(checked, 0);
}

// Rows, columns and output rows split over threads: every thread count writes the same bytes,
// also with the source as destination. The image is large enough for every split to have parts.
TEST_P(BlurOnImages, AnyNumberOfThreadsWritesTheSameBytes) {
  const BlurSetup& s = GetParam();
  struct RestoreThreads {
    ~RestoreThreads() { tav::SetThreadCount(0); }
  } restore;
  constexpr int kBigW = 301, kBigH = 203;
  const tavRect rect{7, 5, 280, 190};
  TestImage src(kBigW, kBigH, s.mode, s.srcBps);
  src.Fill([&](int p, int x, int y) { return Pattern(p, x, y, s.srcBps); });
  std::vector<uint8_t> reference;
  for (int32_t threads : {1, 3, 8}) {
    tav::SetThreadCount(threads);
    for (int32_t level : {1, 3}) {
      TestImage dst(kBigW, kBigH, s.mode, s.dstBps);
      ASSERT_EQ(BlurAt(s.kind, src.get(), dst.get(), rect, s.amount, level), 0) << threads << " " << level;
      if (reference.empty())
        reference = dst.Bytes();
      else
        EXPECT_EQ(reference, dst.Bytes()) << threads << " threads, level " << level;
      if (s.srcBps == s.dstBps) {
        TestImage self(kBigW, kBigH, s.mode, s.srcBps);
        self.Fill([&](int p, int x, int y) { return Pattern(p, x, y, s.srcBps); });
        ASSERT_EQ(BlurAt(s.kind, self.get(), self.get(), rect, s.amount, level), 0);
        for (int p = 0; p < self.planes(); ++p)
          for (int y = rect.y; y < rect.y + rect.h; ++y)
            for (int x = rect.x; x < rect.x + rect.w; ++x) ASSERT_EQ(self.Get(p, x, y), dst.Get(p, x, y));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Blurs, BlurOnImages, ::testing::ValuesIn(kSetups),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlurOnImages, RowVectorsThroughTheEntries) {
  struct Case { const char* name; Kind kind; tavColorMode mode; int32_t srcBps, dstBps; Row in; double amount; Row out; };
  const Case cases[] = {
      {"Grey", Kind::Linear, GRAY, 1, 1, {0, 0, 0, 255, 0, 0, 0}, 1, {9, 28, 57, 66, 57, 28, 9}},
      {"GreyFine", Kind::Linear, GRAY, 1, 2, {0, 0, 0, 255, 0, 0, 0}, 1,
       {9 * 256, 28 * 256, 56 * 256, 66 * 256, 56 * 256, 28 * 256, 9 * 256}},
      {"GreyWide", Kind::Linear, GRAY, 2, 2, {0, 0, 0, 65535, 0, 0, 0}, 1, {2427, 7282, 14563, 16991, 14563, 7282, 2427}},
      {"GreyEdges", Kind::Linear, GRAY, 1, 1, {10, 20, 30, 40}, 1, {16, 21, 29, 34}},
      {"Colour", Kind::Linear, RGB, 1, 1, {0, 0, 0, 255, 0, 0, 0}, 1, {9, 28, 56, 66, 56, 28, 9}},
      {"ColourWide", Kind::Linear, RGB, 2, 2, {0, 0, 0, 65535, 0, 0, 0}, 1, {2427, 7281, 14563, 16990, 14563, 7281, 2427}},
      {"ColourEdges", Kind::Linear, RGB, 1, 1, {10, 20, 30, 40}, 1, {15, 21, 28, 34}},
      {"ColourRadius04", Kind::Linear, RGB, 1, 1, {10, 20, 30, 40}, 0.4, {10, 20, 30, 40}},
      {"RealFlat255", Kind::Real, RGB, 1, 2, {255, 255, 255}, 1, {65280, 65280, 65280}},
  };
  for (const Case& c : cases) {
    TestImage src(int32_t(c.in.size()), 1, c.mode, c.srcBps);
    src.Fill([&](int, int x, int) { return c.in[size_t(x)]; });
    TestImage dst(int32_t(c.in.size()), 1, c.mode, c.dstBps);
    const tavRect rect{0, 0, int32_t(c.in.size()), 1};
    ASSERT_EQ(Blur(c.kind, src.get(), dst.get(), rect, c.amount), 0) << c.name;
    for (int p = 0; p < dst.planes(); ++p) EXPECT_EQ(dst.Row(p, 0), c.out) << c.name << " plane " << p;
  }
}

TEST(BlurOnImages, CentreDotSevenBySeven) {
  struct Case { Kind kind; tavColorMode mode; Row centreRow; };
  const Case cases[] = {{Kind::Linear, GRAY, {2, 7, 15, 17, 15, 7, 2}}, {Kind::Linear, RGB, {2, 7, 14, 17, 14, 7, 2}}};
  for (const Case& c : cases) {
    TestImage src(7, 7, c.mode, 1);
    src.Fill([](int, int x, int y) { return x == 3 && y == 3 ? 255u : 0u; });
    TestImage dst(7, 7, c.mode, 1);
    ASSERT_EQ(Blur(c.kind, src.get(), dst.get(), tavRect{0, 0, 7, 7}, 1), 0);
    for (int p = 0; p < dst.planes(); ++p) {
      EXPECT_EQ(dst.Row(p, 3), c.centreRow) << c.mode;
      EXPECT_EQ(dst.Get(p, 3, 3), 17u);
    }
  }
}

TEST(BlurOnImages, GreySourceWritesOnlyPlaneZeroOfAColourDestination) {
  TestImage src(9, 4, GRAY, 1);
  src.Fill([](int, int x, int y) { return uint32_t(x * 20 + y); });
  TestImage grey(9, 4, GRAY, 1), rgb(9, 4, RGB, 1);
  const tavRect rect{0, 0, 9, 4};
  ASSERT_EQ(tavImageLinearBlur(src.get(), grey.get(), &rect, 2), 0);
  ASSERT_EQ(tavImageLinearBlur(src.get(), rgb.get(), &rect, 2), 0);
  TestImage probe(9, 4, RGB, 1);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(rgb.Row(0, y), grey.Row(0, y));
    EXPECT_EQ(rgb.Row(1, y), probe.Row(1, y));
    EXPECT_EQ(rgb.Row(2, y), probe.Row(2, y));
  }
}

TEST(BlurOnImages, SourceOfTwoStackedTilesIsReadRowByRow) {
  // No single tile holds the rows the blur reads, so it locks one row at a time; every row
  // lies in one of the tiles and the result is that of a one-tile image.
  constexpr int W = 19, H = 13, Split = 5;
  for (Kind kind : {Kind::Linear, Kind::Real}) {
    for (tavColorMode mode : {GRAY, RGB}) {
      if (kind == Kind::Real && mode == GRAY) continue;
      const int planes = mode == GRAY ? 1 : 3;
      TestImage one(W, H, mode, 1);
      one.Fill([](int p, int x, int y) { return Pattern(p, x, y, 1); });
      std::vector<uint8_t> top(size_t(32 * Split * planes + 16)), bottom(size_t(32 * (H - Split) * planes + 16));
      const tavRect rects[2] = {{0, 0, W, Split}, {0, Split, W, H - Split}};
      const int64_t strides[2] = {32, 32};
      const int64_t planeDistances[2] = {32 * Split, 32 * (H - Split)};
      uint8_t* buffers[2] = {top.data(), bottom.data()};
      const uint8_t externals[2] = {1, 1};
      _tavImage* two = tavImageCreate(2, tavSize{W, H}, mode, 1, rects, strides, planeDistances, buffers, externals);
      ASSERT_NE(two, nullptr);
      for (int t = 0; t < 2; ++t)
        for (int p = 0; p < planes; ++p)
          for (int y = rects[t].y; y < rects[t].y + rects[t].h; ++y)
            for (int x = 0; x < W; ++x)
              two->data[t][p * planeDistances[t] + (y - rects[t].y) * 32 + x] = uint8_t(Pattern(p, x, y, 1));
      TestImage a(W, H, mode, 1), b(W, H, mode, 1);
      const tavRect rect{2, 1, 15, 10};
      EXPECT_EQ(Blur(kind, one.get(), a.get(), rect, 2), 0);
      EXPECT_EQ(Blur(kind, two, b.get(), rect, 2), 0);
      EXPECT_EQ(a.Bytes(), b.Bytes()) << Name(kind) << mode;
      tavImageFree(two);
    }
  }
}

// Sources whose rows lie in tiles side by side: every level writes the bytes that the same
// pixels in one tile give, whether the rectangle is the whole image or crosses tile borders,
// and every region locked is unlocked.
TEST_P(BlurOnImages, SourceInTilesSideBySideGivesTheOneTileBytes) {
  const BlurSetup& s = GetParam();
  constexpr int W = 45, H = 29;
  const auto pattern = [&](int p, int x, int y) { return Pattern(p, x, y, s.srcBps); };
  TestImage one(W, H, s.mode, s.srcBps);
  one.Fill(pattern);
  struct Layout {
    int32_t columns, rows;
  };
  for (const Layout layout : {Layout{2, 1}, Layout{2, 2}, Layout{3, 2}}) {
    blurtest::GridImage tiled(W, H, s.mode, s.srcBps, layout.columns, layout.rows);
    tiled.Fill(pattern);
    for (const tavRect& rect : {tavRect{0, 0, W, H}, tavRect{9, 5, 30, 21}}) {
      for (int32_t level : {1, 2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << layout.columns << " x " << layout.rows << " tiles, rect at " << rect.x
                                        << ", level " << level);
        TestImage expected(W, H, s.mode, s.dstBps), got(W, H, s.mode, s.dstBps);
        ASSERT_EQ(BlurAt(s.kind, one.get(), expected.get(), rect, s.amount, level), 0);
        ASSERT_EQ(BlurAt(s.kind, tiled.get(), got.get(), rect, s.amount, level), 0);
        EXPECT_EQ(expected.Bytes(), got.Bytes());
        EXPECT_EQ(blurtest::GridImage::Held().load(), 0);
      }
    }
  }
}

TEST(BlurStatus, RowsWithAGapBetweenTilesAreRefused) {
  // Columns 12 to 14 of every row have no tile: nothing may be read in their place.
  for (Kind kind : {Kind::Linear, Kind::LinearColor, Kind::Real}) {
    const tavColorMode mode = kind == Kind::Linear ? GRAY : RGB;
    blurtest::GridImage tiled(30, 8, mode, 1, 2, 1);
    tiled.Fill([](int p, int x, int y) { return Pattern(p, x, y, 1); });
    tavRect& right = tiled.get()->tileRect[1];
    ASSERT_EQ(right.x, 12);
    right.x += 3;
    right.w -= 3;
    TestImage dst(30, 8, mode, 1);
    const std::vector<uint8_t> before = dst.Bytes();
    EXPECT_EQ(Blur(kind, tiled.get(), dst.get(), tavRect{16, 0, 14, 8}, 2), 80) << Name(kind);
    EXPECT_EQ(dst.Bytes(), before) << Name(kind);
    EXPECT_EQ(blurtest::GridImage::Held().load(), 0) << Name(kind);
  }
}

// ---------------------------------------------------------------------------------------
// Source and destination as two records over one buffer.

// A buffer of (w + 16) x (h + 16) pixels and records of w x h pixels over it: pixel (x, y) of
// a view at (ox, oy) is pixel (x + ox, y + oy) of the buffer. A record given an address up to
// 15 bytes below a 16-byte boundary starts its pixels at that boundary.
class SharedBuffer {
 public:
  static constexpr int32_t kMargin = 16;
  SharedBuffer(int32_t w, int32_t h, tavColorMode mode, int32_t bps)
      : w_(w), h_(h), bps_(bps), planes_(mode == GRAY ? 1 : 3), mode_(mode) {
    stride_ = (int64_t(w + kMargin) * bps + 15) / 16 * 16;
    distance_ = stride_ * (h + kMargin) + 64;
    bytes_.assign(size_t(distance_ * planes_ + 64), blurtest::kPoison);
    base_ = bytes_.data() + (32 - reinterpret_cast<uintptr_t>(bytes_.data()) % 16);
  }
  ~SharedBuffer() {
    for (_tavImage* v : views_) tavImageFree(v);
  }
  _tavImage* View(int32_t ox, int32_t oy, int32_t below = 0) {
    uint8_t* at = base_ + oy * stride_ + ox * bps_ - below;
    views_.push_back(tavImageCreate4Buffer(tavSize{w_, h_}, tavRect{0, 0, w_, h_}, mode_, bps_, stride_, distance_,
                                           at, 1));
    return views_.back();
  }
  uint8_t* At(int p, int32_t x, int32_t y) { return base_ + p * distance_ + y * stride_ + x * bps_; }
  uint32_t Get(int p, int32_t x, int32_t y) {
    if (bps_ == 1) return *At(p, x, y);
    uint16_t v;
    std::memcpy(&v, At(p, x, y), 2);
    return v;
  }
  void Fill() {
    for (int p = 0; p < planes_; ++p)
      for (int32_t y = 0; y < h_ + kMargin; ++y)
        for (int32_t x = 0; x < w_ + kMargin; ++x) {
          const uint32_t v = Pattern(p, x, y, bps_);
          if (bps_ == 1) {
            *At(p, x, y) = uint8_t(v);
          } else {
            const uint16_t s = uint16_t(v);
            std::memcpy(At(p, x, y), &s, 2);
          }
        }
  }

 private:
  int32_t w_, h_, bps_, planes_;
  tavColorMode mode_;
  int64_t stride_ = 0, distance_ = 0;
  std::vector<uint8_t> bytes_;
  uint8_t* base_ = nullptr;
  std::vector<_tavImage*> views_;
};

// Blurring from one record into another over the same pixels writes what a separate
// destination receives, on every level with the rows and columns split over threads: the blur
// must not read a pixel after writing over it.
TEST(BlurInPlace, SecondRecordOverTheSamePixelsGivesTheSeparateResult) {
  struct RestoreThreads {
    ~RestoreThreads() { tav::SetThreadCount(0); }
  } restore;
  tav::SetThreadCount(8);
  constexpr int32_t W = 150, H = 160, M = SharedBuffer::kMargin;
  struct View {
    const char* name;
    int32_t srcX, srcY, dstX, dstY, dstBelow;
  };
  const View views[] = {
      {"CopyOfTheRecord", 0, 0, 0, 0, 1}, {"RowsBelow", 0, 0, 0, M, 0}, {"RowsAbove", 0, M, 0, 0, 0},
      {"ColumnsRight", 0, 0, M, 0, 0},    {"ColumnsLeft", M, 0, 0, 0, 0},
  };
  const tavRect rect{3, 2, W - 7, H - 5};
  for (Kind kind : {Kind::Linear, Kind::LinearColor, Kind::Real})
    for (int32_t bps : {1, 2})
      for (const View& v : views)
        for (int32_t level : {1, 2, 3}) {
          SCOPED_TRACE(testing::Message() << Name(kind) << ", " << 8 * bps << "-bit, " << v.name << ", level "
                                          << level);
          const tavColorMode mode = kind == Kind::Linear ? GRAY : RGB;
          SharedBuffer buffer(W, H, mode, bps);
          buffer.Fill();
          _tavImage* src = buffer.View(v.srcX, v.srcY);
          _tavImage* dst = buffer.View(v.dstX, v.dstY, v.dstBelow);
          TestImage separate(W, H, mode, bps);
          ASSERT_EQ(BlurAt(kind, src, separate.get(), rect, 3.0, level), 0);
          ASSERT_EQ(BlurAt(kind, src, dst, rect, 3.0, level), 0);
          for (int p = 0; p < (mode == GRAY ? 1 : 3); ++p)
            for (int32_t y = rect.y; y < rect.y + rect.h; ++y)
              for (int32_t x = rect.x; x < rect.x + rect.w; ++x)
                ASSERT_EQ(buffer.Get(p, x + v.dstX, y + v.dstY), separate.Get(p, x, y)) << p << " " << x << " " << y;
        }
}

// The real blur writes rows while it still reads the rows below them; over pixels that keep
// their places that is safe only when one part does both, which shows as one destination lock
// for the whole blur however many threads there are.
std::atomic<int> g_runLocks{0};
void CountRunLocks(_tavImage* img, const tavRect* r, int32_t mode, tavImageRegion* region) {
  if (mode == kTavLockRuns) ++g_runLocks;
  LockRegion(img, r, mode, region);
}

TEST(BlurInPlace, RealBlurOverSharedPlacesWritesFromOnePart) {
  struct RestoreThreads {
    ~RestoreThreads() { tav::SetThreadCount(0); }
  } restore;
  tav::SetThreadCount(8);
  constexpr int32_t W = 150, H = 160;
  SharedBuffer buffer(W, H, RGB, 1);
  buffer.Fill();
  _tavImage* src = buffer.View(0, 0);
  tavImageProcs counting{CountRunLocks, UnlockRegion, GetTileAt};
  const tavRect rect{0, 0, W, H};
  struct Case {
    const char* name;
    int32_t below;  // how far below the pixels the second record's address lies
    bool separateImage;
    bool onePart;
  };
  // A separate image is written by several parts: the count shows the split happens at all.
  for (const Case& c : {Case{"SameRecord", 0, false, true}, Case{"CopyOfTheRecord", 1, false, true},
                        Case{"CopyAtAnotherAddress", 15, false, true}, Case{"SeparateImage", 0, true, false}}) {
    TestImage other(W, H, RGB, 1);
    _tavImage* dst = c.separateImage ? other.get() : (c.below == 0 ? src : buffer.View(0, 0, c.below));
    tavImageProcs* const saved = dst->procs;
    dst->procs = &counting;
    g_runLocks = 0;
    EXPECT_EQ(tavImageRealBlur(src, dst, &rect, 2.0), 0) << c.name;
    dst->procs = saved;
    EXPECT_GE(g_runLocks.load(), 1) << c.name;
    EXPECT_EQ(g_runLocks.load() == 1, c.onePart) << c.name << ": " << g_runLocks.load() << " destination locks";
  }
}

TEST(BlurOnImages, LabBlursLikeRgb) {
  for (Kind kind : {Kind::Linear, Kind::Real}) {
    TestImage rgb(13, 9, RGB, 1), lab(13, 9, tavColorModeLab, 1);
    rgb.Fill([](int p, int x, int y) { return Pattern(p, x, y, 1); });
    lab.Fill([](int p, int x, int y) { return Pattern(p, x, y, 1); });
    const tavRect rect{1, 2, 11, 6};
    ASSERT_EQ(Blur(kind, rgb.get(), rgb.get(), rect, 2.5), 0);
    ASSERT_EQ(Blur(kind, lab.get(), lab.get(), rect, 2.5), 0);
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < 9; ++y) EXPECT_EQ(rgb.Row(p, y), lab.Row(p, y)) << Name(kind);
  }
}

TEST(BlurOnImages, RadiusZeroAndOneTapCopyTheRectangle) {
  for (Kind kind : {Kind::Linear, Kind::Real}) {
    TestImage src(8, 6, RGB, 2);
    src.Fill([](int p, int x, int y) { return Pattern(p, x, y, 2); });
    TestImage dst(8, 6, RGB, 2);
    const tavRect rect{2, 1, 5, 4};
    ASSERT_EQ(Blur(kind, src.get(), dst.get(), rect, kind == Kind::Real ? 0.3 : 0.0), 0);
    for (int p = 0; p < 3; ++p)
      for (int y = 1; y < 5; ++y)
        for (int x = 2; x < 7; ++x) ASSERT_EQ(dst.Get(p, x, y), src.Get(p, x, y));
  }
}

TEST(BlurOnImages, UniformImagesStayUniformWhereverTheRectangleLies) {
  // The real blur repeats border pixels, so a flat image only loses its truncation step, the
  // same step everywhere.
  for (double sigma : {1.0, 6.0, 40.0}) {
    TestImage src(50, 12, RGB, 1);
    src.Fill([](int, int, int) { return 100u; });
    TestImage dst(50, 12, RGB, 1);
    uint32_t flat = 0;
    for (const tavRect& rect : {tavRect{0, 0, 3, 2}, tavRect{45, 9, 5, 3}, tavRect{20, 4, 9, 5}}) {
      ASSERT_EQ(tavImageRealBlur(src.get(), dst.get(), &rect, sigma), 0);
      for (int p = 0; p < 3; ++p)
        for (int y = rect.y; y < rect.y + rect.h; ++y)
          for (int x = rect.x; x < rect.x + rect.w; ++x) {
            if (flat == 0) flat = dst.Get(p, x, y);
            ASSERT_EQ(dst.Get(p, x, y), flat) << sigma;
          }
    }
    EXPECT_TRUE(flat == 99 || flat == 100) << sigma;
  }
}

}  // namespace

namespace {

// The real blur written out plainly, for 8-bit RGB: float products, float sums from t = -r up,
// rows first, edges of the image repeated, truncation.
std::vector<uint32_t> PlainRealBlur(TestImage& src, const tavRect& rect, double sigma) {
  const tav::blur::RealKernel k = tav::blur::MakeRealKernel(sigma);
  const int w = src.get()->width, h = src.get()->height;
  auto cl = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
  std::vector<uint32_t> out;
  for (int p = 0; p < 3; ++p)
    for (int y = rect.y; y < rect.y + rect.h; ++y)
      for (int x = rect.x; x < rect.x + rect.w; ++x) {
        float acc = 0.0f;
        for (int t = -k.r; t <= k.r; ++t) {
          const int yy = cl(y + t, h - 1);
          float row = 0.0f;
          for (int u = -k.r; u <= k.r; ++u) row = row + k.w(u) * float(src.Get(p, cl(x + u, w - 1), yy) << 8);
          acc = acc + k.w(t) * row;
        }
        out.push_back(uint32_t(cl(int32_t(acc) >> 8, 255)));
      }
  return out;
}

}  // namespace

// Rows too few for the threads split the columns instead; the sums of a block of outputs are
// kept together. Neither changes a byte: every thread count and level writes what the plain
// computation gives, over rectangles of widths around the blocks and of more rows than a chunk.
TEST(RealBlurSplits, FewRowsAndAnyWidthMatchThePlainComputation) {
  struct RestoreThreads {
    ~RestoreThreads() { tav::SetThreadCount(0); }
  } restore;
  struct Case {
    int32_t w, h;
    tavRect rect;
    double sigma;
  };
  const Case cases[] = {
      {300, 40, {0, 0, 300, 40}, 3.0},    // columns split, two chunks of rows
      {263, 9, {3, 1, 257, 7}, 1.3},      // a rest of one column after the blocks
      {70, 33, {2, 0, 19, 33}, 6.0},      // narrower than the kernel
      {517, 5, {0, 0, 517, 5}, 0.9},      // rows fewer than the kernel reaches
  };
  for (const Case& c : cases) {
    TestImage src(c.w, c.h, RGB, 1);
    src.Fill([&](int p, int x, int y) { return Pattern(p, x, y, 1); });
    const std::vector<uint32_t> expected = PlainRealBlur(src, c.rect, c.sigma);
    for (int32_t threads : {1, 3, 8, 16})
      for (int32_t level : {1, 3}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", sigma " << c.sigma << ", " << threads
                                        << " threads, level " << level);
        tav::SetThreadCount(threads);
        TestImage dst(c.w, c.h, RGB, 1);
        ASSERT_EQ(BlurAt(Kind::Real, src.get(), dst.get(), c.rect, c.sigma, level), 0);
        std::vector<uint32_t> got;
        for (int p = 0; p < 3; ++p)
          for (int y = c.rect.y; y < c.rect.y + c.rect.h; ++y)
            for (int x = c.rect.x; x < c.rect.x + c.rect.w; ++x) got.push_back(dst.Get(p, x, y));
        ASSERT_EQ(expected, got);
      }
  }
}
