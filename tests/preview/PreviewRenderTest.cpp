// Drawing preview buffers by display mode: the per-pixel functions and the sampling paths.
#include <gtest/gtest.h>

#include <wx/image.h>

#include "PreviewBufferFiltered.h"
#include "PreviewDisplay.h"
#include "PreviewTestBuffers.h"

namespace {

using namespace PreviewDisplay;

// These tests draw small preview buffers into an image and compare its pixels with values worked
// out by hand. The first three call the per-pixel functions directly with plain numbers. The
// PreviewRender tests write known samples into a buffer, call Render or CopyChannel with an area
// and a zoom fraction, and check what arrives. A buffer needs Recompute before its samples are
// written, and UpdateDisplayCopy after them where a display copy is used. Canvas fills its image
// with 9, so a pixel that Render left alone still reads (9, 9, 9).
wxImage Canvas(int w, int h) {
  wxImage image(w, h, false);
  std::memset(image.GetData(), 9, size_t(w) * h * 3);
  return image;
}

struct RGB {
  int r, g, b;
  bool operator==(const RGB& o) const { return r == o.r && g == o.g && b == o.b; }
};
// gtest picks this operator up when a comparison of two RGB values fails and prints the channels
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const RGB& c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }
RGB At(const wxImage& image, int x, int y) { return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}; }

TEST(PreviewDisplay, GreyFunctions) {
  struct Case {
    int (*f)(int, int, int);
    int r, g, b, expected;
  };
  // The two difference rows fit 128 plus the difference, clamped to 0..255: 50 - 200 + 128 = -22
  // gives 0, and 250 - 10 + 128 = 368 gives 255. Chrominance of pure red overflows in the same
  // way: m = 255 >> 2 = 63, so 192 + 63 + 63 + 30 = 348 becomes 255.
  const Case cases[] = {
      {BlueGreenDifference, 10, 200, 50, 0},   {RedGreenDifference, 250, 10, 0, 255},
      {Luminance, 255, 255, 255, 255},         {Luminance, 6, 0, 0, 2},
      {Chrominance, 100, 100, 100, 30},        {Chrominance, 255, 0, 0, 255},
      {Chrominance, 40, 20, 0, 20 + 0 + 20 + 30},  // m = (40 + 40 + 0) >> 2 = 20
      {ChannelRed, 1, 2, 3, 1},                {ChannelGreen, 1, 2, 3, 2},
      {ChannelBlue, 1, 2, 3, 3},               {BlueGreenDifference, 0, 0, 200, 255},
      {RedGreenDifference, 0, 200, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.f(c.r, c.g, c.b)) << c.r << "," << c.g << "," << c.b;
}

TEST(PreviewDisplay, Differences) {
  uint8_t r, g, b;
  DifferenceGrey(10, 20, 30, 10, 20, 30, &r, &g, &b);
  EXPECT_EQ(RGB({0, 0, 0}), RGB({r, g, b}));
  // The channel differences 30 + 30 + 30 are doubled to d = 180, and t = 255 - 180 weights the
  // source colour underneath. With integer division the expected pixel is (182, 5, 8).
  DifferenceOnSource(10, 20, 30, 40, 50, 60, &r, &g, &b);  // d = 180, t = 75
  EXPECT_EQ(RGB({180 + 10 * 75 / 255, 20 * 75 / 255, 30 * 75 / 255}), RGB({r, g, b}));
  DifferenceOnSource(10, 20, 30, 10, 20, 30, &r, &g, &b);
  EXPECT_EQ(RGB({10, 20, 30}), RGB({r, g, b}));
  DifferenceOnResult(10, 20, 30, 10, 20, 30, &r, &g, &b);
  EXPECT_EQ(RGB({10, 20, 30}), RGB({r, g, b}));
  // A difference of 128 in one channel: white, and pure red over source or result.
  DifferenceGrey(0, 0, 0, 128, 0, 0, &r, &g, &b);
  EXPECT_EQ(RGB({255, 255, 255}), RGB({r, g, b}));
  DifferenceOnSource(0, 0, 0, 128, 0, 0, &r, &g, &b);
  EXPECT_EQ(RGB({255, 0, 0}), RGB({r, g, b}));
  DifferenceOnResult(0, 0, 0, 128, 0, 0, &r, &g, &b);
  EXPECT_EQ(RGB({255, 0, 0}), RGB({r, g, b}));
}

TEST(PreviewDisplay, InkedColours) {
  uint8_t r, g, b;
  // Full samples mean no ink here, so the composite is white; mode 7 shows the black channel
  // alone, which is also 255.
  CMYK8ToDisplay(0, 255, 255, 255, 255, 1.0, &r, &g, &b);
  EXPECT_EQ(RGB({255, 255, 255}), RGB({r, g, b}));
  CMYK8ToDisplay(7, 255, 255, 255, 255, 1.0, &r, &g, &b);
  EXPECT_EQ(RGB({255, 255, 255}), RGB({r, g, b}));
  // cr = 200 x 100 / 255 = 78, cg = 50 x 100 / 255 = 19, cb = 0.
  CMYK8ToDisplay(0, 200, 50, 0, 100, 1.0, &r, &g, &b);
  EXPECT_EQ(RGB({78, 19, 0}), RGB({r, g, b}));
  // Mode 2 shows green after black has been multiplied in (19), while mode 5 below shows the raw
  // second ink (50).
  CMYK8ToDisplay(2, 200, 50, 0, 100, 1.0, &r, &g, &b);
  EXPECT_EQ(RGB({19, 19, 19}), RGB({r, g, b}));
  CMYK8ToDisplay(5, 200, 50, 0, 100, 1.0, &r, &g, &b);
  EXPECT_EQ(RGB({50, 50, 50}), RGB({r, g, b}));
  CMYK8ToDisplay(11, 200, 50, 0, 100, 1.0, &r, &g, &b);
  EXPECT_EQ(RGB({(2 * 78 + 3 * 19) / 6, (2 * 78 + 3 * 19) / 6, (2 * 78 + 3 * 19) / 6}), RGB({r, g, b}));
  // 16 bits: (32768 x 16384) >> 15 = 16384, x 255 / 32768 truncated = 127.
  CMYK16ToDisplay(0, 32768, 16384, 32768, 16384, 255.0 / 32768.0, &r, &g, &b);
  // Green is (16384 x 16384) >> 15 = 8192, which scales to 63.75 and is cut to 63.
  EXPECT_EQ(RGB({127, 63, 127}), RGB({r, g, b}));
}

// An RGB 8-bit buffer of w x h pixels whose pixel (x, y) is (10 x + 1, 20 y + 2, 3).
void Paint(TestBuffer& b) {
  // Storage has to exist before SetSample writes through the buffer's data pointer.
  // TestBuffer::Fill only allocates it and leaves the samples to the caller.
  b.Recompute();
  // The loops run over buffer pixels, not image pixels: a 6 x 4 rectangle at scale 2 has only 3 x
  // 2 of them.
  const wxRect s = b.GetScaledRect();
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      // SetSample cuts the value to 8 bits in these buffers, so x must stay at 25 or below for
      // Painted to match.
      SetSample(b, 0, x, y, uint32_t(10 * x + 1));
      SetSample(b, 1, x, y, uint32_t(20 * y + 2));
      SetSample(b, 2, x, y, 3);
    }
}
// Must stay in step with the formulas in Paint, since the sampling tests take their expected
// colours from here.
RGB Painted(int x, int y) { return {10 * x + 1, 20 * y + 2, 3}; }

