// Polaroid Transfer: table positions, mask and output known values, the class's protocol, and
// the loops end to end (known pixels at 8 and 16 bits, tiles, preview scales).
#include <gtest/gtest.h>

#include <vector>

#include "KernelFrame.h"
#include "PolaroidTransfer.h"
#include "TextureTestKit.h"

struct PolaroidAccess {
  static const int32_t* Table(PolaroidTransfer& f) { return f.noiseTable.get(); }
  static const ToneCurve& Curve(PolaroidTransfer& f) { return f.protectionCurve; }
};

namespace {

using namespace tav::polaroid;
using texturetest::Instance;
using texturetest::Settings;
using texturetest::TestImage;

PolaroidTransfer& AsPolaroid(Instance& f) { return *static_cast<PolaroidTransfer*>(f.filter.get()); }

const Settings kDefaults{};
const Settings kNoTexture{{"slider2val", 0}};

TEST(PolaroidNoise, TableEntriesOfAPixel) {
  // With entry k = k, the noise of a pixel shows which three entries it took.
  std::vector<int32_t> table(kTableSize);
  for (int32_t k = 0; k < kTableSize; ++k) table[k] = k;
  struct Case {
    int32_t x, y, noise;  // entries e: sum(e % 200) - 300 + 1024
  };
  const Case cases[] = {{0, 0, 730},   // 1, 2, 3
                        {5, 0, 775},   // 16, 17, 18
                        {0, 1, 793},   // 1022, 1023, 1024
                        {0, 2, 982},   // 4085, 4086, 4087
                        {3, 7, 988}};  // 887, 888, 889
  for (const Case& c : cases) EXPECT_EQ(c.noise, NoiseAt(table.data(), c.x, c.y, 1.0)) << c.x << ", " << c.y;
  EXPECT_EQ(1024 - 147, NoiseAt(table.data(), 0, 0, 0.5));  // trunc(-294 x 0.5)
}

TEST(PolaroidMask, EdgeMaskAndRimAtTheLeftEdge) {
  const CallValues s = SettingsOf(70, 70, 35, 70, 70, 0);
  EXPECT_EQ(-20, s.b);
  EXPECT_EQ(1, s.extra);
  EXPECT_EQ(170, s.ramp);
  EXPECT_EQ(94, s.mix);
  EXPECT_EQ(90, s.gain);
  int32_t mask[3];
  // d = 1, m = 17: a = 33 + 60 + 0 - 200 + 17; rim 17 + 0 - 350 + 60.
  MaskAt(s, 0, 100, 500, 400, 1024, 1024, 1.0, mask);
  EXPECT_EQ(-90, mask[0]);
  EXPECT_EQ(1024, mask[1]);
  EXPECT_EQ(-273, mask[2]);
  // The last column lies at distance 1 (W - x), so d = 2 and m = 34: 62 + 60 - 200 + 34. The
  // mask's blur sigma of border 70 is 1.9 in single precision.
  MaskAt(s, 499, 100, 500, 400, 1024, 1024, 1.0, mask);
  EXPECT_EQ(-44, mask[0]);
  EXPECT_EQ(double(1.9f), MaskSigma(70, 1.0));
}

TEST(PolaroidOutput, KnownPixelsWithTheDefaults) {
  const CallValues s = SettingsOf(70, 70, 35, 70, 70, 0);
  const int32_t still[3] = {1000, 1000, 1000};
  struct Case {
    int32_t sharp[3], soft[3], m0, m1, out[3];
  };
  const Case cases[] = {{{1024, 1024, 1024}, {1024, 1024, 1024}, 2047, 1024, {972, 1024, 819}},
                        {{1024, 1024, 1024}, {1024, 1024, 1024}, 1024, 1024, {1868, 1868, 1868}},
                        {{1600, 800, 400}, {1500, 900, 500}, 2047, 900, {1567, 750, 188}},
                        {{1600, 800, 400}, {1500, 900, 500}, 1000, 900, {1759, 2006, 1916}}};
  for (const Case& c : cases) {
    const int32_t mask[3] = {c.m0, c.m1, 1024};
    int32_t out[3];
    OutputAt(s, c.sharp, c.soft, mask, still, still, out);
    EXPECT_EQ(std::vector<int32_t>(c.out, c.out + 3), std::vector<int32_t>(out, out + 3)) << c.m0;
  }
  // A texture difference of 30 adds 30 x 70 / 150 = 14 to each channel.
  const int32_t grey[3] = {1024, 1024, 1024}, mask[3] = {2047, 1024, 1024}, above[3] = {1030, 1030, 1030};
  const int32_t below[3] = {1000, 1000, 1000};
  int32_t out[3];
  OutputAt(s, grey, grey, mask, above, below, out);
  EXPECT_EQ((std::vector<int32_t>{986, 1038, 833}), std::vector<int32_t>(out, out + 3));
  // A rim mask of 1229 or more darkens the paper below black.
  const int32_t rimmed[3] = {1024, 1024, 1229};
  OutputAt(s, grey, grey, rimmed, still, still, out);
  EXPECT_EQ((std::vector<int32_t>{1868 - 6144, 1868 - 6144, 1868 - 6144}), std::vector<int32_t>(out, out + 3));
  // Tear Off 100 where the blurred green is at most 795: red gains 512, green and blue 682.
  const CallValues torn = SettingsOf(70, 70, 35, 70, 70, 100);
  const int32_t low[3] = {2047, 700, 1024};
  OutputAt(torn, grey, grey, low, still, still, out);
  EXPECT_EQ((std::vector<int32_t>{(1536 * 1900 / 20) / 100, 1706, (1706 * 1600 / 20) / 100}),
            std::vector<int32_t>(out, out + 3));
}

TEST(PolaroidClass, TableMarginAndDefaults) {
  Instance a(&PolaroidTransfer::Create, {}), b(&PolaroidTransfer::Create, {});
  const int32_t* ta = PolaroidAccess::Table(AsPolaroid(a));
  EXPECT_TRUE(std::equal(ta, ta + kTableSize, PolaroidAccess::Table(AsPolaroid(b))));
  int margin[2];
  AsPolaroid(a).GetFilterMargin(margin, 1.0);
  EXPECT_EQ(150, margin[0]);
  EXPECT_EQ(150, margin[1]);
  // Below scale 0.3 the 45 pixels the mask reads from the input are more than 150 x scale.
  AsPolaroid(a).GetFilterMargin(margin, 0.25);
  EXPECT_EQ(45, margin[0]);
  const std::vector<std::pair<std::string, int>> defaults = {
      {"slider1val", 70}, {"slider2val", 70}, {"slider3val", 35}, {"slider4val", 70}, {"slider5val", 70},
      {"slider6val", 0},  {"slider1adv", 0},  {"slider2adv", 0},  {"slider1adv_2", 0}, {"slider2adv_2", 0}};
  EXPECT_EQ(defaults, a.host.intWrites);
  const int32_t v40 = 40;
  IPM_CALL_UPDATEPARAMETER twin{"slider1adv_2", &v40, &v40};
  a.filter->UpdateParameter(&twin);
  EXPECT_EQ(40, a.host.ints["slider1adv"]);
  Instance p(&PolaroidTransfer::Create, {{"slider1adv", 50}, {"slider2adv", 50}});
  const ToneCurve& curve = PolaroidAccess::Curve(AsPolaroid(p));
  EXPECT_EQ(250, curve[0]);
  EXPECT_EQ(959, curve[1024]);
  EXPECT_EQ(1540, curve[2047]);
}

// A flat mid-grey picture without texture: far from the edges the picture's known pixel, at the
// corner the paper, at both depths.
TEST(PolaroidLoops, KnownPixelsThroughTheLoops) {
  Instance f(&PolaroidTransfer::Create, kNoTexture);
  ASSERT_EQ(0, f.prefilter);
  for (int32_t bytes : {1, 2}) {
    SCOPED_TRACE(bytes == 1 ? "8-bit" : "16-bit");
    TestImage in(400, 400, bytes), out(400, 400, bytes);
    const uint32_t grey = bytes == 1 ? 128 : 32768;
    in.Fill(grey, grey, grey);
    const tavRect rect{0, 0, 400, 400};
    ASSERT_EQ(0, f.Run(in.get(), out.get(), rect));
    const std::vector<uint32_t> inner = bytes == 1 ? std::vector<uint32_t>{121, 128, 102}
                                                   : std::vector<uint32_t>{31104, 32768, 26208};
    const std::vector<uint32_t> paper = bytes == 1 ? std::vector<uint32_t>{233, 233, 233}
                                                   : std::vector<uint32_t>{59776, 59776, 59776};
    EXPECT_EQ(inner, out.Pixels({200, 200, 1, 1}));
    EXPECT_EQ(paper, out.Pixels({0, 0, 1, 1}));
  }
}

TEST(PolaroidLoops, TilesJoinExceptForTheTexturesFirstRowAndColumns) {
  Instance f(&PolaroidTransfer::Create, {{"slider6val", 40}});
  texturetest::ExpectTilesJoin(f, 1, [](int32_t x, int32_t y, const tavRect& t) {
    return !(y == t.y && t.y > 0) && !(x < t.x + 2 && t.x > 0);
  });
  // Without texture every pixel joins.
  Instance plain(&PolaroidTransfer::Create, kNoTexture);
  texturetest::ExpectTilesJoin(plain, 2, [](int32_t, int32_t, const tavRect&) { return true; });
}

TEST(PolaroidLoops, EveryPreviewScaleReadsOnlyItsMargin) {
  texturetest::ExpectEveryPreviewScaleReadsOnlyItsMargin(&PolaroidTransfer::Create, {{"slider1val", 100}}, 400, 1);
  texturetest::ExpectEveryPreviewScaleReadsOnlyItsMargin(&PolaroidTransfer::Create, kDefaults, 40, 2);
}

}  // namespace
