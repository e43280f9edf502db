// Graduated against hand-computed pixels at 8 and 16 bits through Filter and each level's loop,
// in the built-in host's numbering and in another host's; what popup values outside the presets
// select; the identities; the stored defaults.
#include <gtest/gtest.h>

#include "GradientTestSupport.h"
#include "Graduated.h"

using namespace postest;

namespace {

constexpr int32_t kSide = 1001;
constexpr const char* kOtherHost = "TAV.IPM.OTHER";
const Rgb kGrey{128, 128, 128};

TEST(Graduated, HandComputedPixelsInAnotherHost) {
  const FlatCase cases[] = {
      {"Blue 2: grey at the top", {}, 500, 0, kGrey, {15, 17, 33}},
      {"Blue 2: white at the top", {}, 500, 0, {255, 255, 255}, {54, 71, 196}},
      {"Blue 2: the bottom stays", {}, 500, 1000, kGrey, kGrey},
      {"Orange 1: grey at the top", {{"popup", 12}}, 500, 0, kGrey, {162, 111, 6}},
      {"Orange 1: the centre stays", {{"popup", 12}}, 500, 500, kGrey, kGrey},
      {"vertical shift 0: nothing changes", {{"slider2val", 0}}, 500, 0, kGrey, kGrey},
      {"vertical shift 100: full weight everywhere", {{"slider2val", 100}}, 500, 1000, kGrey, {15, 17, 33}},
      {"rotation 0 moves the effect to the bottom", {{"slider1val", 0}}, 500, 1000, kGrey, {15, 17, 33}},
      {"opacity 0", {{"slider4val", 0}}, 500, 0, kGrey, kGrey},
  };
  for (const FlatCase& c : cases) ExpectFlatPixel(&Graduated::Create, c, kSide, kOtherHost);
}

TEST(Graduated, HandComputedPixelsInTheBuiltInHost) {
  const FlatCase cases[] = {
      {"Blue 1: grey at the top", {}, 500, 0, kGrey, {8, 17, 34}},
      {"Blue 1: the bottom stays", {}, 500, 1000, kGrey, kGrey},
      {"Orange 1 is popup 16", {{"popup", 16}}, 500, 0, kGrey, {162, 111, 6}},
  };
  for (const FlatCase& c : cases) ExpectFlatPixel(&Graduated::Create, c, kSide);
}

std::vector<uint32_t> Render(const char* hostId, int popup, TestImage& in, int32_t bytes) {
  Made f(&Graduated::Create, hostId);
  f.host.ints["popup"] = popup;
  f.host.ints["slider2val"] = 60;
  EXPECT_EQ(0, f.Pre());
  TestImage out(61, 41, bytes);
  EXPECT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 61, 41}));
  return out.Pixels({0, 0, 61, 41});
}

// Built-in host: 0 is the first heading and writes the image through; the other headings take 100
// for every number of a tone preset; 16..19 are the offset presets and 20 on the offset arithmetic
// with 100s. Another host counts the presets alone: 12..15 offset presets, 16 on offset with 100s.
TEST(Graduated, PopupValuesOutsideThePresets) {
  for (int32_t bytes : {1, 2}) {
    SCOPED_TRACE(bytes);
    TestImage in(61, 41, bytes);
    in.FillRandom(23);
    EXPECT_EQ(Render(kTavBuiltInHostId, 0, in, bytes), in.Pixels({0, 0, 61, 41}));
    const auto heading = Render(kTavBuiltInHostId, 5, in, bytes);
    EXPECT_NE(heading, in.Pixels({0, 0, 61, 41}));
    EXPECT_EQ(Render(kTavBuiltInHostId, 10, in, bytes), heading);
    EXPECT_EQ(Render(kTavBuiltInHostId, 15, in, bytes), heading);
    const auto offsets = Render(kTavBuiltInHostId, 20, in, bytes);
    EXPECT_NE(offsets, heading);
    EXPECT_EQ(Render(kTavBuiltInHostId, 57, in, bytes), offsets);
    EXPECT_EQ(Render(kOtherHost, 16, in, bytes), offsets);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Render(kTavBuiltInHostId, 16 + k, in, bytes), Render(kOtherHost, 12 + k, in, bytes));
    EXPECT_EQ(Render(kTavBuiltInHostId, 2, in, bytes), Render(kOtherHost, 1, in, bytes));
    EXPECT_EQ(Render(kTavBuiltInHostId, -3, in, bytes), in.Pixels({0, 0, 61, 41}));
  }
}

// Opacity 0 leaves every pixel as it was, for tone and offset presets alike (16-bit samples keep
// their upper 11 bits).
TEST(Graduated, OpacityZeroIsTheIdentity) {
  for (int32_t bytes : {1, 2}) {
    for (int popup : {1, 9, 18}) {
      SCOPED_TRACE(testing::Message() << bytes << " bytes, popup " << popup);
      Made f(&Graduated::Create);
      f.host.ints["slider4val"] = 0;
      f.host.ints["slider2val"] = 100;
      f.host.ints["popup"] = popup;
      ASSERT_EQ(0, f.Pre());
      TestImage in(67, 45, bytes), out(67, 45, bytes);
      in.FillRandom(6);
      ASSERT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 67, 45}));
      std::vector<uint32_t> expected = in.Pixels({0, 0, 67, 45});
      if (bytes == 2)
        for (uint32_t& v : expected) v &= ~31u;
      EXPECT_EQ(out.Pixels({0, 0, 67, 45}), expected);
    }
  }
}

TEST(Graduated, StoredDefaultsEndWithTheColour) {
  Made f(&Graduated::Create);
  EXPECT_EQ(f.host.colours["advancedColor1"], (std::array<int, 3>{220, 130, 50}));
  EXPECT_EQ(f.host.writes.back(), "advancedColor1");
  // Every parameter counts as enabled, the read-outs too.
  for (const char* name : {"slider1val", "AdvancedHistogram", "HistogramReadOut"}) {
    IPM_CALL_ISPARAMETERENABLED call{name, false};
    EXPECT_EQ(0, f.filter->IsParameterEnabled(&call));
    EXPECT_TRUE(call.enabled) << name;
  }
  int margin[2] = {};
  static_cast<Graduated*>(f.filter.get())->GetFilterMargin(margin, 2.0);
  EXPECT_EQ(margin[0], 300);
}

}  // namespace
