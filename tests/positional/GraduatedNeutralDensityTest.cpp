// Graduated Neutral Density against hand-computed pixels at 8 and 16 bits through Filter and each
// level's loop; the gradient's direction, shift and steps; the identity; the protection twins.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "GraduatedNeutralDensity.h"
#include "PositionalHarness.h"

using namespace postest;

namespace {

constexpr int32_t kSide = 101;  // odd: the centre is a pixel, D = 100

struct Case {
  const char* what;
  std::map<std::string, int> params;  // over the defaults
  int32_t x, y;                       // the pixel looked at, on a flat image
  uint32_t in8, out8, in16, out16;    // grey levels
};

TEST(GraduatedNeutralDensity, HandComputedPixels) {
  const Case cases[] = {
      // Top row: weight 2047, Z = (2047 x -25) / 205 = -249; 1024 + (100 x -249) / 100 = 775.
      {"defaults: mid-grey at the top darkens", {}, 50, 0, 128, 96, 32768, 24800},
      {"defaults: mid-grey at the bottom stays", {}, 50, 100, 128, 128, 32768, 32768},
      // 2040: parabola term 2, (2 x -249) / 100 = -4; 2047 has a term of 0.
      {"defaults: white at the top moves by the parabola's end", {}, 0, 0, 255, 254, 65535, 65504},
      // Slope 95, offset 120, parabola -34: black becomes 120 everywhere.
      {"protect shadows 30 lifts black where the strength is 0",
       {{"slider1adv", 30}, {"slider4val", 0}},
       50,
       100,
       0,
       15,
       0,
       3840},
      // Z = 2048 x -100 / 205 = -999 on both sides: 1024 - 999 = 25.
      {"equal tonalities -100 in the middle", {{"slider3val", -100}, {"slider4val", -100}}, 50, 50, 128, 3, 32768, 800},
      {"equal tonalities -100 at a corner, any rotation",
       {{"slider3val", -100}, {"slider4val", -100}, {"slider1val", 37}, {"slider5val", 0}},
       100,
       0,
       128,
       3,
       32768,
       800},
      // Z = 2048 x 100 / 205 = 999: 1024 + 999 = 2023.
      {"equal tonalities +100 lighten", {{"slider3val", 100}, {"slider4val", 100}}, 10, 90, 128, 252, 32768, 64736},
      {"vertical shift 100: the upper side everywhere", {{"slider2val", 100}}, 50, 100, 128, 96, 32768, 24800},
      {"vertical shift 0: the lower side everywhere", {{"slider2val", 0}}, 50, 0, 128, 128, 32768, 32768},
      {"rotation 90: the upper side is on the left", {{"slider1val", 90}}, 0, 50, 128, 96, 32768, 24800},
      {"rotation 90: the right stays", {{"slider1val", 90}}, 100, 50, 128, 128, 32768, 32768},
      {"rotation 270: the upper side is on the right", {{"slider1val", 270}}, 100, 50, 128, 96, 32768, 24800},
      {"rotation 0: the upper side is at the bottom", {{"slider1val", 0}}, 50, 100, 128, 96, 32768, 24800},
      {"rotation 0: the top stays", {{"slider1val", 0}}, 50, 0, 128, 128, 32768, 32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t bytes : {1, 2}) {
      SCOPED_TRACE(bytes == 1 ? "8-bit" : "16-bit");
      const uint32_t in = bytes == 1 ? c.in8 : c.in16;
      const uint32_t expected = bytes == 1 ? c.out8 : c.out16;
      TestImage src(kSide, kSide, bytes);
      src.Fill(in, in, in);
      for (int32_t level : {0, int32_t(kTavLevelPortable), int32_t(kTavLevelSSE), int32_t(kTavLevelSSE2)}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        Made f(&GraduatedNeutralDensity::Create);
        for (const auto& [name, value] : c.params) f.host.ints[name] = value;
        ASSERT_EQ(0, f.Pre());
        TestImage dst(kSide, kSide, bytes);
        ASSERT_EQ(0, f.Run(src.get(), dst.get(), {0, 0, kSide, kSide}, 1.0, level));
        EXPECT_EQ((Rgb{dst.Get(0, c.x, c.y), dst.Get(1, c.x, c.y), dst.Get(2, c.x, c.y)}),
                  (Rgb{expected, expected, expected}));
      }
    }
  }
}

// The axis for a rotation: sin and cos of the angle times 1000, truncated.
TEST(GraduatedNeutralDensity, AxisStepsForTheRotations) {
  struct Step {
    int32_t rotation, sn, cs;
  };
  const Step steps[] = {{0, 999, -1}, {90, -4, -999}, {180, -999, 6}, {270, 9, 999}, {360, 999, -11}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.rotation);
    const double a = tav::position::GradientAngle(s.rotation);
    EXPECT_EQ(tav::position::TruncSat(std::sin(a) * 1000.0), s.sn);
    EXPECT_EQ(tav::position::TruncSat(std::cos(a) * 1000.0), s.cs);
  }
  // 0 and 360 differ: on a grey ramp across the middle rows the two renders are not the same.
  TestImage in(kSide, kSide, 1);
  in.Fill(128, 128, 128);
  std::vector<uint32_t> out[2];
  for (int i = 0; i < 2; ++i) {
    Made f(&GraduatedNeutralDensity::Create);
    f.host.ints["slider1val"] = i == 0 ? 0 : 360;
    f.host.ints["slider5val"] = 0;
    ASSERT_EQ(0, f.Pre());
    TestImage dst(kSide, kSide, 1);
    ASSERT_EQ(0, f.Run(in.get(), dst.get(), {0, 0, kSide, kSide}));
    out[i] = dst.Pixels({0, 0, kSide, kSide});
  }
  EXPECT_NE(out[0], out[1]);
}

