// The histogram display under the toolkit: its read-outs, the picture drawn from a histogram
// record (columns, outline, baseline, clipping bars and ticks), switching views with a click, and
// the gradient strip's pixels.
#include <cstdint>
#include <vector>

#include <wx/dcmemory.h>

#include "Gradient.h"
#include "HistogramDisplay.h"
#include "Widgets3Test.h"
#include "ParamValueTypes.h"

namespace {

using kittest::At;
using kittest::Rgb;

// The builder's histogram: 128 x 120, margins 0, background (41, 41, 41).
class HistogramFixture : public Widgets3Test {
 protected:
  HistogramDisplay* Make() {
    auto* h = new HistogramDisplay(panel(), 5, wxPoint(0, 0), wxSize(128, 120), 0, 0, 0, 0);
    h->SetBackgroundColour(wxColour(41, 41, 41));
    h->SetSize(128, 120);
    Show();
    return h;
  }
  // A record of four channels with every bin at the given share: luminance 1/256 (display 32),
  // red 1/512 (display 16), green and blue 1/256.
  void Feed(HistogramDisplay* h) {
    lum.assign(256, 1.0 / 256);
    red.assign(256, 1.0 / 512);
    green.assign(256, 1.0 / 256);
    blue.assign(256, 1.0 / 256);
    HistogramRecord rec{4, 256, {lum.data(), red.data(), green.data(), blue.data()}};
    h->SetValue("lup3::Filter.histogram", 12, &rec);
  }
  std::vector<double> lum, red, green, blue;
};

}  // namespace

TEST_F(HistogramFixture, StartsWithZeroReadoutsAndTheBuildersGeometry) {
  HistogramDisplay* h = Make();
  for (int k = 0; k < 4; ++k) EXPECT_EQ("0%", h->GetReadout(k)) << k;
  EXPECT_EQ(36, h->GetLabelBandHeight());  // (int)(120 * 0.3)
  EXPECT_EQ("HistogramDisplay", h->GetName());
  EXPECT_EQ(3, h->GetDisplayMode());
  EXPECT_FALSE(h->AcceptsFocusFromKeyboard());
}

TEST_F(HistogramFixture, RecordFoldsScalesAndDrawsTheLuminanceView) {
  HistogramDisplay* h = Make();
  Feed(h);
  EXPECT_EQ(32u, h->GetLuminanceBin(100));
  EXPECT_EQ(16u, h->GetRedBin(100));
  EXPECT_EQ(32u * 256, h->GetTotal());
  EXPECT_EQ(29u, h->GetScale());  // sorted value 32 at index 1003, * 0.92
  // Each read-out covers 7 or 8 of 256 equal bins.
  EXPECT_EQ("2.73%", h->GetReadout(0));  // 7/256
  EXPECT_EQ("3.12%", h->GetReadout(1));  // 8/256 = 3.125 -> "%.2f" rounds to 3.12
  EXPECT_EQ("2.73%", h->GetReadout(2));
  EXPECT_EQ("2.73%", h->GetReadout(3));

  const wxImage img = kittest::Paint(h);
  // Column 64: luminance 32 reaches above the plot; grey K = (int)(24 + 231 * 64 / 128) = 139.
  EXPECT_EQ((Rgb{139, 139, 139}), At(img, 64, 50));
  EXPECT_EQ((Rgb{139, 139, 139}), At(img, 64, 0));
  EXPECT_EQ((Rgb{48, 48, 48}), At(img, 64, 84));  // baseline
  EXPECT_EQ((Rgb{41, 41, 41}), At(img, 64, 85));  // background under it
  // Clipping bars of the luminance view: bins 0..6 red at x 0..3, bins 7..14 green at x 3..7;
  // bins 249..255 red at x 124..127, 242..248 green at x 121..124 (drawn last, so 124 is green).
  EXPECT_EQ((Rgb{255, 0, 0}), At(img, 2, 50));
  EXPECT_EQ((Rgb{0, 255, 0}), At(img, 5, 50));
  EXPECT_EQ((Rgb{255, 0, 0}), At(img, 126, 50));
  EXPECT_EQ((Rgb{0, 255, 0}), At(img, 122, 50));
  EXPECT_EQ((Rgb{0, 255, 0}), At(img, 124, 50));
  // Red shadow tick: x = (int)(3 * 0.5) = 1 from y 89 down to 109, then 7 pixels right.
  EXPECT_EQ((Rgb{255, 0, 0}), At(img, 1, 100));
  EXPECT_EQ((Rgb{255, 0, 0}), At(img, 5, 109));
  // Green shadow tick: x = (int)(13 * 0.5) = 6, y 89..99, then 14 pixels right at y 99.
  EXPECT_EQ((Rgb{0, 255, 0}), At(img, 6, 95));
  EXPECT_EQ((Rgb{0, 255, 0}), At(img, 15, 99));
  // Highlight ticks point left: red at x = 126 (252 * 0.5), green at (int)(245.5 * 0.5) = 122.
  EXPECT_EQ((Rgb{255, 0, 0}), At(img, 126, 100));
  EXPECT_EQ((Rgb{255, 0, 0}), At(img, 121, 109));
  EXPECT_EQ((Rgb{0, 255, 0}), At(img, 122, 95));
  EXPECT_EQ((Rgb{0, 255, 0}), At(img, 110, 99));
  // The back buffer holds the same picture.
  const wxImage buffered = h->GetPicture().ConvertToImage();
  EXPECT_EQ(At(img, 64, 50), At(buffered, 64, 50));
  EXPECT_EQ(At(img, 2, 50), At(buffered, 2, 50));
}

