// Text bitmaps, the alpha bitmap builders and the kit's generated art, with the toolkit running.
#include <wx/dcmemory.h>
#include <wx/rawbmp.h>
#include <wx/settings.h>

#include "BitmapUtils.h"
#include "KitArt.h"
#include "KitArtData.h"
#include "KitPixels.h"
#include "KitTestSupport.h"
#include "TextBitmap.h"

namespace {

using kittest::At;
using kittest::Rgb;
using kitpx::Pixel;

Pixel Stored(wxBitmap& b, int x, int y) {
  wxAlphaPixelData d(b);
  wxAlphaPixelData::Iterator p(d);
  p.MoveTo(d, x, y);
  return {p.Red(), p.Green(), p.Blue(), p.Alpha()};
}

TextBitmap Label(const wxString& text, int spacing = 4, double points = 10.5) {
  return TextBitmap(text, wxColour(163, 163, 163), *wxNORMAL_FONT, false, spacing, points, 5, 6, false);
}

// ---- text bitmaps ----

TEST(TextBitmap, EmptyOrInklessTextIsOneTransparentPixel) {
  for (const wxString& t : {wxString(), wxString("   ")}) {
    wxBitmap b = Label(t).GetBitmap();
    ASSERT_EQ(wxSize(1, 1), b.GetSize()) << t;
    EXPECT_EQ(0, Stored(b, 0, 0).a);
  }
}

TEST(TextBitmap, HeightFollowsTheInk) {
  const wxBitmap low = Label("ace").GetBitmap(), tall = Label("Apg").GetBitmap();
  EXPECT_GT(tall.GetHeight(), low.GetHeight() + 2);  // capital above and descenders below x-height
  // Ten letters with spacing 4 at supersampling 5: 36 more canvas pixels, about 7 output pixels.
  const int plain = Label("abcdefghij", 0).GetBitmap().GetWidth();
  const int spaced = Label("abcdefghij", 4).GetBitmap().GetWidth();
  EXPECT_GE(spaced - plain, 6);
  EXPECT_LE(spaced - plain, 8);
  // A larger point size draws a larger label.
  EXPECT_GT(Label("Cancel", 4, 12.0).GetBitmap().GetHeight(), Label("Cancel", 4, 8.5).GetBitmap().GetHeight());
  EXPECT_EQ(74, TextBitmap::PixelHeightFor(10.5));
  EXPECT_EQ(60, TextBitmap::PixelHeightFor(8.5));
}

TEST(TextBitmap, EdgesCarryTheColourSoTheyDoNotComeOutDark) {
  TextBitmap t("Preview", wxColour(200, 200, 200), *wxNORMAL_FONT, false, 4, 10.5, 5, 6, false);
  wxBitmap b = t.GetBitmap();
  int partial = 0;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) {
      const Pixel p = Stored(b, x, y);
      if (p.a == 0) continue;
      if (p.a < 255) ++partial;
      ASSERT_EQ((Pixel{200, 200, 200, p.a}), p) << x << "," << y;
    }
  EXPECT_GT(partial, 10);  // anti-aliased
  // Drawn over white nothing is darker than the colour itself.
  const wxImage over = kittest::Over(b, *wxWHITE);
  for (int y = 0; y < over.GetHeight(); ++y)
    for (int x = 0; x < over.GetWidth(); ++x) ASSERT_GE(over.GetRed(x, y), 199) << x << "," << y;
}

TEST(TextBitmap, RecolouringTwiceEqualsRenderingInTheSecondColour) {
  TextBitmap a("OK", wxColour(10, 20, 30), *wxNORMAL_FONT, true, 4, 10.5, 5, 6, false);
  a.SetColour(wxColour(250, 0, 0));
  a.SetColour(wxColour(1, 2, 3));
  TextBitmap b("OK", wxColour(1, 2, 3), *wxNORMAL_FONT, true, 4, 10.5, 5, 6, false);
  wxBitmap ba = a.GetBitmap(), bb = b.GetBitmap();
  ASSERT_EQ(bb.GetSize(), ba.GetSize());
  for (int y = 0; y < ba.GetHeight(); ++y)
    for (int x = 0; x < ba.GetWidth(); ++x) ASSERT_EQ(Stored(bb, x, y), Stored(ba, x, y));
}

TEST(TextBitmap, SetTextRendersAgainAndIncludeDescentKeepsAtLeastTheInk) {
  TextBitmap t("I", wxColour(255, 255, 255), *wxNORMAL_FONT, false, 4, 10.5, 5, 6, false);
  const int narrow = t.GetBitmap().GetWidth();
  t.SetText("IIII");
  EXPECT_GT(t.GetBitmap().GetWidth(), 3 * narrow);
  TextBitmap d("Apg", wxColour(255, 255, 255), *wxNORMAL_FONT, true, 0, 8.5, 5, 5, true);
  EXPECT_GE(d.GetBitmap().GetHeight(), Label("Apg", 0, 8.5).GetBitmap().GetHeight() - 1);
}