// With both tonalities and both protections at 0 nothing moves: 8-bit images come back as they
// were, 16-bit ones with their low 5 bits cleared.
TEST(GraduatedNeutralDensity, ZeroStrengthIsTheIdentity) {
  for (int32_t bytes : {1, 2}) {
    for (int32_t rotation : {0, 123, 360}) {
      SCOPED_TRACE(testing::Message() << bytes << " bytes, rotation " << rotation);
      Made f(&GraduatedNeutralDensity::Create);
      f.host.ints["slider4val"] = 0;
      f.host.ints["slider1val"] = rotation;
      ASSERT_EQ(0, f.Pre());
      TestImage in(67, 45, bytes), out(67, 45, bytes);
      in.FillRandom(21);
      ASSERT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 67, 45}));
      std::vector<uint32_t> expected = in.Pixels({0, 0, 67, 45});
      if (bytes == 2)
        for (uint32_t& v : expected) v &= ~31u;
      EXPECT_EQ(out.Pixels({0, 0, 67, 45}), expected);
    }
  }
}

// The dither moves the position by 0..9: along the middle row of the default gradient at Blend 0 the
// transition shows as more than one value, yet rows far from it are flat.
TEST(GraduatedNeutralDensity, DitherSoftensOnlyTheTransition) {
  Made f(&GraduatedNeutralDensity::Create);
  f.host.ints["slider5val"] = 0;
  ASSERT_EQ(0, f.Pre());
  TestImage in(kSide, kSide, 1), out(kSide, kSide, 1);
  in.Fill(128, 128, 128);
  ASSERT_EQ(0, f.Run(in.get(), out.get(), {0, 0, kSide, kSide}));
  std::set<uint32_t> middle, top, bottom;
  for (int32_t x = 0; x < kSide; ++x) {
    middle.insert(out.Get(1, x, 50));
    top.insert(out.Get(1, x, 0));
    bottom.insert(out.Get(1, x, 100));
  }
  EXPECT_GT(middle.size(), 1u);
  EXPECT_EQ(top, std::set<uint32_t>{96});
  EXPECT_EQ(bottom, std::set<uint32_t>{128});
}

TEST(GraduatedNeutralDensity, ProtectionTwinsFollowEachOther) {
  Made f(&GraduatedNeutralDensity::Create);
  for (const auto& [a, b] : {std::pair<const char*, const char*>{"slider1adv", "slider1adv_2"},
                             {"slider1adv_2", "slider1adv"},
                             {"slider2adv", "slider2adv_2"},
                             {"slider2adv_2", "slider2adv"}}) {
    SCOPED_TRACE(a);
    int32_t value = 37;
    f.host.ints[a] = value;
    IPM_CALL_UPDATEPARAMETER call{a, &value, &value};
    f.filter->UpdateParameter(&call);
    EXPECT_EQ(f.host.ints[b], 37);
  }
}

}  // namespace