TEST(PreviewRender, ZoomReplicatesEachPixel) {
  for (int layout : {0, 5}) {
    TestBuffer b(wxRect(0, 0, 3, 2), 1, layout, 3);
    Paint(b);
    wxImage out = Canvas(6, 4);
    const wxRect area(0, 0, 3, 2);
    // The zoom is the fraction 2 / 1, so output pixel (5, 3) comes from buffer pixel (2, 1), which
    // is (21, 22, 3).
    b.Render(&out, &area, 2, 1, 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) ASSERT_EQ(Painted(x / 2, y / 2), At(out, x, y)) << layout << ": " << x << "," << y;
  }
}

TEST(PreviewRender, FinerTargetThanTheBufferMagnifies) {
  TestBuffer b(wxRect(0, 0, 6, 4), 2, 0, 3);  // 3 x 2 buffer pixels
  Paint(b);
  wxImage out = Canvas(6, 4);
  const wxRect area(0, 0, 6, 4);
  // The zoom is 1 / 1, but each buffer pixel stands for 2 x 2 image pixels and has to be repeated
  // to fill the canvas.
  b.Render(&out, &area, 1, 1, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(Painted(x / 2, y / 2), At(out, x, y)) << x << "," << y;
}

TEST(PreviewRender, CoarserTargetPicksEverySecondPixel) {
  TestBuffer b(wxRect(0, 0, 6, 4), 1, 2, 3);
  Paint(b);
  wxImage out = Canvas(3, 2);
  const wxRect area(0, 0, 6, 4);
  // At 1 / 2 pixels are picked, not averaged: output (2, 1) is exactly buffer pixel (4, 2), or
  // (41, 42, 3).
  b.Render(&out, &area, 1, 2, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) ASSERT_EQ(Painted(2 * x, 2 * y), At(out, x, y));
}

TEST(PreviewRender, ModesOfRGBBuffers) {
  TestBuffer b(wxRect(0, 0, 2, 1), 1, 5, 3);
  Paint(b);  // pixel 1 = (11, 2, 3)
  const wxRect area(1, 0, 1, 1);
  struct Case {
    int mode;
    RGB expected;
  };
  // For (11, 2, 3), mode 11 gives (22 + 6 + 3) / 6 = 5, mode 12 gives 128 + 3 - 2 and mode 13
  // gives 128 + 11 - 2. Mode 14 has m = 18 >> 2 = 4, so 7 + 2 + 1 + 30 = 40. Modes 7, 22 and 99
  // fall back to the plain colour for this buffer.
  const Case cases[] = {{0, {11, 2, 3}},  {1, {11, 11, 11}}, {2, {2, 2, 2}},  {3, {3, 3, 3}},
                        {11, {5, 5, 5}},  {12, {129, 129, 129}}, {13, {137, 137, 137}},
                        {14, {40, 40, 40}}, {7, {11, 2, 3}}, {22, {11, 2, 3}}, {99, {11, 2, 3}}};
  for (const Case& c : cases) {
    wxImage out = Canvas(1, 1);
    b.Render(&out, &area, 1, 1, c.mode);
    EXPECT_EQ(c.expected, At(out, 0, 0)) << "mode " << c.mode;
  }
}

TEST(PreviewRender, DifferenceModesCompareWithTheSource) {
  // Declared before the filtered buffer that is given its address, so it is destroyed after it.
  TestBuffer source(wxRect(0, 0, 2, 1), 1, 5, 3);
  Paint(source);
  PreviewBufferFiltered result(wxRect(0, 0, 2, 1), 1, 5, 3, wxRect(0, 0, 2, 1), &source, nullptr, nullptr,
                               wxSize(2, 1));
  result.Recompute();
  // Pixel 0 equals the source. Pixel 1 is (139, 2, 3) against (11, 2, 3), a difference of 128 that
  // doubles to 256 and is capped at 255.
  for (int k = 0; k < 3; ++k)
    for (int x = 0; x < 2; ++x) SetSample(result, k, x, 0, k == 0 && x == 1 ? 11 + 128 : (k == 0 ? 1 : k == 1 ? 2 : 3));
  const wxRect area(0, 0, 2, 1);
  wxImage out = Canvas(2, 1);
  result.Render(&out, &area, 1, 1, 21);
  EXPECT_EQ(RGB({0, 0, 0}), At(out, 0, 0));
  EXPECT_EQ(RGB({255, 255, 255}), At(out, 1, 0));
  result.Render(&out, &area, 1, 1, 22);
  EXPECT_EQ(RGB({1, 2, 3}), At(out, 0, 0));
  EXPECT_EQ(RGB({255, 0, 0}), At(out, 1, 0));
  // Modes 22 and 23 agree on these pixels: without a difference source and result are the same
  // colour, and at full difference nothing of either shows through.
  result.Render(&out, &area, 1, 1, 23);
  EXPECT_EQ(RGB({1, 2, 3}), At(out, 0, 0));
  EXPECT_EQ(RGB({255, 0, 0}), At(out, 1, 0));
}

TEST(PreviewRender, SixteenBitSamplesAreTruncatedTo8Bits) {
  TestBuffer b(wxRect(0, 0, 1, 1), 1, 0, 11);
  b.Recompute();
  // 32768 is full scale for 16-bit samples. Half of it gives 16384 x 255 / 32768 = 127.5, which is
  // cut to 127.
  SetSample(b, 0, 0, 0, 32768);
  SetSample(b, 1, 0, 0, 16384);
  SetSample(b, 2, 0, 0, 0);
  wxImage out = Canvas(1, 1);
  const wxRect area(0, 0, 1, 1);
  b.Render(&out, &area, 1, 1, 0);
  EXPECT_EQ(RGB({255, 127, 0}), At(out, 0, 0));
}

TEST(PreviewRender, CMYKAndLabBuffers) {
  TestBuffer cmyk(wxRect(0, 0, 1, 1), 1, 5, 4);
  cmyk.Recompute();
  for (int k = 0; k < 4; ++k) SetSample(cmyk, k, 0, 0, 255);
  const wxRect area(0, 0, 1, 1);
  wxImage out = Canvas(1, 1);
  cmyk.Render(&out, &area, 1, 1, 0);
  EXPECT_EQ(RGB({255, 255, 255}), At(out, 0, 0));
  cmyk.Render(&out, &area, 1, 1, 7);
  EXPECT_EQ(RGB({255, 255, 255}), At(out, 0, 0));

  TestBuffer lab(wxRect(0, 0, 1, 1), 1, 0, 9);
  lab.Recompute();
  SetSample(lab, 0, 0, 0, 200);
  SetSample(lab, 1, 0, 0, 100);
  SetSample(lab, 2, 0, 0, 160);
  // Mode 0 shows the three samples unconverted as red, green and blue; modes 8, 2 and 10 each show
  // one of them as grey.
  const int modes[][4] = {{0, 200, 100, 160}, {8, 200, 200, 200}, {2, 100, 100, 100}, {10, 160, 160, 160}};
  for (const auto& m : modes) {
    lab.Render(&out, &area, 1, 1, m[0]);
    EXPECT_EQ(RGB({m[1], m[2], m[3]}), At(out, 0, 0)) << "mode " << m[0];
  }
}

TEST(PreviewRender, GreyDrawsTheSameInEveryMode) {
  TestBuffer grey(wxRect(0, 0, 2, 2), 1, 5, 10);
  grey.Recompute();
  // Only pixel (1, 1) is written, and the area starts there, so the loop also checks that the
  // area's offset is applied.
  SetSample(grey, 0, 1, 1, 16384);
  const wxRect area(1, 1, 1, 1);
  for (int mode = 0; mode <= 23; ++mode) {
    wxImage out = Canvas(1, 1);
    grey.Render(&out, &area, 1, 1, mode);
    EXPECT_EQ(RGB({127, 127, 127}), At(out, 0, 0)) << mode;
  }
}

TEST(PreviewRender, NothingDrawnForUnknownLayoutsOrAreasOutside) {
  TestBuffer odd(wxRect(0, 0, 2, 2), 1, 3, 3);
  wxImage out = Canvas(2, 2);
  const wxRect area(0, 0, 2, 2);
  odd.Render(&out, &area, 1, 1, 0);
  EXPECT_EQ(RGB({9, 9, 9}), At(out, 0, 0));
  TestBuffer b(wxRect(0, 0, 2, 2), 1, 0, 3);
  Paint(b);
  // One column wider than the buffer. The part that does overlap is not drawn either: pixel (0, 0)
  // would otherwise read (1, 2, 3).
  const wxRect beyond(0, 0, 3, 2);
  wxImage wide = Canvas(3, 2);
  b.Render(&wide, &beyond, 1, 1, 0);
  EXPECT_EQ(RGB({9, 9, 9}), At(wide, 0, 0));
}

TEST(PreviewRender, DisplayCopyServesTheColourModes) {
  RecordingConverter converter;  // channel 0 into red
  TestBuffer cmyk(wxRect(0, 0, 1, 1), 1, 0, 4);
  cmyk.EnableDisplayCopy(&converter);
  cmyk.Recompute();
  for (int k = 0; k < 4; ++k) SetSample(cmyk, k, 0, 0, 200);
  // Has to follow the SetSample calls, because the copy is converted from the samples as they are
  // at this moment.
  cmyk.UpdateDisplayCopy();
  const wxRect area(0, 0, 1, 1);
  wxImage out = Canvas(1, 1);
  cmyk.Render(&out, &area, 1, 1, 0);
  EXPECT_EQ(RGB({200, 0, 0}), At(out, 0, 0));  // from the copy
  // 200 shows that red was taken from the copy; compositing the buffer's own pixels would give
  // 156.
  cmyk.Render(&out, &area, 1, 1, 1);
  EXPECT_EQ(RGB({200, 200, 200}), At(out, 0, 0));
  cmyk.Render(&out, &area, 1, 1, 4);  // cyan: the buffer's own pixels
  EXPECT_EQ(RGB({200, 200, 200}), At(out, 0, 0));
  cmyk.Render(&out, &area, 1, 1, 8);  // composite of the own pixels: 200 x 200 / 255 = 156
  EXPECT_EQ(RGB({156, 156, 156}), At(out, 0, 0));
}

TEST(PreviewRender, CopyChannelCopiesRawSamples) {
  TestBuffer b(wxRect(0, 0, 3, 2), 1, 5, 11);
  b.Recompute();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) SetSample(b, 1, x, y, uint32_t(1000 * y + x));
  uint16_t out[4][6] = {};
  const wxRect area(0, 0, 3, 2);
  // The samples are 2 bytes wide and a row of six takes 12 bytes. Channel 1 is copied at zoom 2 /
  // 1 without scaling to 8 bits, so out[3][5] is 1002.
  b.CopyChannel(out, 2, 12, &area, 1, 2, 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(1000 * (y / 2) + x / 2, out[y][x]);
  // A single sample, although the area covers 3 x 2: both calls have to return before they write
  // anything.
  uint16_t untouched = 5;
  b.CopyChannel(&untouched, 1, 2, &area, 1, 1, 1);  // wrong sample size
  b.CopyChannel(&untouched, 2, 2, &area, 3, 1, 1);  // no such channel
  EXPECT_EQ(5, untouched);
}

}  // namespace