TEST(TextBitmap, RotationTurnsTheTopRowIntoTheLeftColumnReadUpwards) {
  wxImage img(3, 2);
  img.InitAlpha();
  for (int x = 0; x < 3; ++x) {
    img.SetRGB(x, 0, 10 * (x + 1), 0, 0);
    img.SetRGB(x, 1, 0, 0, 0);
    img.SetAlpha(x, 0, 255);
    img.SetAlpha(x, 1, 128);
  }
  wxBitmap b(img, 32);
  TextBitmap::RotateCounterClockwise(b);
  ASSERT_EQ(wxSize(2, 3), b.GetSize());
  const wxImage r = b.ConvertToImage();
  EXPECT_EQ(30, r.GetRed(0, 0));  // the top row's last pixel is now at the top of the left column
  EXPECT_EQ(20, r.GetRed(0, 1));
  EXPECT_EQ(10, r.GetRed(0, 2));
  EXPECT_EQ(128, r.GetAlpha(1, 1));
}

// ---- alpha bitmap builders ----

// 4 x 1 two-tone picture: key blue, opaque grey, faint grey (r 10, b 240), light grey.
const char* const kTwoTone[] = {"4 1 4 1", "k c #0000FF", "g c #808080", "f c #0A0AF0", "l c #C8C8C8", "kgfl"};

TEST(AlphaBuilders, TwoToneDrawsBackItsOwnOverBlackAndOverWhitePictures) {
  wxBitmap b;
  CreateTwoToneAlphaBitmap(b, kTwoTone, 1.0);
  ASSERT_EQ(wxSize(4, 1), b.GetSize());
  const Pixel want[] = {{0, 0, 0, 0}, {128, 128, 128, 255}, {10, 10, 10, 25}, {200, 200, 200, 255}};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(want[x], kitpx::ToPremultiplied(Stored(b, x, 0))) << x;
  // Over black the picture's red comes back, over white its blue (one step of rounding allowed).
  const wxImage black = kittest::Over(b, *wxBLACK), white = kittest::Over(b, *wxWHITE);
  const int red[] = {0, 128, 10, 200}, blue[] = {255, 128, 240, 200};
  for (int x = 0; x < 4; ++x) {
    EXPECT_NEAR(red[x], black.GetRed(x, 0), 1) << x;
    EXPECT_NEAR(blue[x], white.GetBlue(x, 0), 1) << x;
  }
}

TEST(AlphaBuilders, OpacityScalesGreyAndAlpha) {
  wxBitmap b;
  CreateTwoToneAlphaBitmap(b, kTwoTone, 0.5);
  EXPECT_EQ((Pixel{64, 64, 64, 127}), kitpx::ToPremultiplied(Stored(b, 1, 0)));
}

const char* const kColour[] = {"2 1 2 1", "a c #C86432", "b c #FFFFFF", "ab"};
const char* const kMask[] = {"3 2 3 1", "h c #808080", "z c #000000", "w c #FFFFFF", "hwz", "zzz"};

TEST(AlphaBuilders, ImageAndMaskGivePremultipliedColour) {
  wxBitmap b;
  CreateAlphaBitmapFromMask(b, kColour, kMask);
  ASSERT_EQ(wxSize(2, 1), b.GetSize());  // the colour picture's size
  EXPECT_EQ((Pixel{100, 50, 25, 128}), kitpx::ToPremultiplied(Stored(b, 0, 0)));
  EXPECT_EQ((Pixel{255, 255, 255, 255}), Stored(b, 1, 0));
  // A mask smaller than the picture is not read: the result stays transparent.
  CreateAlphaBitmapFromMask(b, kMask, kColour);
  EXPECT_EQ((Pixel{0, 0, 0, 0}), Stored(b, 0, 0));
}

const char* const kCapL[] = {"2 1 2 1", "a c #404040", "b c #0000FF", "ab"};
const char* const kMid[] = {"1 1 1 1", "m c #646464", "m"};
const char* const kCapR[] = {"1 1 1 1", "c c #202020", "c"};

TEST(AlphaBuilders, StretchedBitmapRepeatsTheMiddleBetweenTheCaps) {
  wxBitmap b;
  CreateStretchedTwoToneBitmap(b, 6, kCapL, kMid, kCapR);
  ASSERT_EQ(wxSize(6, 1), b.GetSize());
  const int grey[] = {0x40, 0, 0x64, 0x64, 0x64, 0x20}, alpha[] = {255, 0, 255, 255, 255, 255};
  for (int x = 0; x < 6; ++x) EXPECT_EQ((Pixel{grey[x], grey[x], grey[x], alpha[x]}), Stored(b, x, 0)) << x;
  CreateStretchedTwoToneBitmap(b, 3, kCapL, kMid, kCapR);  // caps only, no middle
  EXPECT_EQ(3, b.GetWidth());
  EXPECT_EQ(0x20, Stored(b, 2, 0).r);
  CreateStretchedTwoToneBitmap(b, 1, kCapL, kMid, kCapR);  // narrower than the caps: raised to them
  EXPECT_EQ(3, b.GetWidth());
}