TEST_F(HistogramFixture, ColumnTopAndOutlineOfALowerHistogram) {
  HistogramDisplay* h = Make();
  lum.assign(256, 1.0 / 512);  // display 16; the colour channels keep the scale at 29
  red.assign(256, 1.0 / 256);
  green.assign(256, 1.0 / 256);
  blue.assign(256, 1.0 / 256);
  HistogramRecord rec{4, 256, {lum.data(), red.data(), green.data(), blue.data()}};
  h->SetValue("histogram", 12, &rec);
  const wxImage img = kittest::Paint(h);
  // top = (int)(84 - 16 * 84 / 29) = (int)37.66 = 37: the outline there, the column below it.
  EXPECT_EQ((Rgb{41, 41, 41}), At(img, 64, 36));
  EXPECT_EQ((Rgb{200, 200, 200}), At(img, 64, 37));
  EXPECT_EQ((Rgb{139, 139, 139}), At(img, 64, 38));
  EXPECT_EQ((Rgb{139, 139, 139}), At(img, 64, 83));
}

TEST_F(HistogramFixture, ClickAboveTheBaselineSwitchesToTheColourOverlay) {
  HistogramDisplay* h = Make();
  Feed(h);
  kittest::Mouse(h, wxEVT_LEFT_DOWN, wxPoint(64, 100));  // below the baseline: redraw only
  EXPECT_EQ(3, h->GetDisplayMode());
  kittest::Mouse(h, wxEVT_LEFT_DOWN, wxPoint(64, 84));  // on the baseline counts as above
  EXPECT_EQ(4, h->GetDisplayMode());
  const wxImage img = kittest::Paint(h);
  // Red reaches y 37, green and blue the top: above 37 green and blue cover, below all three.
  EXPECT_EQ((Rgb{0, 139, 139}), At(img, 64, 20));
  EXPECT_EQ((Rgb{200, 200, 200}), At(img, 64, 37));  // outline at the red top, covered by all
  EXPECT_EQ((Rgb{139, 139, 139}), At(img, 64, 50));
  // No clipping bars and no read-outs in the overlay: column 2 is grey (27) as far as y 83.
  EXPECT_EQ((Rgb{27, 27, 27}), At(img, 2, 50));
  EXPECT_EQ((Rgb{41, 41, 41}), At(img, 1, 100));
  kittest::Mouse(h, wxEVT_LEFT_DOWN, wxPoint(64, 10));
  EXPECT_EQ(3, h->GetDisplayMode());
  EXPECT_EQ((Rgb{255, 0, 0}), At(kittest::Paint(h), 1, 100));
}

