// Bi-Color User Defined against hand-computed pixels at 8 and 16 bits through Filter and each
// level's loop; the output curve at opacity 0; the stored colours; the twins, also after a reset.
#include <gtest/gtest.h>

#include "BiColorUserDefined.h"
#include "GradientTestSupport.h"

using namespace postest;

namespace {

constexpr int32_t kSide = 1001;
const Rgb kGrey{128, 128, 128};

TEST(BiColorUserDefined, HandComputedPixels) {
  // Bottom: k = 0, the lower colour's plateaus 0, -997, -2997 after smoothing; weight 50 x 133:
  // green 1024 - 414 = 610, blue below 0 soft-clips to 0.
  const FlatCase cases[] = {
      {"defaults: grey at the bottom", {}, 500, 1000, kGrey, {128, 76, 0}},
      {"defaults: black at the bottom", {}, 500, 1000, {0, 0, 0}, {4, 4, 4}},
      {"defaults: white at the bottom", {}, 500, 1000, {255, 255, 255}, {250, 250, 249}},
      {"vertical shift 0: the lower colour everywhere", {{"slider2val", 0}}, 500, 0, kGrey, {128, 76, 0}},
      {"vertical shift 100: the upper colour everywhere", {{"slider2val", 100}}, 500, 1000, kGrey, {4, 0, 112}},
      {"opacity 0: black through the output curve", {{"slider4val", 0}}, 500, 0, {0, 0, 0}, {4, 4, 4}},
      {"opacity 0: grey stays", {{"slider4val", 0}}, 500, 0, kGrey, kGrey},
      {"opacity 0: white through the output curve", {{"slider4val", 0}}, 500, 0, {255, 255, 255}, {250, 250, 250}},
      {"opacity 0: 12 and 237 stay", {{"slider4val", 0}}, 500, 0, {12, 237, 12}, {12, 237, 12}},
  };
  for (const FlatCase& c : cases) ExpectFlatPixel(&BiColorUserDefined::Create, c, kSide);
}

TEST(BiColorUserDefined, SixteenBitEndsThroughTheOutputCurve) {
  Made f(&BiColorUserDefined::Create);
  f.host.ints["slider4val"] = 0;
  ASSERT_EQ(0, f.Pre());
  TestImage in(5, 1, 2), out(5, 1, 2);
  in.Fill(0, 65535, 32768);
  ASSERT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 5, 1}));
  // 0 -> 39, 2047 -> 2008, 1024 stays, each << 5.
  EXPECT_EQ((Rgb{out.Get(0, 2, 0), out.Get(1, 2, 0), out.Get(2, 2, 0)}), (Rgb{1248, 64256, 32768}));
  // Full white has weight 0 at any opacity.
  Made g(&BiColorUserDefined::Create);
  g.host.ints["slider4val"] = 100;
  ASSERT_EQ(0, g.Pre());
  in.Fill(65535, 65535, 65535);
  ASSERT_EQ(0, g.Run(in.get(), out.get(), {0, 0, 5, 1}));
  EXPECT_EQ((Rgb{out.Get(0, 1, 0), out.Get(1, 1, 0), out.Get(2, 1, 0)}), (Rgb{64256, 64256, 64256}));
  // Grey at the lower colour: 1024, 610, clipped to 0.
  Made h(&BiColorUserDefined::Create);
  h.host.ints["slider2val"] = 0;
  ASSERT_EQ(0, h.Pre());
  in.Fill(32768, 32768, 32768);
  ASSERT_EQ(0, h.Run(in.get(), out.get(), {0, 0, 5, 1}));
  EXPECT_EQ((Rgb{out.Get(0, 3, 0), out.Get(1, 3, 0), out.Get(2, 3, 0)}), (Rgb{32768, 19520, 0}));
}

TEST(BiColorUserDefined, StoresTheDefaultColoursAndReportsTheLastRead) {
  Made f(&BiColorUserDefined::Create);
  EXPECT_EQ(f.host.colours["advancedColor1"], (std::array<int, 3>{27, 17, 115}));
  EXPECT_EQ(f.host.colours["advancedColor2"], (std::array<int, 3>{130, 85, 8}));
  f.host.failing.insert("slider2adv");
  EXPECT_EQ(16, f.Pre());
}

TEST(BiColorUserDefined, ProtectionTwinsFollowEachOtherAndReset) {
  Made f(&BiColorUserDefined::Create);
  for (const auto& [a, b] : {std::pair<const char*, const char*>{"slider1adv", "slider1adv_2"},
                             {"slider1adv_2", "slider1adv"},
                             {"slider2adv", "slider2adv_2"},
                             {"slider2adv_2", "slider2adv"}}) {
    SCOPED_TRACE(a);
    int32_t value = 63;
    f.host.ints[a] = value;
    IPM_CALL_UPDATEPARAMETER call{a, &value, &value};
    f.filter->UpdateParameter(&call);
    EXPECT_EQ(f.host.ints[b], 63);
  }
  int32_t none = 0;
  IPM_CALL_UPDATEPARAMETER reset{"Reset", &none, &none};
  f.filter->UpdateParameter(&reset);
  // A reset writes the small sliders only; the large twins keep what they showed.
  for (const char* name : {"slider1adv", "slider2adv"}) EXPECT_EQ(f.host.ints[name], 0) << name;
  for (const char* name : {"slider1adv_2", "slider2adv_2"}) EXPECT_EQ(f.host.ints[name], 63) << name;
}

}  // namespace
