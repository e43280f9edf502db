// Grain: the table positions, both passes' known values, the curve, the class's protocol and the
// loops end to end (grain off, tiles, preview scales, cancel).
#include <gtest/gtest.h>

#include <vector>

#include "Grain.h"
#include "KernelFrame.h"
#include "TextureTestKit.h"

struct GrainAccess {
  static const int32_t* Table(Grain& g) { return g.noiseTable.get(); }
  static const ToneCurve& Curve(Grain& g) { return g.protectionCurve; }
};

namespace {

using namespace tav::grain;
using texturetest::Instance;
using texturetest::Settings;
using texturetest::TestImage;

Grain& AsGrain(Instance& f) { return *static_cast<Grain*>(f.filter.get()); }

TEST(GrainPositions, DependOnThePixelsPlaceOnly) {
  std::vector<int32_t> table(kTableSize, 0);
  table[0] = -263;  // |t| mod 250 = 13
  table[1] = 251;   // 1
  EXPECT_EQ(13u, RowPosition(table.data(), 0) & 16383u);
  EXPECT_EQ(13u + 8u, (RowPosition(table.data(), 0) + 8u * 1u) & 16383u);
  // 1 + 1 + 214013 is 1023 modulo 16384.
  EXPECT_EQ(1024u, RowPosition(table.data(), 1) & 16383u);
}

TEST(GrainNoise, FieldsFromTheCommonAndChannelTerms) {
  std::vector<int32_t> table(kTableSize, 0);
  int32_t fine[3], coarse[3];
  struct Case {
    int32_t common;
    double scale;
    int32_t fine, coarse;
  };
  // K = 180, Grain Saturation 0: a common term of 200 gives 1305 in every channel of both fields,
  // -200 gives 742; at scale 0.5 201 gives L = 100 (fine 1024 + 140) and L2 = 50 (1024 + 70).
  for (const Case c : {Case{200, 1.0, 1305, 1305}, Case{-200, 1.0, 742, 742}, Case{201, 0.5, 1164, 1094}}) {
    table[101] = c.common;
    NoisePixel(table.data(), 100, c.scale, 0, 180, fine, coarse);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(c.fine, fine[k]) << c.common;
      EXPECT_EQ(c.coarse, coarse[k]) << c.common;
    }
  }
  // The channel terms weigh sat2 / 100: t = 100 at positions b+2 and b+6 with Grain Saturation 50.
  table[101] = 0;
  table[102] = 100;
  table[106] = -100;
  NoisePixel(table.data(), 100, 1.0, 100, 640, fine, coarse);
  EXPECT_EQ(1024 + 500, fine[0]);   // 100 x 640 >> 7
  EXPECT_EQ(1024, fine[1]);
  EXPECT_EQ(1024 - 500, coarse[0]);
}

TEST(GrainOutput, KnownPixelsAtDefaultSettings) {
  // Highlight 10, midtone 12, shadow 15 %: H 1024, M 1228, S 1536; "Ultra Fine".
  const Tone tone{1024, 1228, 1536, false};
  struct Case {
    int32_t p[3], n[3], out[3];
  };
  const Case cases[] = {
      {{1024, 1024, 1024}, {1124, 1124, 1124}, {1029, 1029, 1029}},
      {{1200, 1000, 800}, {1124, 1024, 924}, {1216, 1000, 782}},
      {{300, 300, 300}, {1124, 1124, 1124}, {308, 308, 308}},
      {{2047, 2047, 2047}, {1124, 1124, 1124}, {2046, 2046, 2046}},
  };
  for (const Case& c : cases) {
    // n = fine + 3 coarse - 3072: the coarse field at 1024 leaves n = fine.
    const int32_t coarse[3] = {1024, 1024, 1024};
    int32_t out[3];
    GrainPixel(tone, c.p, c.n, coarse, out);
    EXPECT_EQ(std::vector<int32_t>(c.out, c.out + 3), std::vector<int32_t>(out, out + 3)) << c.p[0];
  }
  // Coarse sizes double every deviation from 1024: n 1124 acts as 1224.
  const int32_t p[3] = {1024, 1024, 1024}, n[3] = {1124, 1124, 1124}, coarse[3] = {1024, 1024, 1024};
  int32_t doubled[3];
  GrainPixel(Tone{1024, 1228, 1536, true}, p, n, coarse, doubled);
  EXPECT_EQ(1035, doubled[0]);  // 1024 + (200 x 238 >> 12)
}

