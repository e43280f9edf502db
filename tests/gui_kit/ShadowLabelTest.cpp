// The shadow label: background from a picture or a frame, the shadow, the smaller font for long
// labels, the fixed buffer, and the icon's click.
#include <cstring>

#include "KitTestSupport.h"
#include "ShadowLabel.h"

namespace {

using kittest::At;
using kittest::Rgb;

class ShadowLabelFixture : public kittest::KitTest {
 protected:
  ShadowLabel* Frame(const wxPoint& shadow, const wxString& label = "TTT") {
    auto* l = new ShadowLabel(panel(), wxID_ANY, label, "Sub", wxColour(53, 53, 53), wxColour(158, 158, 158),
                              wxColour(28, 28, 28), shadow);
    l->SetSize(200, 54);
    Show();
    return l;
  }
  static int CountExactly(const wxImage& img, Rgb c) {
    int n = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
      for (int x = 0; x < img.GetWidth(); ++x) n += At(img, x, y) == c;
    return n;
  }
  static bool Same(const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * a.GetHeight() * 3) == 0;
  }
  // First row at or below `from` where a pixel right of x 20 differs from the fill.
  static int FirstInkRow(const wxImage& img, Rgb fill, int from) {
    for (int y = from; y < img.GetHeight(); ++y)
      for (int x = 20; x < 150; ++x)
        if (At(img, x, y) != fill) return y;
    return -1;
  }
};

TEST_F(ShadowLabelFixture, ShadowOnlyWithAnOffsetOneRowAbove) {
  const wxImage plain = kittest::Paint(Frame(wxPoint(0, 0)));
  const wxImage shaded = kittest::Paint(Frame(wxPoint(0, -1)));
  EXPECT_EQ(0, CountExactly(plain, {28, 28, 28}));
  EXPECT_GT(CountExactly(shaded, {28, 28, 28}), 0);
  // The label starts at y 30 on a 54-px label (3 x 54 / 5 - 2); its shadow one row higher.
  const int labelTop = FirstInkRow(plain, {53, 53, 53}, 28);
  EXPECT_GE(labelTop, 30);
  EXPECT_EQ(labelTop - 1, FirstInkRow(shaded, {53, 53, 53}, 28));
  // The sub text starts at y 18 (2 x 54 / 3 - 18).
  const int subTop = FirstInkRow(plain, {53, 53, 53}, 0);
  EXPECT_GE(subTop, 18);
  EXPECT_LT(subTop, 28);
}

TEST_F(ShadowLabelFixture, LongLabelsUseTheSmallerFont) {
  ShadowLabel* shortOne = Frame(wxPoint(0, 0), "Tone");
  kittest::Paint(shortOne);
  EXPECT_EQ(15, shortOne->GetLabelPixelSize());
  ShadowLabel* longOne = Frame(wxPoint(0, 0), "A label far too long for two hundred pixels");
  kittest::Paint(longOne);
  EXPECT_EQ(12, longOne->GetLabelPixelSize());
}

TEST_F(ShadowLabelFixture, FrameEdgesAndPictureBackground) {
  ShadowLabel* l = Frame(wxPoint(0, 0), "");
  l->SetSubText("");
  kittest::Paint(l);
  l->SetBorder(wxLEFT | wxTOP, wxColour(200, 0, 0), wxColour(0, 0, 200), wxColour(0, 200, 0), wxColour(9, 9, 9));
  wxImage img = kittest::Paint(l);
  EXPECT_EQ((Rgb{0, 200, 0}), At(img, 0, 20));
  EXPECT_EQ((Rgb{200, 0, 0}), At(img, 50, 0));
  EXPECT_EQ((Rgb{53, 53, 53}), At(img, 50, 53));  // no bottom flag: the fill colour
  EXPECT_EQ((Rgb{53, 53, 53}), At(img, 50, 20));

  wxImage picture(3, 54);
  for (int y = 0; y < 54; ++y) {
    picture.SetRGB(0, y, 10 + y, 20, 30);
    picture.SetRGB(1, y, 255, 255, 255);  // only the first column counts
  }
  auto* p = new ShadowLabel(panel(), wxID_ANY, "", "", picture, wxColour(158, 158, 158), wxColour(28, 28, 28),
                            wxPoint(0, -1), wxSize(120, 54));
  Show();
  wxImage pic = kittest::Paint(p);
  for (int y : {0, 25, 53}) EXPECT_EQ((Rgb{10 + y, 20, 30}), At(pic, 100, y)) << y;
}

TEST_F(ShadowLabelFixture, IconClickNeedsPressAndReleaseInsideTheIcon) {
  wxBitmap icon(20, 20, 24);
  auto* l = new ShadowLabel(panel(), wxID_ANY, "Name", "", wxImage(1, 54), icon, wxColour(158, 158, 158),
                            wxColour(28, 28, 28), wxPoint(0, -1), wxSize(200, 54));
  l->SetSpacing(5);
  Show();
  l->SetSize(200, 54);
  EXPECT_EQ(wxRect(178, 20, 14, 14), l->GetIconRect());  // icon at (175, 17), 3 px inside
  int clicks = 0, lastId = 0;
  panel()->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) {
    ++clicks;
    lastId = e.GetId();
  });
  const struct {
    wxPoint press, release;
    int clicks;
  } cases[] = {
      {{180, 25}, {190, 30}, 1},
      {{10, 10}, {180, 25}, 0},   // pressed outside the icon
      {{180, 25}, {176, 25}, 0},  // released within 3 px of its edge
  };
  for (const auto& c : cases) {
    clicks = 0;
    kittest::Mouse(l, wxEVT_LEFT_DOWN, c.press);
    kittest::Mouse(l, wxEVT_LEFT_UP, c.release);
    EXPECT_EQ(0, clicks);  // queued
    kittest::Pump();
    EXPECT_EQ(c.clicks, clicks);
  }
  EXPECT_EQ(ShadowLabel::kIconClickedId, lastId);
}

TEST_F(ShadowLabelFixture, SubTextWaitsForTheLabelAndTheBufferKeepsItsSize) {
  ShadowLabel* l = Frame(wxPoint(0, -1), "Tone");
  const wxImage before = kittest::Paint(l);
  l->SetSubText("Changed sub text");
  EXPECT_TRUE(Same(kittest::Paint(l), before));
  l->SetLabel("Tone");
  EXPECT_FALSE(Same(kittest::Paint(l), before));
  l->SetSize(300, 80);
  EXPECT_EQ(wxSize(200, 54), l->GetBuffer().GetSize());
  EXPECT_EQ("Tone", l->GetLabel());
}

}  // namespace
