// The slider's arithmetic and layout as pure functions, with hand-derived values.
#include <gtest/gtest.h>

#include <climits>

#include "SliderMath.h"

namespace sm = slider_math;

namespace {

// A shaft of 188 px has 187 steps between its first and last pixel, so a value's distance from the
// minimum is scaled by length - 1. Scaling by the full length would put the maximum one pixel past
// the end.
TEST(SliderMath, ThumbApexSitsOnTheValuesShaftPixel) {
  // T = 7, shaft at x 6, 188 px long: the apex is thumb x + 6.
  EXPECT_EQ(sm::ThumbX(6, 188, 7, 0, 0, 100), 0);  // apex 6: the first shaft pixel
  EXPECT_EQ(sm::ThumbX(6, 188, 7, 100, 0, 100), 187);  // apex 193: the last one
  EXPECT_EQ(sm::ThumbX(6, 188, 7, 50, 0, 100), 93);    // 187 x 50 / 100 = 93.5, truncated
  // The distance is taken from the minimum before scaling: -1 in -100..100 is 99 of 200 steps.
  // Truncation therefore acts on a number that is not negative and pulls the thumb towards the
  // shaft's start.
  EXPECT_EQ(sm::ThumbX(6, 188, 7, -1, -100, 100), 92); // 187 x 99 / 200 = 92.565
  EXPECT_EQ(sm::ThumbX(6, 188, 7, -99, -100, 100), 0) << "187 x 1 / 200 = 0.935 truncates to 0";
  // Degenerate range or shaft: the thumb stays at the shaft start.
  EXPECT_EQ(sm::ThumbX(6, 188, 7, 5, 5, 5), 0);
  // Here length - 1 is 0, so there is nowhere to move even though the range 0..10 is valid.
  EXPECT_EQ(sm::ThumbX(6, 1, 7, 5, 0, 10), 0);
  // The widest range does not overflow.
  EXPECT_EQ(sm::ThumbX(6, 188, 7, INT_MAX, INT_MIN, INT_MAX), 187);
}

// The inverse of ThumbX, but rounded instead of truncated. 201 px give 200 steps for 100 values,
// two pixels per value, so odd offsets fall exactly on a half: offset 51 is 25.5 and becomes 26.
TEST(SliderMath, ValueFromThumbRoundsHalvesUp) {
  // 0..100 on a 201 px shaft at x 10, T = 7: apex = thumb x + 6.
  struct Case {
    // apexOffset counts pixels from the shaft's first pixel. The loop turns it into a thumb x by
    // adding the shaft's 10 and taking off the apex's 6.
    int apexOffset, value;
  } cases[] = {
      {51, 26},   // 100 x 51 / 200 + 0.5 = 26.0
      {1, 1},     // 0.5 + 0.5
      {3, 2},     // 1.5 + 0.5
      {0, 0},
      {200, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sm::ValueFromThumb(10 + c.apexOffset - 6, 7, 10, 201, 0, 100), c.value)
        << "offset " << c.apexOffset;
  // Negative ranges: -10..10 on 5 px: offset 1 -> -10 + trunc(20 / 4 + 0.5) = -5.
  EXPECT_EQ(sm::ValueFromThumb(1 - 6, 7, 0, 5, -10, 10), -5);
  // With length - 1 = 0 there is nothing to divide by, so the minimum comes back although the
  // apex, at 6, lies beyond the shaft.
  EXPECT_EQ(sm::ValueFromThumb(0, 7, 0, 1, 3, 9), 3) << "a one-pixel shaft gives the minimum";
}

// The function takes and returns a thumb x, not an apex. Its limits are the shaft's ends less the
// 6 px to the apex: 6 - 6 = 0 and 193 - 6 = 187.
TEST(SliderMath, PointerKeepsTheApexOnTheShaft) {
  // Shaft x 6, length 188, T 7: thumb x from 0 (apex 6) to 187 (apex 193).
  EXPECT_EQ(sm::KeepApexOnShaft(-50, 7, 6, 188), 0);
  EXPECT_EQ(sm::KeepApexOnShaft(0, 7, 6, 188), 0);
  EXPECT_EQ(sm::KeepApexOnShaft(187, 7, 6, 188), 187);
  EXPECT_EQ(sm::KeepApexOnShaft(400, 7, 6, 188), 187);
  // A drag far past the end still yields exactly the maximum: 400 is cut to 187, the apex is 193,
  // and offset 187 of 187 steps is 100.
  EXPECT_EQ(sm::ValueFromThumb(sm::KeepApexOnShaft(400, 7, 6, 188), 7, 6, 188, 0, 100), 100);
}

TEST(SliderMath, FormatValue) {
  struct Case {
    int v;
    // The plus sign appears at scale 1 and for positive values: 5 gives "+5" there but plain "0.5"
    // at scale 10, and 0 stays bare.
    bool plus;
    // The value is divided by the scale. Scale 1 prints a whole number, the larger scales here
    // print one decimal.
    int scale;
    const char* text;
  } cases[] = {
      {0, true, 1, "0"},     {5, true, 1, "+5"},     {-5, true, 1, "-5"},
      {5, false, 1, "5"},    {0, true, 10, "0.0"},   {5, true, 10, "0.5"},
      {-5, true, 10, "-0.5"}, {55, false, 10, "5.5"}, {-3, false, 10, "-0.3"},
      // Single precision: 15 / 100 is 0.150000006f, so "0.2" (a double quotient gives "0.1").
      {15, false, 100, "0.2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sm::FormatValue(c.v, c.plus, c.scale), c.text) << c.v << " / " << c.scale;
}

// A scale must be a power of ten, 1 included. Zero, negative numbers and other multiples such as
// 20 fall back to 1, which leaves values undivided.
TEST(SliderMath, AcceptedScale) {
  const int in[] = {1, 10, 100, 1000000000, 0, -10, 20, 11, 5};
  const int out[] = {1, 10, 100, 1000000000, 1, 1, 1, 1, 1};
  for (size_t i = 0; i < sizeof in / sizeof in[0]; ++i)
    EXPECT_EQ(sm::AcceptedScale(in[i]), out[i]) << in[i];
}

TEST(SliderMath, CommandTargets) {
  struct Case {
    // Reset mode 0 ignores the reset command, 1 goes to zero if the range contains it, and 2 goes
    // to the middle, (min + max) / 2.
    int id, value, min, max, resetMode;
    bool changes;
    // The target is 64 bits wide because it is not clamped yet: one step up from INT_MAX must be
    // held as INT_MAX + 1 without wrapping.
    int64_t target;
  } cases[] = {
      {sm::kUp, 5, 0, 100, 0, true, 6},
      {sm::kLeft, 5, 0, 100, 0, true, 4},
      {sm::kShiftRight, 5, 0, 100, 0, true, 15},
      {sm::kShiftDown, 5, 0, 100, 0, true, -5},  // clamped by the caller
      {sm::kPageUp, 2, 0, 5, 0, true, 2},        // (5 - 0) / 10 = 0
      {sm::kPageUp, 0, -100, 100, 0, true, 20},
      {sm::kPageDown, 0, -100, 100, 0, true, -20},
      {sm::kPageUp, 0, -7, 25, 0, true, 3},      // 32 / 10 truncated
      {sm::kHome, 50, -3, 90, 0, true, -3},
      {sm::kEnd, 50, -3, 90, 0, true, 90},
      {sm::kReset, 50, -3, 90, 0, false, 0},
      {sm::kReset, 50, -3, 90, 1, true, 0},
      {sm::kReset, 50, 10, 90, 1, false, 0},     // 0 is outside the range
      {sm::kReset, 50, -5, 10, 2, true, 2},      // 5 / 2 toward zero
      {sm::kReset, 0, -10, 5, 2, true, -2},      // -5 / 2 toward zero
      {sm::kTabNext, 0, 0, 10, 2, false, 0},
      {sm::kUp, INT_MAX, INT_MIN, INT_MAX, 0, true, int64_t{INT_MAX} + 1},
      {sm::kPageUp, 0, INT_MIN, INT_MAX, 0, true, 429496729},
  };
  for (const Case& c : cases) {
    int64_t target = 0;
    EXPECT_EQ(sm::CommandTarget(c.id, c.value, c.min, c.max, c.resetMode, &target), c.changes)
        << "id " << c.id;
    // Where the command changes nothing, the table's target is a filler 0 and is not compared.
    if (c.changes) {
      EXPECT_EQ(target, c.target) << "id " << c.id;
    }
  }
}

// The text must be a whole number in full. It is multiplied by the scale first and clamped
// afterwards, so "7" at scale 10 is 70. Empty text counts as 0. A number too big for 64 bits is
// refused, but one that fits and overflows in the multiplication saturates and is then clamped.
TEST(SliderMath, TypedValueRefusesOrClamps) {
  struct Case {
    const char* text;
    int scale, min, max;
    bool accepted;
    int value;
  } cases[] = {
      {"", 1, 0, 100, true, 0},
      {"", 1, 10, 100, true, 10},        // 0 clamped to the range
      {"42", 1, 0, 100, true, 42},
      {"150", 1, 0, 100, true, 100},
      {"-50", 1, 0, 100, true, 0},
      {"7", 10, 0, 1000, true, 70},
      {"-", 1, 0, 100, false, 0},
      {"abc", 1, 0, 100, false, 0},
      {"12a", 1, 0, 100, false, 0},
      {"4.5", 1, 0, 100, false, 0},
      {"99999999999999999999", 1, 0, 100, false, 0},  // beyond 64 bits
      {"9223372036854775807", 10, 0, 100, true, 100}, // the product saturates
      {"-9223372036854775807", 10, -5, 100, true, -5},
  };
  for (const Case& c : cases) {
    // This start value lies outside all the ranges in the table, so an accepted text that left v
    // unwritten would fail the comparison.
    int v = -12345;
    EXPECT_EQ(sm::TypedValue(c.text, c.scale, c.min, c.max, &v), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Layout, T = 7, client width 200, label 40 x 12, value box 30 x 16 (after + (4, 2)).

sm::LayoutInput Base() {
  // Each test gets its own copy and switches on just the parts it needs. The expected numbers
  // below all build on these sizes.
  sm::LayoutInput in;
  in.clientWidth = 200;
  in.thumbHeight = 7;
  in.label = {40, 12};
  in.valueBox = {30, 16};
  in.shaftThickness = 2;
  return in;
}

// A failure is reported at the line in this helper, so the name in `what` is what tells the
// calling check apart.
void ExpectRect(const wxRect& r, int x, int y, int w, int h, const char* what) {
  EXPECT_EQ(r, wxRect(x, y, w, h)) << what << ": got (" << r.x << ", " << r.y << ", " << r.width
                                    << ", " << r.height << ")";
}

TEST(SliderLayout, PlainStyle) {
  sm::LayoutRects r;
  sm::LayoutParts(Base(), &r);
  // The shaft is inset by T - 1 = 6 on both sides, 200 - 12 = 188, so that a thumb at either end
  // still fits in the client area.
  ExpectRect(r.shaft, 6, 17, 188, 2, "shaft");  // max(12, 16) + 1
  // The thumb is 2 x 7 - 1 = 13 px wide; the odd width gives it a single apex column at x + 6. Its
  // y is the shaft's 17 plus the thickness of 2.
  ExpectRect(r.thumb, 0, 19, 13, 7, "thumb");   // hangs under the shaft
  ExpectRect(r.label, 6, 1, 40, 12, "label");
  ExpectRect(r.value, 166, 0, 30, 16, "value");
  // The inner box is the value's rectangle less one pixel on each side.
  ExpectRect(r.valueBox, 167, 1, 28, 14, "value box");
  EXPECT_EQ(sm::BestSize(Base()), wxSize(97, 29));
}

TEST(SliderLayout, CheckBoxAndOptions) {
  sm::LayoutInput in = Base();
  in.hasCheckBox = true;
  in.checkBox = {10, 10};
  in.checkMark = {9, 9};
  sm::LayoutRects r;
  sm::LayoutParts(in, &r);
  // Row 16; box at (6, (16 - 11) / 2 + 1); the mark overhangs by one pixel up and right.
  ExpectRect(r.checkBox, 6, 3, 10, 10, "box");
  ExpectRect(r.checkMark, 8, 2, 9, 9, "mark");
  // The left part is the union of box and mark: x 6 to 17, y 2 to 13. The label follows 4 px
  // later, at 21.
  ExpectRect(r.leftPart, 6, 2, 11, 11, "left part");
  ExpectRect(r.label, 21, 2, 40, 12, "label");
  ExpectRect(r.shaft, 6, 17, 188, 2, "shaft");
  // 15 px wider than the plain style, the same distance the label moved, from 6 to 21.
  EXPECT_EQ(sm::BestSize(in), wxSize(112, 29));

  // The same input is carried on, so the check box stays in both option layouts.
  in.optionsMode = 1;
  in.option1Text = {20, 12};
  in.option2Text = {30, 12};
  sm::LayoutRects side;
  sm::LayoutParts(in, &side);
  ExpectRect(side.shaft, 6, 39, 188, 2, "shaft, options side by side");  // + 22
  ExpectRect(side.thumb, 0, 41, 13, 7, "thumb, options side by side");
  ExpectRect(side.option1, 6, 20, 34, 12, "option 1");
  // An option is its text plus 14 px, and the second starts 10 px after the first: 6 + 34 + 10 =
  // 50.
  ExpectRect(side.option2, 50, 20, 44, 12, "option 2");
  EXPECT_EQ(side.value.y, 20) << "the value box moves to the options' row";
  EXPECT_EQ(sm::BestSize(in), wxSize(112, 50));  // one short of the layout's 22

  in.optionsMode = 2;
  sm::LayoutRects stacked;
  sm::LayoutParts(in, &stacked);
  ExpectRect(stacked.option1, 18, 20, 182, 12, "option 1 stacked");
  // Stacked options are 13 px apart, the text height plus 1, and run from x 18 to the client's
  // right edge.
  ExpectRect(stacked.option2, 18, 33, 182, 12, "option 2 stacked");
  EXPECT_EQ(stacked.shaft.y, 17 + 34);
  // The value box shares the second option's row.
  EXPECT_EQ(stacked.value.y, 33);
  EXPECT_EQ(sm::BestSize(in), wxSize(112, 63));
}

TEST(SliderLayout, OtherStyles) {
  sm::LayoutInput well = Base();
  well.hasColourWell = true;
  sm::LayoutRects r;
  sm::LayoutParts(well, &r);
  ExpectRect(r.wellButton, 0, 0, 18, 17, "well");
  ExpectRect(r.swatch, 21, 0, 18, 17, "swatch");
  ExpectRect(r.label, 42, 2, 40, 12, "well label");
  // The shaft starts under the label, after the well and swatch, and keeps the 6 px inset on the
  // right: 200 - 6 - 42 = 152.
  ExpectRect(r.shaft, 42, 17, 152, 2, "well shaft");
  EXPECT_EQ(sm::BestSize(well), wxSize(133, 29));

  sm::LayoutInput row = Base();
  row.singleRow = true;
  sm::LayoutRects s;
  sm::LayoutParts(row, &s);
  ExpectRect(s.value, 170, 0, 30, 16, "row value");
  ExpectRect(s.label, 0, 2, 40, 12, "row label");
  // In a single row the shaft fills what is left between label and value, with 6 px free on both
  // sides: 40 + 6 = 46 and 170 - 6 - 46 = 118.
  ExpectRect(s.shaft, 46, 8, 118, 2, "row shaft");
  EXPECT_EQ(sm::BestSize(row), wxSize(83, 20));

  sm::LayoutInput icon = Base();
  icon.iconOnly = true;
  icon.icon = {16, 16};
  sm::LayoutRects i;
  sm::LayoutParts(icon, &i);
  ExpectRect(i.leftPart, 4, 0, 16, 16, "icon");
  ExpectRect(i.shaft, 27, 8, 154, 2, "icon shaft");

  sm::LayoutInput left = Base();
  left.hasLeftIcon = true;
  left.icon = {16, 16};
  sm::LayoutRects l;
  sm::LayoutParts(left, &l);
  ExpectRect(l.leftPart, 6, 1, 16, 16, "left icon");  // row 17 = 16 + 1
  ExpectRect(l.shaft, 6, 18, 188, 2, "left icon shaft");
  // The icon makes the row 17 px instead of 16, so the shaft and the best height are each one
  // pixel more than in the plain style.
  EXPECT_EQ(sm::BestSize(left), wxSize(118, 30));
}

TEST(SliderLayout, EndLabelEndsHalfAThumbBeforeTheEdge) {
  sm::LayoutInput in = Base();
  in.endLabelsShown = true;
  in.rightEndText = {25, 12};
  sm::LayoutRects r;
  sm::LayoutParts(in, &r);
  ExpectRect(r.rightText, 200 - 25 - 6, 1, 25, 12, "right end text");
}

// Taking one pixel off each side of a 1 x 1 box would give -1, so the size has to stop at 0.
TEST(SliderLayout, TinyValueBoxShrinksToNothing) {
  sm::LayoutInput in = Base();
  in.valueBox = {1, 1};
  sm::LayoutRects r;
  sm::LayoutParts(in, &r);
  EXPECT_EQ(r.valueBox.width, 0);
  EXPECT_EQ(r.valueBox.height, 0);
}

}  // namespace