TEST(GrainClass, TableCurveMarginAndDefaults) {
  Instance a(&Grain::Create, {}), b(&Grain::Create, {});
  const int32_t* ta = GrainAccess::Table(AsGrain(a));
  EXPECT_TRUE(std::equal(ta, ta + kTableSize, GrainAccess::Table(AsGrain(b))));
  for (int32_t i = 0; i < kTableSize; ++i) ASSERT_TRUE(ta[i] >= -300 && ta[i] <= 297);

  int margin[2];
  AsGrain(a).GetFilterMargin(margin, 1.0);
  EXPECT_EQ(300, margin[0]);
  AsGrain(a).GetFilterMargin(margin, 0.5);
  EXPECT_EQ(150, margin[1]);
  AsGrain(a).GetFilterMargin(margin, 0.333);
  EXPECT_EQ(99, margin[0]);

  const std::vector<std::pair<std::string, int>> defaults = {
      {"slider1val", 10}, {"slider2val", 12}, {"slider3val", 15}, {"slider4val", 0},   {"popup", 0},
      {"slider1adv", 0},  {"slider2adv", 0},  {"slider1adv_2", 0}, {"slider2adv_2", 0}};
  EXPECT_EQ(defaults, a.host.intWrites);
  a.host.intWrites.clear();
  const int32_t any = 1;
  IPM_CALL_UPDATEPARAMETER reset{"Reset", &any, &any};
  a.filter->UpdateParameter(&reset);
  EXPECT_EQ(defaults, a.host.intWrites);
  const int32_t v35 = 35;
  IPM_CALL_UPDATEPARAMETER twin{"slider2adv_2", &v35, &v35};
  a.filter->UpdateParameter(&twin);
  EXPECT_EQ(35, a.host.ints["slider2adv"]);
}

TEST(GrainClass, ProtectionCurves) {
  struct Case {
    int sh, hl;
    int32_t at[5];  // inputs 0, 512, 1024, 1536, 2047
  };
  const Case cases[] = {{0, 0, {0, 512, 1024, 1536, 2047}},
                        {100, 0, {500, 793, 1146, 1561, 2035}},
                        {0, 100, {0, 448, 768, 960, 1024}},
                        {100, 100, {500, 729, 890, 985, 1012}},
                        {40, 20, {200, 612, 1021, 1431, 1838}}};
  for (const Case& c : cases) {
    Instance f(&Grain::Create, {{"slider1adv", c.sh}, {"slider2adv", c.hl}});
    ASSERT_EQ(0, f.prefilter);
    const ToneCurve& curve = GrainAccess::Curve(AsGrain(f));
    const int in[5] = {0, 512, 1024, 1536, 2047};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.at[i], curve[in[i]]) << c.sh << ", " << c.hl << " at " << in[i];
  }
  // A failing read of the highlights leaves the curve of the last PreFilter and reports it.
  Instance f(&Grain::Create, {{"slider1adv", 100}});
  f.host.ints.erase("slider2adv");
  f.host.ints["slider1adv"] = 0;
  TestImage picture(4, 4, 1);
  IPM_CALL_PREFILTER call{picture.get(), 1.0, 1, 0, 1, 0, 0};
  EXPECT_EQ(16, f.filter->PreFilter(&call));
  EXPECT_EQ(500, GrainAccess::Curve(AsGrain(f))[0]);
}

