// Selective Contrast: the grid geometry, the interpolation and dither, the pixel pass's known
// values, the class's protocol and the loops end to end (identity, modes, tiles, preview scales).
#include <gtest/gtest.h>

#include <vector>

#include "KernelFrame.h"
#include "SelectiveContrast.h"
#include "TextureTestKit.h"

struct ContrastAccess {
  static const int32_t* Table(SelectiveContrast& f) { return f.noiseTable.get(); }
};

namespace {

using namespace tav::contrast;
using texturetest::Instance;
using texturetest::Settings;
using texturetest::TestImage;

SelectiveContrast& AsContrast(Instance& f) { return *static_cast<SelectiveContrast*>(f.filter.get()); }

TEST(ContrastGrid, CellEdgesAndGridAreas) {
  EXPECT_EQ(16, CellEdge(0, 1.0));
  EXPECT_EQ(256, CellEdge(4, 1.0));
  EXPECT_EQ(64, CellEdge(7, 1.0));
  EXPECT_EQ(64, CellEdge(-1, 1.0));
  EXPECT_EQ(1, CellEdge(0, 1.0 / 17));  // 16 / 17 truncates to 0: one pixel
  EXPECT_EQ(1, CellEdge(4, 1.0 / 400));
  // One cell before E's first cell to one after its last, cut at the image's top.
  const tavRect S = GridArea({98, 50, 68, 52}, 64, 1000, 800);
  EXPECT_EQ(0, S.x);
  EXPECT_EQ(256, S.w);
  EXPECT_EQ(0, S.y);
  EXPECT_EQ(192, S.h);
  // 256-pixel cells: a rectangle at 1025 (E at 1023) has its grid from 512, 513 pixels before it.
  const tavRect far = GridArea({1023, 1023, 10, 10}, 256, 4000, 3000);
  EXPECT_EQ(512, far.x);
  EXPECT_EQ(1024, far.w);
}

TEST(ContrastGrid, InterpolationDitherAndIndex) {
  EXPECT_FLOAT_EQ(10.0f, Interpolate(10.0f, 50.0f, 50.0f, 50.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(30.0f, Interpolate(10.0f, 50.0f, 10.0f, 50.0f, 0.5f, 0.0f));
  EXPECT_FLOAT_EQ(17.5f, Interpolate(10.0f, 10.0f, 50.0f, 10.0f, 0.25f, 0.25f));
  EXPECT_EQ(0, Dithered(1.0f, 0));
  EXPECT_EQ(2047, Dithered(127.0f, 0));     // (20470 + 0) / 10
  EXPECT_EQ(2068, Dithered(127.0f, 219));   // (20470 + 219) / 10
  EXPECT_EQ(1024, Dithered(64.0f, 5));      // 63 x 2047 / 126 = 1023.5: trunc(10235 + 0.5) + 5, / 10
  EXPECT_EQ(7u, DitherIndex(0, 7, 0));
  EXPECT_EQ(1023u + 40u + 3u, DitherIndex(1, 3, 40));  // 214013 + 1 + 1 is 1023 modulo 16384; + E.x + u
}

TEST(ContrastPixelPass, KnownPixels) {
  // The defaults: every contrast 30 (3.5 times: 105), saturation 20, protections 15.
  EXPECT_EQ(105, Effective(30));
  EXPECT_EQ(350, Effective(100));
  EXPECT_EQ(-50, Effective(-50));
  const Gains defaults{105, 105, 105, 20, 15, 15};
  struct Case {
    Gains g;
    int32_t x[3], y[3], out[3];
  };
  const Case cases[] = {
      // mean at mid-grey: all midtone, gain 82, J = 82 x -24 >> 6 = -31; channels 200 apart stretched by 20 %.
      {defaults, {1200, 1000, 800}, {1024, 1024, 1024}, {1209, 969, 729}},
      // a black mean with shadows protected fully lies at -200: all midtone, J = 82 x 700 >> 6.
      {{105, 105, 105, 20, 100, 15}, {500, 500, 500}, {0, 0, 0}, {1396, 1396, 1396}},
      // unprotected it lies at 0: shadow weight 34, midtone 66, J = 82 x 500 >> 6.
      {{105, 105, 105, 20, 0, 15}, {500, 500, 500}, {0, 0, 0}, {1140, 1140, 1140}},
      // saturation -50 halves each channel's distance from the mean; no contrast at 0.
      {{0, 0, 0, -50, 15, 15}, {1200, 1000, 800}, {300, 300, 300}, {1100, 1000, 900}},
      // results are kept in 0..2047
      {{350, 350, 350, 100, 0, 0}, {2000, 2040, 2040}, {0, 0, 0}, {2047, 2047, 2047}},
  };
  for (const Case& c : cases) {
    int32_t out[3];
    ContrastPixel(c.g, c.x, c.y, out);
    EXPECT_EQ(std::vector<int32_t>(c.out, c.out + 3), std::vector<int32_t>(out, out + 3)) << c.x[0];
  }
}

TEST(ContrastClass, ProtocolAndMargin) {
  Instance a(&SelectiveContrast::Create, {}), b(&SelectiveContrast::Create, {});
  const int32_t* ta = ContrastAccess::Table(AsContrast(a));
  EXPECT_TRUE(std::equal(ta, ta + kTableSize, ContrastAccess::Table(AsContrast(b))));
  for (int32_t i = 0; i < kTableSize; ++i) ASSERT_TRUE(ta[i] >= 0 && ta[i] <= 219);
  const std::vector<std::pair<std::string, int>> defaults = {
      {"slider1val", 30},   {"slider2val", 30},   {"slider3val", 30}, {"slider4val", 20},
      {"popup", 2},         {"popup2", 0},        {"slider1adv", 15}, {"slider2adv", 15},
      {"slider1adv_2", 15}, {"slider2adv_2", 15}, {"checkbox1", 0},   {"checkbox2", 0}};
  EXPECT_EQ(defaults, a.host.intWrites);

  int margin[2];
  for (double scale : {0.25, 1.0, 1.0 / 400}) {
    AsContrast(a).GetFilterMargin(margin, scale);
    EXPECT_EQ(514, margin[0]) << scale;
    EXPECT_EQ(514, margin[1]) << scale;
  }

  const auto enabled = [](Instance& f, const char* name) {
    IPM_CALL_ISPARAMETERENABLED call{name, false};
    f.filter->IsParameterEnabled(&call);
    return call.enabled;
  };
  EXPECT_FALSE(enabled(a, "slider4val"));
  EXPECT_FALSE(enabled(a, "popup2"));
  EXPECT_TRUE(enabled(a, "slider1val"));
  EXPECT_TRUE(enabled(a, "popup"));
  Instance linear(&SelectiveContrast::Create, {{"checkbox1", 1}});
  EXPECT_TRUE(enabled(linear, "slider4val"));
  EXPECT_TRUE(enabled(linear, "popup2"));

  // Only the last read's status counts.
  a.host.ints.erase("checkbox2");
  TestImage picture(4, 4, 1);
  IPM_CALL_PREFILTER call{picture.get(), 1.0, 1, 0, 1, 0, 0};
  EXPECT_EQ(16, a.filter->PreFilter(&call));
  a.host.ints["checkbox2"] = 0;
  a.host.ints.erase("slider1val");
  EXPECT_EQ(0, a.filter->PreFilter(&call));
}

// With every contrast and the saturation at 0 the output is the input at 11 bits, in both modes
// and whatever the protections.
TEST(ContrastLoops, NoContrastWritesTheInputThrough) {
  for (int checkbox : {0, 1}) {
    Instance f(&SelectiveContrast::Create, {{"slider1val", 0}, {"slider2val", 0}, {"slider3val", 0},
                                            {"slider4val", 0}, {"slider1adv", 70}, {"checkbox1", checkbox}});
    for (int32_t bytes : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "checkbox " << checkbox << ", bytes " << bytes);
      TestImage in(70, 50, bytes), out(70, 50, bytes);
      in.FillRandom(4);
      ASSERT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 70, 50}));
      for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 70; ++x)
          for (int p = 0; p < 3; ++p)
            ASSERT_EQ(bytes == 1 ? in.Get(p, x, y) : in.Get(p, x, y) & ~31u, out.Get(p, x, y)) << x << ", " << y;
    }
  }
}

