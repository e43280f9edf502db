// Bi-Color against hand-computed pixels at 8 and 16 bits through Filter and each level's loop, in
// the built-in host's numbering and in another host's; the dither's part in the top row; what
// popup values outside the presets select; the stored defaults.
#include <gtest/gtest.h>

#include <set>

#include "BiColorFilter.h"
#include "GradientTestSupport.h"

using namespace postest;

namespace {

constexpr int32_t kSide = 1001;
constexpr const char* kOtherHost = "TAV.IPM.OTHER";
const Rgb kGrey{128, 128, 128};

TEST(BiColorFilter, HandComputedPixelsInAnotherHost) {
  const FlatCase cases[] = {
      {"Brown 2: grey at the bottom", {}, 500, 1000, kGrey, {190, 179, 102}},
      {"Brown 2: black at the bottom", {}, 500, 1000, {0, 0, 0}, {5, 5, 4}},
      {"Brown 2: white at the bottom", {}, 500, 1000, {255, 255, 255}, {251, 251, 250}},
      {"opacity 0: black", {{"slider4val", 0}}, 500, 0, {0, 0, 0}, {4, 4, 4}},
      {"opacity 0: grey", {{"slider4val", 0}}, 500, 0, kGrey, kGrey},
      {"opacity 0: white", {{"slider4val", 0}}, 500, 0, {255, 255, 255}, {250, 250, 250}},
  };
  for (const FlatCase& c : cases) ExpectFlatPixel(&BiColorFilter::Create, c, kSide, kOtherHost);
}

TEST(BiColorFilter, HandComputedPixelsInTheBuiltInHost) {
  const FlatCase cases[] = {
      {"Brown 1: grey at the bottom", {}, 500, 1000, kGrey, {205, 190, 102}},
  };
  for (const FlatCase& c : cases) ExpectFlatPixel(&BiColorFilter::Create, c, kSide);
}

// The dither value of the step'th step from a seed, by the generator's own rule.
int DitherValue(uint32_t seed, int steps) {
  for (int i = 0; i < steps; ++i) seed = seed * 214013u + 2531011u;
  return int((seed >> 16) & 0x7fff) % 6;
}

// The top row's pixel (500, 0) as the last of rows starting further left: the rectangle's corner
// seeds the dither, so the pixel takes other dither values. Brown 2 gives (85, 66, 7) for the
// three lowest, (84, 65, 6) for the three highest; Brown 1 (64, 35, 10) for the lowest.
TEST(BiColorFilter, TopRowFollowsTheDither) {
  TestImage in(kSide, kSide, 1);
  in.Fill(128, 128, 128);
  std::set<int> seen;
  for (int32_t a = 480; a <= 500; ++a) {
    const int n = DitherValue(uint32_t(a), 501 - a);
    seen.insert(n);
    SCOPED_TRACE(testing::Message() << "start " << a << ", dither " << n);
    Made f(&BiColorFilter::Create, kOtherHost);
    ASSERT_EQ(0, f.Pre());
    TestImage out(kSide, kSide, 1);
    ASSERT_EQ(0, f.Run(in.get(), out.get(), {a, 0, 501 - a, 1}));
    const Rgb got{out.Get(0, 500, 0), out.Get(1, 500, 0), out.Get(2, 500, 0)};
    EXPECT_EQ(got, (n < 3 ? Rgb{85, 66, 7} : Rgb{84, 65, 6}));
    if (n == 0) {
      Made b(&BiColorFilter::Create);
      ASSERT_EQ(0, b.Pre());
      ASSERT_EQ(0, b.Run(in.get(), out.get(), {a, 0, 501 - a, 1}));
      EXPECT_EQ((Rgb{out.Get(0, 500, 0), out.Get(1, 500, 0), out.Get(2, 500, 0)}), (Rgb{64, 35, 10}));
    }
  }
  EXPECT_EQ(seen.size(), 6u);
}

std::vector<uint32_t> Render(const char* hostId, int popup, TestImage& in, int32_t bytes) {
  Made f(&BiColorFilter::Create, hostId);
  f.host.ints["popup"] = popup;
  EXPECT_EQ(0, f.Pre());
  TestImage out(61, 41, bytes);
  EXPECT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 61, 41}));
  return out.Pixels({0, 0, 61, 41});
}

// Headings and values past the last preset select nothing and write the image through; the
// built-in host's 21..24 are another host's 16..19.
TEST(BiColorFilter, PopupValuesOutsideThePresets) {
  for (int32_t bytes : {1, 2}) {
    SCOPED_TRACE(bytes);
    TestImage in(61, 41, bytes);
    in.FillRandom(29);
    const auto original = in.Pixels({0, 0, 61, 41});
    for (int popup : {0, 5, 10, 15, 20, 25, 300, -1}) EXPECT_EQ(Render(kTavBuiltInHostId, popup, in, bytes), original) << popup;
    EXPECT_EQ(Render(kOtherHost, 20, in, bytes), original);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Render(kTavBuiltInHostId, 21 + k, in, bytes), Render(kOtherHost, 16 + k, in, bytes));
    EXPECT_NE(Render(kTavBuiltInHostId, 6, in, bytes), original);
  }
}

TEST(BiColorFilter, StoredDefaultsAndTheCheckedRead) {
  Made f(&BiColorFilter::Create);
  EXPECT_EQ(f.host.colours["advancedColor1"], (std::array<int, 3>{27, 17, 115}));
  EXPECT_EQ(f.host.colours["advancedColor2"], (std::array<int, 3>{130, 85, 8}));
  EXPECT_EQ(f.host.writes.back(), "popupa20");
  f.host.failing.insert("advancedColor2");
  EXPECT_EQ(16, f.Pre());
  f.host.failing = {"slider2adv"};
  EXPECT_EQ(0, f.Pre());
}

}  // namespace