// With no grain the output is the protected input: white 2047 becomes 1024 with highlights
// protected fully, at both depths; every other pixel is the curve of its own value.
TEST(GrainLoops, WithoutGrainTheOutputIsTheProtectedInput) {
  Instance f(&Grain::Create, {{"slider1val", 0}, {"slider2val", 0}, {"slider3val", 0}, {"slider2adv", 100}});
  ASSERT_EQ(0, f.prefilter);
  const ToneCurve& curve = GrainAccess::Curve(AsGrain(f));
  for (int32_t bytes : {1, 2}) {
    SCOPED_TRACE(bytes == 1 ? "8-bit" : "16-bit");
    TestImage in(23, 9, bytes), out(23, 9, bytes);
    in.FillRandom(3);
    const uint32_t white = bytes == 1 ? 255 : 65535;
    in.SetPixel(4, 4, white, white, white);
    ASSERT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 23, 9}));
    EXPECT_EQ(bytes == 1 ? 128u : 32768u, out.Get(0, 4, 4));
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 23; ++x)
        for (int p = 0; p < 3; ++p) {
          const uint32_t s = in.Get(p, x, y);
          const int32_t v = curve[bytes == 1 ? int32_t(s) << 3 : int32_t(s) >> 5];
          ASSERT_EQ(bytes == 1 ? uint32_t(v) >> 3 : uint32_t(v) << 5, out.Get(p, x, y)) << x << ", " << y;
        }
  }
}

TEST(GrainLoops, GreyGrainOnGreyStaysGreyAndVaries) {
  Instance f(&Grain::Create, {{"slider2val", 60}, {"popup", 3}});
  TestImage in(40, 30, 2), out(40, 30, 2);
  in.Fill(32768, 32768, 32768);
  ASSERT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 40, 30}));
  std::vector<uint32_t> seen;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      ASSERT_EQ(out.Get(0, x, y), out.Get(1, x, y));
      ASSERT_EQ(out.Get(0, x, y), out.Get(2, x, y));
      seen.push_back(out.Get(0, x, y));
    }
  std::sort(seen.begin(), seen.end());
  EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 20);
}

TEST(GrainLoops, ACancelFromTheStartLeavesTheOutputAndReleasesEverything) {
  Instance f(&Grain::Create, {});
  f.host.cancel = true;
  TestImage in(30, 20, 1), out(30, 20, 1);
  in.FillRandom(1);
  const auto before = out.Bytes();
  EXPECT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 30, 20}));
  EXPECT_EQ(before, out.Bytes());
}

// A cancel that ends pass 1 after a few rows and then lets go: the blurs and pass 2 still run, on
// cleared fields, so the output is the same on every run.
TEST(GrainLoops, ACancelInTheFirstPassEndsOnlyThatPass) {
  std::vector<uint32_t> first;
  for (int run = 0; run < 2; ++run) {
    Instance f(&Grain::Create, {{"slider2val", 80}});
    f.host.cancelAfterRows = 3;
    TestImage in(30, 20, 2), out(30, 20, 2, 1, 1, 0, 0, 0xAB);
    in.Fill(30000, 30000, 30000);
    EXPECT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 30, 20}));
    const std::vector<uint32_t> pixels = out.Pixels({0, 0, 30, 20});
    if (run == 0) first = pixels;
    EXPECT_EQ(first, pixels);
    EXPECT_NE(0xABABu, out.Get(0, 29, 19));  // the last row was written
  }
}

TEST(GrainLoops, TilesJoinWithoutSeams) {
  Instance f(&Grain::Create, {{"slider4val", 40}, {"popup", 4}});
  for (int32_t bytes : {1, 2}) {
    SCOPED_TRACE(bytes);
    texturetest::ExpectTilesJoin(f, bytes, [](int32_t, int32_t, const tavRect&) { return true; });
  }
}

TEST(GrainLoops, EveryPreviewScaleReadsOnlyItsMargin) {
  texturetest::ExpectEveryPreviewScaleReadsOnlyItsMargin(&Grain::Create, {{"popup", 4}, {"slider2val", 100},
                                                                          {"slider3val", 100}}, 400, 1);
  texturetest::ExpectEveryPreviewScaleReadsOnlyItsMargin(&Grain::Create, {}, 40, 2);
}

}  // namespace