TEST(ContrastLoops, OnlyCheckboxOneSelectsTheLinearMeanAndAnyOtherCellSizeIs64) {
  const auto render = [](const Settings& s) {
    Instance f(&SelectiveContrast::Create, s);
    TestImage in(90, 60, 1), out(90, 60, 1);
    texturetest::FillPhoto(in, 90, 60, 3);
    EXPECT_EQ(0, f.Run(in.get(), out.get(), {5, 4, 80, 50}));
    return out.Bytes();
  };
  const auto grid = render({});
  EXPECT_EQ(grid, render({{"checkbox1", 2}}));
  EXPECT_NE(grid, render({{"checkbox1", 1}}));
  EXPECT_EQ(grid, render({{"popup", 7}}));
  EXPECT_EQ(grid, render({{"popup", -1}}));
  EXPECT_NE(grid, render({{"popup", 0}}));
}

TEST(ContrastLoops, ContrastRisesAroundTheLocalMean) {
  // A dark square on grey against the linear mean: with positive contrast its inner pixels get
  // darker and the grey just beside it lighter. (The grid's mean follows the pixel's own tone, so
  // a flat square keeps its tone there.)
  Instance f(&SelectiveContrast::Create, {{"slider1val", 100}, {"slider2val", 100}, {"slider3val", 100},
                                          {"checkbox1", 1}, {"slider1adv", 0}, {"slider2adv", 0}});
  TestImage in(200, 200, 2), out(200, 200, 2);
  in.Fill(40000, 40000, 40000);
  for (int32_t y = 80; y < 120; ++y)
    for (int32_t x = 80; x < 120; ++x) in.SetPixel(x, y, 12000, 12000, 12000);
  ASSERT_EQ(0, f.Run(in.get(), out.get(), {0, 0, 200, 200}));
  EXPECT_LT(out.Get(1, 100, 100), 12000u);
  EXPECT_GT(out.Get(1, 75, 100), 40000u);
}

TEST(ContrastLoops, TheLinearMeanJoinsAcrossTiles) {
  Instance f(&SelectiveContrast::Create, {{"checkbox1", 1}, {"slider4val", 60}});
  texturetest::ExpectTilesJoin(f, 2, [](int32_t, int32_t, const tavRect&) { return true; });
}

TEST(ContrastLoops, EveryPreviewScaleReadsOnlyItsMargin) {
  texturetest::ExpectEveryPreviewScaleReadsOnlyItsMargin(&SelectiveContrast::Create, {{"popup", 4}}, 400, 1);
  texturetest::ExpectEveryPreviewScaleReadsOnlyItsMargin(&SelectiveContrast::Create, {{"popup", 0}}, 100, 2);
  texturetest::ExpectEveryPreviewScaleReadsOnlyItsMargin(&SelectiveContrast::Create, {{"checkbox1", 1}}, 100, 1);
}

}  // namespace