TEST(AlphaBuilders, AlphaMaskAndClear) {
  wxBitmap b(4, 2, 32);
  b.UseAlpha();
  {
    wxAlphaPixelData d(b);
    wxAlphaPixelData::Iterator row(d);
    for (int y = 0; y < 2; ++y, row.OffsetY(d, 1)) {
      wxAlphaPixelData::Iterator p = row;
      for (int x = 0; x < 4; ++x, ++p) {
        p.Red() = 200;
        p.Green() = 100;
        p.Blue() = 50;
        p.Alpha() = 255;
      }
    }
  }
  // The mask is addressed in the bitmap's coordinates with its own stride.
  const unsigned char mask[] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 128, 0, 9, 9, 9};
  ApplyAlphaMask(b, mask, 1, 1, 2, 1, 8);
  EXPECT_EQ((Pixel{100, 50, 25, 128}), kitpx::ToPremultiplied(Stored(b, 1, 1)));
  EXPECT_EQ(0, Stored(b, 2, 1).a);
  EXPECT_EQ((Pixel{200, 100, 50, 255}), Stored(b, 0, 1));  // outside the rectangle
  ApplyAlphaMask(b, nullptr, 0, 1, 4, 1, 0);                 // no mask: opaque, colours kept
  EXPECT_EQ((Pixel{100, 50, 25, 255}), Stored(b, 1, 1));
  EXPECT_EQ((Pixel{0, 0, 0, 255}), Stored(b, 2, 1));
  ApplyAlphaMask(b, nullptr, 3, 0, 10, 10, 0);  // clipped to the bitmap
  ClearBitmap(b);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ((Pixel{0, 0, 0, 0}), Stored(b, x, y));
}

// ---- the generated art ----

TEST(KitArtSizes, EveryPictureHasTheSizeOfItsRole) {
  struct Pic {
    const char* const* xpm;
    int w, h;
  };
  const Pic pics[] = {
      {kitart::checkBoxEnabled, 10, 10}, {kitart::checkBoxDisabled, 10, 10}, {kitart::checkMarkEnabled, 9, 9},
      {kitart::checkMarkDisabled, 9, 9}, {kitart::gripDark, 20, 20},         {kitart::gripLight, 14, 13},
      {kitart::twirlCollapsed, 11, 11},  {kitart::twirlExpandedHover, 11, 11}, {kitart::toolFaceIdle, 24, 18},
      {kitart::toolFacePushed, 24, 18},  {kitart::radioLeft0, 27, 18},       {kitart::radioMiddle3, 27, 18},
      {kitart::radioRight2, 27, 18},     {kitart::titleUnderlay, 15, 15},    {kitart::textErrorCanvas, 50, 20},
      {kitart::textErrorOutput, 50, 20},
  };
  for (const Pic& p : pics) {
    const wxImage img(p.xpm);
    ASSERT_TRUE(img.IsOk());
    EXPECT_EQ(wxSize(p.w, p.h), img.GetSize()) << p.xpm[0];
  }
  // The error picture of an unwritable output: a red frame 7, 8, 4 and 3 pixels wide.
  const wxImage err(kitart::textErrorOutput);
  EXPECT_EQ((Rgb{255, 0, 0}), At(err, 6, 10));
  EXPECT_EQ((Rgb{0x12, 0, 0xff}), At(err, 7, 4));
  EXPECT_EQ((Rgb{0x12, 0, 0xff}), At(err, 41, 16));
  EXPECT_EQ((Rgb{255, 0, 0}), At(err, 42, 16));
  EXPECT_EQ((Rgb{255, 0, 0}), At(err, 41, 17));
  // Two-tone indicators carry the pure blue key in their corners.
  EXPECT_EQ((Rgb{0, 0, 255}), At(wxImage(kitart::twirlCollapsed), 0, 0));
}

TEST(KitArtCache, BuiltOnFirstUseAndReleasedOnDemand) {
  KitArt::Release();
  EXPECT_EQ(0u, KitArt::CachedCount());
  const wxBitmap& a = KitArt::Bitmap(kitart::gripDark);
  EXPECT_TRUE(a.IsOk());
  EXPECT_EQ(&a, &KitArt::Bitmap(kitart::gripDark));  // shared, not built twice
  EXPECT_TRUE(KitArt::TwoTone(kitart::twirlCollapsed).HasAlpha());
  EXPECT_EQ(2u, KitArt::CachedCount());
  KitArt::Release();
  EXPECT_EQ(0u, KitArt::CachedCount());
}

}  // namespace
