// Reflector against hand-computed reference pixels, at 8 and 16 bits, through Filter and each level's
// loop; the kind buttons and the kinds' shared rules.
#include <gtest/gtest.h>

#include "PositionalHarness.h"
#include "Reflector.h"

using namespace postest;

namespace {

struct Case {
  const char* what;
  std::map<std::string, int> params;  // over the defaults
  int32_t size;                       // flat square image
  tavRect rect;                       // its first pixel is looked at
  Rgb in8, out8, in16, out16;
};

// Gold at the defaults on a flat grey 1001 x 1001 image: sine -4, cosine -999, K 450, D 545,
// O 1022; every pixel has L 1024, gain 135, m 117, r 1169 and gg 1115 (curve values 1561 and
// 1313). Single-pixel calls fix the dither: seeds 500, 1000 and 1500 give 3, 0 and 0, so w is
// 1941, 1022 and 106 at x 0, 500 and 1000 of row 500. These pixels take a blurred copy equal to the
// image (the host's blur of a flat 8-bit 128 at radius 20 gives 127).
TEST(Reflector, KnownPixels) {
  const Case cases[] = {
      {"gold, lit side (x 0): a 970", {}, 1001, {0, 500, 1, 1}, {128, 128, 128}, {159, 145, 128},
       {32768, 32768, 32768}, {40896, 37120, 32768}},
      {"gold, middle (x 500): a 511", {}, 1001, {500, 500, 1, 1}, {128, 128, 128}, {144, 137, 128},
       {32768, 32768, 32768}, {37024, 35072, 32768}},
      {"gold, far side (x 1000): a 53", {}, 1001, {1000, 500, 1, 1}, {128, 128, 128}, {129, 128, 128},
       {32768, 32768, 32768}, {33184, 32992, 32768}},
      {"intensity 0: gold unchanged", {{"slider4val", 0}}, 31, {0, 0, 31, 31}, {200, 100, 50}, {200, 100, 50},
       {51234, 25600, 12345}, {51232, 25600, 12320}},
      {"intensity 0: silver unchanged", {{"slider4val", 0}, {"popup", 1}}, 31, {0, 0, 31, 31}, {200, 100, 50},
       {200, 100, 50}, {51234, 25600, 12345}, {51232, 25600, 12320}},
      {"intensity 0: soft gold unchanged", {{"slider4val", 0}, {"popup", 2}}, 31, {0, 0, 31, 31}, {200, 100, 50},
       {200, 100, 50}, {51234, 25600, 12345}, {51232, 25600, 12320}},
      {"a kind beyond the list leaves the image as it is", {{"popup", 3}}, 31, {0, 0, 31, 31}, {200, 100, 50},
       {200, 100, 50}, {51234, 25600, 12345}, {51234, 25600, 12345}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t bytes : {1, 2}) {
      SCOPED_TRACE(bytes == 1 ? "8-bit" : "16-bit");
      const Rgb& in = bytes == 1 ? c.in8 : c.in16;
      const Rgb& expected = bytes == 1 ? c.out8 : c.out16;
      TestImage src(c.size, c.size, bytes);
      src.Fill(in[0], in[1], in[2]);
      for (int32_t level : {0, int32_t(kTavLevelPortable), int32_t(kTavLevelSSE), int32_t(kTavLevelSSE2)}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        Made f(&Reflector::Create);
        for (const auto& [name, value] : c.params) f.host.ints[name] = value;
        f.host.copyingBlur = true;
        ASSERT_EQ(0, f.Pre());
        TestImage dst(c.size, c.size, bytes);
        ASSERT_EQ(0, f.Run(src.get(), dst.get(), c.rect, 1.0, level));
        const int32_t x = c.rect.x, y = c.rect.y;
        EXPECT_EQ((Rgb{dst.Get(0, x, y), dst.Get(1, x, y), dst.Get(2, x, y)}), expected);
        EXPECT_EQ(f.host.created, f.host.released);
      }
    }
  }
}

// Gold leaves blue's 11-bit value; every kind gives an 8-bit picture the 11-bit results of its
// 16-bit copy (v x 256) when their blurred copies agree (here: blurs that copy the image).
TEST(Reflector, GoldKeepsBlueAndDepthsAgree) {
  TestImage in8(70, 50, 1), in16(70, 50, 2);
  in8.FillRandom(21);
  for (int p = 0; p < 3; ++p)
    for (int32_t y = 0; y < 50; ++y)
      for (int32_t x = 0; x < 70; ++x) in16.Set(p, x, y, in8.Get(p, x, y) * 256);
  auto render = [](TestImage& in, int kind, int32_t bytes) {
    const int32_t w = in.get()->width, h = in.get()->height;
    Made f(&Reflector::Create);
    f.host.ints["popup"] = kind;
    f.host.ints["slider1val"] = 200;
    f.host.ints["slider4val"] = 80;
    f.host.copyingBlur = true;
    EXPECT_EQ(0, f.Pre());
    TestImage out(w, h, bytes);
    EXPECT_EQ(0, f.Run(in.get(), out.get(), {0, 0, w, h}));
    return out.Pixels({0, 0, w, h});
  };
  const auto gold = render(in8, 0, 1);
  for (size_t i = 2; i < gold.size(); i += 3) ASSERT_EQ(gold[i], in8.Pixels({0, 0, 70, 50})[i]);
  for (int kind : {0, 1, 2}) {
    const auto a = render(in8, kind, 1), b = render(in16, kind, 2);
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i] >> 8) << "kind " << kind << " at " << i;
  }
}

// "prevbutton" and "nextbutton" step the kind around its three items; other names only reach
// the base ("Reset" restores the defaults).
TEST(Reflector, KindButtonsStepAround) {
  const struct {
    const char* name;
    int from, to;
  } cases[] = {{"prevbutton", 0, 2}, {"nextbutton", 2, 0}, {"prevbutton", 2, 1}, {"nextbutton", 0, 1},
               {"nextbutton", 5, 0}, {"prevbutton", 5, 4}, {"other", 1, 1}};
  for (const auto& c : cases) {
    Made f(&Reflector::Create);
    f.host.ints["popup"] = c.from;
    IPM_CALL_UPDATEPARAMETER call{c.name, nullptr, nullptr};
    EXPECT_EQ(0, f.filter->UpdateParameter(&call));
    EXPECT_EQ(f.host.ints["popup"], c.to) << c.name << " from " << c.from;
  }
  Made f(&Reflector::Create);
  f.host.ints["slider4val"] = 3;
  IPM_CALL_UPDATEPARAMETER reset{"Reset", nullptr, nullptr};
  EXPECT_EQ(0, f.filter->UpdateParameter(&reset));
  EXPECT_EQ(f.host.ints["slider4val"], 50);
}

TEST(Reflector, MarginFollowsTheScale) {
  Made f(&Reflector::Create);
  auto* r = dynamic_cast<Reflector*>(f.filter.get());
  for (auto [scale, margin] : {std::pair{1.0, 100}, std::pair{0.5, 50}, std::pair{0.333, 33}}) {
    int m[2] = {-1, -1};
    r->GetFilterMargin(m, scale);
    EXPECT_EQ(m[0], margin);
    EXPECT_EQ(m[1], margin);
  }
}

}  // namespace
