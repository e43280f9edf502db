// Graduated User Defined against hand-computed pixels at 8 and 16 bits through Filter and each
// level's loop; its identities; the stored colour; the protection twins, also after a reset.
#include <gtest/gtest.h>

#include "GradientTestSupport.h"
#include "GraduatedUserDefined.h"

using namespace postest;

namespace {

constexpr int32_t kSide = 1001;
const Rgb kGrey{128, 128, 128};

TEST(GraduatedUserDefined, HandComputedPixels) {
  // Top: k = 2047, weight 199, levels 1380, 30, -1167: d = ((level x 199) / 200 x 75) / 80 gives
  // 1287, 27, -1088 on 1024.
  const FlatCase cases[] = {
      {"defaults: the top takes the strong level", {}, 500, 0, kGrey, {255, 131, 0}},
      {"defaults: the bottom stays", {}, 500, 1000, kGrey, kGrey},
      {"defaults: the centre's index is below the first band", {}, 500, 500, kGrey, kGrey},
      {"vertical shift 100: the strong level everywhere", {{"slider2val", 100}}, 500, 1000, kGrey, {255, 131, 0}},
      {"vertical shift 0: nothing tinted", {{"slider2val", 0}}, 500, 0, kGrey, kGrey},
      {"rotation 0 tints the bottom", {{"slider1val", 0}}, 500, 1000, kGrey, {255, 131, 0}},
      {"opacity 0", {{"slider4val", 0}}, 500, 0, kGrey, kGrey},
      {"a mid-grey colour", {}, 500, 0, kGrey, kGrey, {{"advancedColor1", {128, 128, 128}}}},
      // h = 2 - 5: both levels of a mid-grey colour become 3, 90 on the curves: d = 83.
      {"protection moves a mid-grey colour's levels by 3",
       {{"slider1adv", 57}, {"slider2adv", 23}},
       500,
       0,
       kGrey,
       {138, 138, 138},
       {{"advancedColor1", {128, 128, 128}}}},
  };
  for (const FlatCase& c : cases) ExpectFlatPixel(&GraduatedUserDefined::Create, c, kSide);
}

TEST(GraduatedUserDefined, ExactSixteenBitPixel) {
  Made f(&GraduatedUserDefined::Create);
  ASSERT_EQ(0, f.Pre());
  TestImage in(101, 101, 2), out(101, 101, 2);
  in.Fill(32768, 32768, 32768);
  ASSERT_EQ(0, f.Run(in.get(), out.get(), {50, 0, 1, 1}));
  // 1024 + 1287 clamps to 2047; 1024 + 27 = 1051; 1024 - 1088 clamps to 0.
  EXPECT_EQ((Rgb{out.Get(0, 50, 0), out.Get(1, 50, 0), out.Get(2, 50, 0)}), (Rgb{65504, 33632, 0}));
}

TEST(GraduatedUserDefined, OpacityZeroIsTheIdentity) {
  for (int32_t bytes : {1, 2}) {
    SCOPED_TRACE(bytes);
    Made f(&GraduatedUserDefined::Create);
    f.host.ints["slider4val"] = 0;
    f.host.ints["slider2val"] = 100;
    ASSERT_EQ(0, f.Pre());
    TestImage in(67, 45, bytes), out(67, 45, bytes);
    in.FillRandom(4);
    ASSERT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 67, 45}));
    std::vector<uint32_t> expected = in.Pixels({0, 0, 67, 45});
    if (bytes == 2)
      for (uint32_t& v : expected) v &= ~31u;
    EXPECT_EQ(out.Pixels({0, 0, 67, 45}), expected);
  }
}

TEST(GraduatedUserDefined, StoresTheDefaultColourAndReportsTheLastRead) {
  Made f(&GraduatedUserDefined::Create);
  EXPECT_EQ(f.host.colours["advancedColor1"], (std::array<int, 3>{220, 130, 50}));
  // A failed read of "slider2adv" is reported and leaves the curves: the top stays tinted.
  ASSERT_EQ(0, f.Pre());
  f.host.failing.insert("slider2adv");
  f.host.colours["advancedColor1"] = {128, 128, 128};
  EXPECT_EQ(16, f.Pre());
  TestImage in(101, 101, 1), out(101, 101, 1);
  in.Fill(128, 128, 128);
  ASSERT_EQ(0, f.Run(in.get(), out.get(), {50, 0, 1, 1}));
  EXPECT_EQ((Rgb{out.Get(0, 50, 0), out.Get(1, 50, 0), out.Get(2, 50, 0)}), (Rgb{255, 131, 0}));
}

// Either slider of a pair sets the other; a reset writes only the small sliders back to 0.
TEST(GraduatedUserDefined, ProtectionTwinsFollowEachOtherAndReset) {
  Made f(&GraduatedUserDefined::Create);
  for (const auto& [a, b] : {std::pair<const char*, const char*>{"slider1adv", "slider1adv_2"},
                             {"slider1adv_2", "slider1adv"},
                             {"slider2adv", "slider2adv_2"},
                             {"slider2adv_2", "slider2adv"}}) {
    SCOPED_TRACE(a);
    int32_t value = 41;
    f.host.ints[a] = value;
    IPM_CALL_UPDATEPARAMETER call{a, &value, &value};
    f.filter->UpdateParameter(&call);
    EXPECT_EQ(f.host.ints[b], 41);
  }
  int32_t none = 0;
  IPM_CALL_UPDATEPARAMETER reset{"Reset", &none, &none};
  f.filter->UpdateParameter(&reset);
  // A reset writes the small sliders only; the large twins keep what they showed.
  for (const char* name : {"slider1adv", "slider2adv"}) EXPECT_EQ(f.host.ints[name], 0) << name;
  for (const char* name : {"slider1adv_2", "slider2adv_2"}) EXPECT_EQ(f.host.ints[name], 41) << name;
}

}  // namespace
