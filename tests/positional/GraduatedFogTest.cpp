// Graduated Fog against hand-computed pixels at 8 and 16 bits through Filter and each level's
// loop; the flat tone; the noise's span by working scale; methods outside the list; identities.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "GradientTestSupport.h"
#include "GraduatedFog.h"

using namespace postest;

namespace {

constexpr int32_t kSide = 101;  // odd: the centre is a pixel, D = 100
const Rgb kGrey{128, 128, 128};

TEST(GraduatedFog, HandComputedPixels) {
  // Top row: weight 80 x 2047 / 100 = 1637; fog index 512 + 1523 + (-4..-2) = 2031..2033;
  // (1637 x f + 1024 x 411) / 2048 = 1828..1830, 8-bit 228.
  // Flat tone at opacity 100 and full weight: (2047 x 2000 + v) / 2048 is 1999 below 2000, else 2000.
  const std::map<std::string, int> flat{{"popup", 3}, {"slider4val", 100}, {"slider2val", 100}};
  const FlatCase cases[] = {
      {"defaults: fog at the top", {}, 50, 0, kGrey, {228, 228, 228}},
      {"defaults: the bottom stays", {}, 50, 100, kGrey, kGrey},
      {"flat tone over black, grey and 249", flat, 50, 100, {0, 128, 249}, {249, 249, 249}},
      {"flat tone over 250 and white", flat, 3, 7, {250, 255, 250}, {250, 250, 250}},
      {"rotation 0: fog at the bottom", {{"slider1val", 0}}, 50, 100, kGrey, {228, 228, 228}},
      {"rotation 90: fog on the left", {{"slider1val", 90}}, 0, 50, kGrey, {228, 228, 228}},
      {"rotation 270: fog on the right", {{"slider1val", 270}}, 100, 50, kGrey, {228, 228, 228}},
      {"rotation 270: the left stays", {{"slider1val", 270}}, 0, 50, kGrey, kGrey},
      {"opacity 0", {{"slider4val", 0}}, 50, 0, kGrey, kGrey},
  };
  for (const FlatCase& c : cases) ExpectFlatPixel(&GraduatedFog::Create, c, kSide);
}

// Black under full fog of method 2 (base 1000): every output is the fog index less 1, so the
// outputs show the noise: -4..-2 at scale 1, -4..4 at scale 10, -50..48 above scale 100.
TEST(GraduatedFog, NoiseSpansByWorkingScale) {
  struct Span {
    double scale;
    int32_t lo, hi;
  };
  const Span spans[] = {{1.0, 995, 997}, {10.0, 995, 1003}, {150.0, 949, 1047}};
  for (const Span& s : spans) {
    SCOPED_TRACE(s.scale);
    Made f(&GraduatedFog::Create);
    f.host.copyingBlur = true;
    f.host.ints["popup"] = 1;
    f.host.ints["slider4val"] = 100;
    f.host.ints["slider2val"] = 100;
    ASSERT_EQ(0, f.Pre());
    TestImage in(201, 201, 2), out(201, 201, 2);
    in.Fill(0, 0, 0);
    ASSERT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 201, 201}, s.scale));
    std::set<uint32_t> seen;
    for (uint32_t v : out.Pixels({0, 0, 201, 201})) seen.insert(v >> 5);
    EXPECT_EQ(*seen.begin(), uint32_t(s.lo));
    EXPECT_EQ(*seen.rbegin(), uint32_t(s.hi));
  }
}

// Methods outside 0..3 behave like the third; the protection changes only the fog tone, so where
// the weight is 0 it changes nothing; opacity 0 changes nothing.
TEST(GraduatedFog, MethodsOutsideTheListAndIdentities) {
  TestImage in(kSide, kSide, 1);
  in.FillRandom(17);
  auto render = [&](const std::map<std::string, int>& ints) {
    Made f(&GraduatedFog::Create);
    for (const auto& [name, value] : ints) f.host.ints[name] = value;
    EXPECT_EQ(0, f.Pre());
    TestImage out(kSide, kSide, 1);
    EXPECT_EQ(0, f.Run(in.get(), out.get(), {0, 0, kSide, kSide}));
    return out.Pixels({0, 0, kSide, kSide});
  };
  const auto third = render({{"popup", 2}});
  EXPECT_EQ(render({{"popup", 9}}), third);
  EXPECT_EQ(render({{"popup", -4}}), third);
  EXPECT_NE(render({{"popup", 0}}), third);
  const auto original = in.Pixels({0, 0, kSide, kSide});
  EXPECT_EQ(render({{"slider2val", 0}, {"slider1adv", 60}, {"slider2adv", 40}}), original);
  EXPECT_EQ(render({{"slider4val", 0}}), original);
}

TEST(GraduatedFog, MarginFollowsTheScale) {
  Made f(&GraduatedFog::Create);
  int margin[2] = {};
  static_cast<GraduatedFog*>(f.filter.get())->GetFilterMargin(margin, 1.0);
  EXPECT_EQ(margin[0], 150);
  EXPECT_EQ(margin[1], 150);
  static_cast<GraduatedFog*>(f.filter.get())->GetFilterMargin(margin, 0.125);
  EXPECT_EQ(margin[0], 18);
}

TEST(GraduatedFog, ProtectionTwinsFollowEachOther) {
  Made f(&GraduatedFog::Create);
  for (const auto& [a, b] : {std::pair<const char*, const char*>{"slider1adv", "slider1adv_2"},
                             {"slider1adv_2", "slider1adv"},
                             {"slider2adv", "slider2adv_2"},
                             {"slider2adv_2", "slider2adv"}}) {
    SCOPED_TRACE(a);
    int32_t value = 29;
    f.host.ints[a] = value;
    IPM_CALL_UPDATEPARAMETER call{a, &value, &value};
    f.filter->UpdateParameter(&call);
    EXPECT_EQ(f.host.ints[b], 29);
  }
}

}  // namespace
