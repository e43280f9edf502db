// The kit's pixel rules and pure control logic, without a display.
#include <gtest/gtest.h>

#include "BaseButton.h"
#include "KitPixels.h"
#include "RadioButtonBar.h"

namespace {

using kitpx::Pixel;

TEST(TwoToneRule, GreysAndKeyFromRedAndBlue) {
  struct Case {
    int r, b;
    double opacity;
    Pixel want;
  };
  const Case cases[] = {
      {0, 255, 1.0, {0, 0, 0, 0}},           // pure blue key: transparent
      {128, 128, 1.0, {128, 128, 128, 255}},  // r = b: opaque grey
      {10, 240, 1.0, {10, 10, 10, 25}},       // 10 + 255 - 240
      {200, 100, 1.0, {200, 200, 200, 255}},  // b < r: alpha limited to 255
      {10, 240, 0.5, {5, 5, 5, 12}},          // opacity scales grey and alpha, truncated
      {255, 255, 0.3, {76, 76, 76, 76}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, kitpx::TwoTone(c.r, c.b, c.opacity)) << c.r << "/" << c.b;
}

TEST(MaskRule, ChannelsScaledByMaskAndTruncated) {
  EXPECT_EQ((Pixel{100, 50, 25, 128}), kitpx::Masked(200, 100, 50, 128));
  EXPECT_EQ((Pixel{0, 0, 0, 0}), kitpx::Masked(200, 100, 50, 0));
  EXPECT_EQ((Pixel{200, 100, 50, 255}), kitpx::Masked(200, 100, 50, 255));
  EXPECT_EQ((Pixel{1, 0, 0, 1}), kitpx::Masked(255, 254, 0, 1));  // 255 / 255 = 1, 254 / 255 truncates to 0
}

TEST(StraightStorage, PremultipliedValuesSurviveTheRoundTrip) {
  // The bitmap stores straight colour; reading back gives the premultiplied value it stood for.
  for (int a : {1, 25, 128, 200, 255})
    for (int c = 0; c <= a; c += 7) {
      const Pixel p{c, c / 2, 0, a};
      EXPECT_EQ(p, kitpx::ToPremultiplied(kitpx::ToStraight(p))) << c << "/" << a;
    }
  EXPECT_EQ((Pixel{102, 102, 102, 25}), kitpx::ToStraight({10, 10, 10, 25}));
  EXPECT_EQ((Pixel{0, 0, 0, 0}), kitpx::ToStraight({9, 9, 9, 0}));
}

TEST(TextRules, PixelFromCoverage) {
  EXPECT_EQ((Pixel{89, 89, 89, 140}), kitpx::TextPixel(140.0, 163, 163, 163));  // 163 x 140 / 255 = 89.49
  EXPECT_EQ((Pixel{0, 0, 0, 0}), kitpx::TextPixel(0.75, 255, 255, 255));
}

TEST(TextRules, InkIsCroppedAndBoxFiltered) {
  // 6 x 4 canvas, supersampling 2 x 2. Ink spans x 1..3 and y 1..2: the odd ink width leaves a
  // half-empty right block, divided by the full block area all the same.
  std::vector<uint8_t> c(24, 0);
  c[1 * 6 + 1] = 255;
  c[1 * 6 + 2] = 255;
  c[2 * 6 + 1] = 50;
  c[2 * 6 + 3] = 100;
  const kitpx::Coverage cov = kitpx::BoxFilterInk(c, 6, 4, 2, 2);
  ASSERT_EQ(2, cov.width);
  ASSERT_EQ(1, cov.height);
  EXPECT_DOUBLE_EQ(140.0, cov.values[0]);  // (255 + 255 + 50 + 0) / 2 / 2
  EXPECT_DOUBLE_EQ(25.0, cov.values[1]);   // (0 + 100) / 4
}

TEST(TextRules, LeftoverOfTheLastBlockWidensTheInkToTheLeft) {
  // Ink 3 wide with supersampling 5: one pixel of the leftover goes to the left.
  std::vector<uint8_t> c(8, 0);
  c[3] = c[4] = c[5] = 255;
  kitpx::Coverage cov = kitpx::BoxFilterInk(c, 8, 1, 5, 1);
  ASSERT_EQ(1, cov.width);
  EXPECT_DOUBLE_EQ(153.0, cov.values[0]);  // 765 / 5
  // At the canvas edge the start is held at 0.
  std::vector<uint8_t> edge(8, 0);
  edge[0] = edge[1] = edge[2] = 255;
  cov = kitpx::BoxFilterInk(edge, 8, 1, 5, 1);
  ASSERT_EQ(1, cov.width);
  EXPECT_DOUBLE_EQ(153.0, cov.values[0]);
}

TEST(TextRules, NoInkGivesOneTransparentPixel) {
  const kitpx::Coverage cov = kitpx::BoxFilterInk(std::vector<uint8_t>(30, 0), 6, 5, 5, 6);
  EXPECT_EQ(1, cov.width);
  EXPECT_EQ(1, cov.height);
  EXPECT_EQ(0.0, cov.values[0]);
}

TEST(ButtonStates, CodeFromFlags) {
  struct Case {
    bool enabled, hover, pressed, toggled;
    int code;
  };
  const Case cases[] = {
      {false, true, true, true, 4},  // disabled wins
      {true, true, true, false, 3},  {true, true, false, true, 3},  {true, true, false, false, 1},
      {true, false, false, true, 2}, {true, false, true, true, 2},  // pressed outside, toggled
      {true, false, true, false, 0}, {true, false, false, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, ButtonStateCode(c.enabled, c.hover, c.pressed, c.toggled, false));
    EXPECT_EQ(c.code + 5, ButtonStateCode(c.enabled, c.hover, c.pressed, c.toggled, true));
  }
  for (int code = 0; code < 10; ++code) EXPECT_EQ(code == 1 || code == 3 || code == 6 || code == 8, IsHoverStateCode(code));
}

TEST(RadioBarGeometry, SegmentsAndHits) {
  const RadioBarGeometry g{3, 27, 27, 27, 18};
  EXPECT_EQ(81, g.Width());
  EXPECT_EQ(wxRect(0, 0, 27, 18), g.Segment(0));
  EXPECT_EQ(wxRect(27, 0, 27, 18), g.Segment(1));
  EXPECT_EQ(wxRect(54, 0, 27, 18), g.Segment(2));
  struct Hit {
    int x, y, want;
  };
  const Hit hits[] = {{-1, 5, -1}, {0, 0, 0}, {26, 17, 0}, {27, 5, 1}, {53, 5, 1}, {54, 5, 2},
                      {80, 5, 2},  {81, 5, -1}, {10, -1, -1}, {10, 18, -1}};
  for (const Hit& h : hits) EXPECT_EQ(h.want, g.HitTest(wxPoint(h.x, h.y))) << h.x << "," << h.y;
  // Unequal pieces: two segments, 10 + 6 wide.
  const RadioBarGeometry two{2, 10, 4, 6, 8};
  EXPECT_EQ(16, two.Width());
  EXPECT_EQ(wxRect(10, 0, 6, 8), two.Segment(1));
  EXPECT_EQ(1, two.HitTest(wxPoint(15, 0)));
  EXPECT_EQ(-1, two.HitTest(wxPoint(16, 0)));
}

}  // namespace

#include "ColourButton.h"

namespace {

TEST(ColourToolTip, TextPerColourModel) {
  struct Case {
    int model;
    uint16_t preview[4], components[4];
    const char* text;
  };
  const Case cases[] = {
      {0, {12, 34, 56, 0}, {12, 34, 56, 0}, "R12 G34 B56"},
      // Inks stored inverted; the percentage rounds to nearest in integers.
      {1, {255, 127, 255, 0}, {255, 128, 0, 255}, "C0% M50% Y100% K0% \nR255 G127 B255"},
      {1, {1, 2, 3, 0}, {1, 3, 254, 127}, "C100% M99% Y0% K50% \nR1 G2 B3"},
      // Grey: c0 / 2.55 in double, truncated.
      {2, {0, 0, 0, 0}, {128, 0, 0, 0}, "Gray 50%"},
      {2, {0, 0, 0, 0}, {0, 0, 0, 0}, "Gray 0%"},
      {2, {0, 0, 0, 0}, {255, 0, 0, 0}, "Gray 100%"},
      {2, {0, 0, 0, 0}, {3, 0, 0, 0}, "Gray 1%"},
      // Lab components as stored, unsigned.
      {3, {10, 20, 30, 0}, {70, 65500, 12, 0}, "L70 A65500 B12\nR10 G20 B30"},
      {5, {1, 1, 1, 0}, {1, 1, 1, 1}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, ColourToolTipText(c.preview, c.components, c.model).utf8_string()) << c.text;
}

}  // namespace