TEST_F(HistogramFixture, ReadoutsFromTheStore) {
  HistogramDisplay* h = Make();
  const double value = 10.40;
  h->SetValue("lup3::Filter.RedIntegral", 3, &value);
  EXPECT_EQ("10.4%", h->GetReadout(2));
  h->SetValue("lup3::Filter.greenintegral", 8, "n/a");  // case ignored; only the text changes
  EXPECT_EQ("n/a", h->GetReadout(0));
  double out = -1;
  ASSERT_TRUE(h->GetValue("GreenIntegral", 3, &out));
  EXPECT_EQ(0.0, out);
  ASSERT_TRUE(h->GetValue("lup3::Filter.RedIntegral", 3, &out));
  EXPECT_EQ(10.40, out);
  EXPECT_FALSE(h->GetValue("YellowIntegral", 3, &out));
  EXPECT_FALSE(h->GetValue("RedIntegral", 8, &out));
  // A double for the same name, or new clipping figures, overwrite the text again.
  const double zero = 0.0;
  h->SetValue("GreenIntegral", 3, &zero);
  EXPECT_EQ("0%", h->GetReadout(0));
  // A record with fewer than 256 bins shows an empty histogram; one without bins is ignored.
  std::vector<double> coarse(100, 0.01);
  HistogramRecord small{1, 100, {coarse.data(), nullptr, nullptr, nullptr}};
  h->SetValue("histogram", 12, &small);
  EXPECT_EQ(0u, h->GetScale());
  EXPECT_EQ(0u, h->GetTotal());
  HistogramRecord none{1, 0, {nullptr, nullptr, nullptr, nullptr}};
  h->SetValue("histogram", 12, &none);
  h->SetValue("histogram", 12, nullptr);
}

TEST_F(HistogramFixture, PixelsAndBinOperations) {
  HistogramDisplay* h = Make();
  wxImage image(2, 1);
  image.SetRGB(0, 0, 0, 0, 0);
  image.SetRGB(1, 0, 255, 255, 255);
  h->SetImage(image);
  EXPECT_EQ(2u, h->GetTotal());
  EXPECT_EQ(1u, h->GetLuminanceBin(0));
  EXPECT_EQ(1u, h->GetBlueBin(255));
  EXPECT_EQ("50%", h->GetReadout(0));
  EXPECT_EQ("50%", h->GetReadout(2));
  h->AddToBin(10, 5);
  EXPECT_EQ(5u, h->GetScale());  // a running maximum
  h->ClearBin(10);
  EXPECT_EQ(2u, h->GetTotal());
  h->AddToBin(-1, 5);
  h->AddToBin(256, 5);
  h->SetBin(300, 1, 1, 1, 1);
  EXPECT_EQ(2u, h->GetTotal());
  h->FillTestPattern();
  EXPECT_GT(h->GetTotal(), 0u);
  EXPECT_EQ(wxColour(0, 255, 0), h->GetBinColour(245, true, true, true, 100));
  EXPECT_EQ(wxColour(255, 0, 0), h->GetBinColour(3, true, true, true, 100));
  EXPECT_EQ(wxColour(100, 0, 100), h->GetBinColour(100, true, false, true, 100));
}

using GradientStrip = Widgets3Test;

TEST_F(GradientStrip, Pixels) {
  {
    Gradient g(*wxBLACK, *wxWHITE, wxRect(0, 0, 256, 4));
    ASSERT_TRUE(g.GetBitmap()->IsOk());
    const wxImage img = g.GetBitmap()->ConvertToImage();
    ASSERT_EQ(256, img.GetWidth());
    ASSERT_EQ(4, img.GetHeight());
    for (int x = 0; x < 256; ++x)
      for (int y : {0, 3}) ASSERT_EQ((Rgb{x, x, x}), At(img, x, y)) << x;
  }
  {
    Gradient g(wxColour(10, 200, 30), wxColour(10, 200, 30), wxRect(0, 0, 50, 3));
    const wxImage img = g.GetBitmap()->ConvertToImage();
    for (int x = 0; x < 50; ++x) ASSERT_EQ((Rgb{10, 200, 30}), At(img, x, 1)) << x;
  }
  {
    // Vertical, into a part of a larger picture: rows 2..4 ramp, the rest untouched.
    wxBitmap b(6, 8, 24);
    {
      wxMemoryDC dc(b);
      dc.SetBackground(*wxBLUE_BRUSH);
      dc.Clear();
      Gradient::DrawGradient(dc, wxRect(1, 2, 4, 3), wxColour(0, 0, 0), wxColour(200, 100, 50), true);
    }
    const wxImage img = b.ConvertToImage();
    EXPECT_EQ((Rgb{0, 0, 0}), At(img, 1, 2));
    EXPECT_EQ((Rgb{100, 50, 25}), At(img, 4, 3));
    EXPECT_EQ((Rgb{200, 100, 50}), At(img, 2, 4));
    EXPECT_EQ((Rgb{0, 0, 255}), At(img, 5, 3));
    EXPECT_EQ((Rgb{0, 0, 255}), At(img, 2, 5));
  }
}
