// The about window: key prefix, version line and text width as pure functions; the built window's
// text, picture places, frame and ground; Close and Escape end it with Cancel.
#include <gtest/gtest.h>

#include <wx/stattext.h>

#include "DialogTestSupport.h"
#include "KitTestSupport.h"
#include "SplashScreen.h"

namespace {

using dialogtest::Grey;

// Adding the sign and the point is idempotent: whichever of the two is already there isn't
// doubled, and an empty prefix still gets both.
TEST(SplashScreenText, KeyPrefixGetsItsAtSignAndPoint) {
  EXPECT_EQ("@VUROziz.", NormaliseSplashKeyPrefix("VUROziz"));
  EXPECT_EQ("@VUROziz.", NormaliseSplashKeyPrefix("@VUROziz"));
  EXPECT_EQ("@VUROziz.", NormaliseSplashKeyPrefix("VUROziz."));
  EXPECT_EQ("@VUROziz.", NormaliseSplashKeyPrefix("@VUROziz."));
  EXPECT_EQ("@.", NormaliseSplashKeyPrefix(""));
}

// The bracketed module code needs a module that is neither empty nor equal to the product. With an
// empty product the dash stays, so the fourth row has two spaces before the bracket; with both
// empty the dash goes too.
TEST(SplashScreenText, VersionLineShowsTheModuleCodeOnlyWhenItDiffers) {
  struct Case {
    const char *version, *product, *module, *want;
  } cases[] = {
      {"3.110", "8263", "8263", "3.110 - 8263"},
      {"3.110", "8263", "", "3.110 - 8263"},
      {"3.110", "8263", "9000", "3.110 - 8263 (9000)"},
      {"3.110", "", "9000", "3.110 -  (9000)"},
      {"3.110", "", "", "3.110"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, SplashVersionLine(c.version, c.product, c.module)) << c.want;
}

TEST(SplashScreenText, TextIsWrappedToTheWiderOfLogosAndCentrePictureLess32) {
  // 49 + 276 = 325 for the logos is less than 447, so the width is 447 - 32 = 415.
  EXPECT_EQ(415, SplashTextWidth({49, 62}, {447, 153}, {276, 53}));  // the centre picture is wider
  // Here 325 beats 200, giving 325 - 32 = 293.
  EXPECT_EQ(293, SplashTextWidth({49, 62}, {200, 50}, {276, 53}));   // the two logos together are
  EXPECT_EQ(293, SplashTextWidth({49, 62}, {325, 50}, {276, 53}));   // equal: the centre picture's
}

// Each picture is solid in a colour channel of its own at 200, so a single pixel read back tells
// which picture was painted there.
class SplashScreenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    left = Solid(49, 62, wxColour(200, 0, 0));
    right = Solid(276, 53, wxColour(0, 200, 0));
    centre = Solid(447, 153, wxColour(0, 0, 200));
    // The constructor takes the centre picture between the two logos. Product and module are the
    // same code, so the version line has no bracket.
    about = new SplashScreen(nullptr, &left, &centre, &right, 9, "3.110", "8263", "8263", "VUROziz");
  }
  // Destroy() rather than delete: wxWidgets puts off freeing a top-level window until its pending
  // events are handled.
  void TearDown() override { about->Destroy(); }

  static wxBitmap Solid(int w, int h, const wxColour& c) {
    wxImage img(w, h);
    img.SetRGB(wxRect(0, 0, w, h), c.Red(), c.Green(), c.Blue());
    return wxBitmap(img, 24);
  }

  wxBitmap left, right, centre;
  SplashScreen* about = nullptr;
};

TEST_F(SplashScreenWindow, ShowsTheVersionLineInTheMainTextAtTheTextWidth) {
  EXPECT_EQ("@VUROziz.", about->GetKeyPrefix());
  EXPECT_NE(wxNOT_FOUND, about->GetMainText().Find("3.110 - 8263")) << about->GetMainText();
  // A placeholder left in the text would mean the version was never filled in.
  EXPECT_EQ(wxNOT_FOUND, about->GetMainText().Find("%s"));
  // This holds only while the rest of the main text has no opening bracket either.
  EXPECT_EQ(wxNOT_FOUND, about->GetMainText().Find("("));
  EXPECT_EQ(415, about->GetTextWidth());
  auto* text = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("staticText", about));
  ASSERT_TRUE(text);
  EXPECT_EQ(wxColour(95, 95, 95), text->GetForegroundColour());
  // Wrapping breaks between words, so the label may come out narrower than the limit.
  EXPECT_LE(text->GetSize().x, 415);
  EXPECT_EQ(18 + 1, text->GetPosition().x);  // border 18 inside the one-pixel frame column
  EXPECT_TRUE(wxWindow::FindWindowByName("separator", about));
  EXPECT_TRUE(about->FindWindow(SplashScreen::kCloseId));
}

TEST_F(SplashScreenWindow, PicturesSitWhereTheLayoutPutsThemInsideTheFrame) {
  const wxSize size = about->GetClientSize();
  EXPECT_EQ(447 + 2, size.x);  // the centre picture is the widest row
  EXPECT_EQ(wxPoint(19, 11), about->GetLeftPicturePosition());
  // With a client width of 449 this is x = 167, so the right logo covers columns 167 to 442.
  EXPECT_EQ(wxPoint(size.x + 9 - 15 - 276, 11), about->GetRightPicturePosition());

  const wxImage img = dialogtest::PaintInto(size, [&](wxDC& dc) { about->PaintTo(dc); });
  EXPECT_EQ(164, Grey(img, 0, 0));
  EXPECT_EQ(164, Grey(img, size.x - 1, size.y / 2));
  EXPECT_EQ(164, Grey(img, size.x / 2, size.y - 1));
  EXPECT_EQ(41, Grey(img, 5, 5));
  EXPECT_EQ(41, Grey(img, 10, 40));                         // left of the left logo
  EXPECT_EQ(wxColour(200, 0, 0), wxColour(img.GetRed(19, 11), img.GetGreen(19, 11), img.GetBlue(19, 11)));
  const wxPoint r = about->GetRightPicturePosition();
  // Red 0 rules out both the ground (41) and the left logo (200).
  EXPECT_EQ(0, img.GetRed(r.x, 11));
  EXPECT_EQ(200, img.GetGreen(r.x + 275, 11 + 52));
  EXPECT_EQ(41, Grey(img, r.x + 10, 11 + 55));              // below the lower logo, up to the taller one
  // The taller logo ends at row 72 and the centre picture starts at row 78; row 75 is the middle
  // of the band.
  EXPECT_EQ(41, Grey(img, 40, 62 + 11 + 2));                // the 5-pixel band under the logos
  EXPECT_EQ(200, img.GetBlue(1, 62 + 16));                  // centre picture, one pixel in
  // The last column is 1 + 446 and the last row 78 + 152 = 230, so the next check, at row 231, is
  // just below the picture.
  EXPECT_EQ(200, img.GetBlue(447, 62 + 16 + 152));
  EXPECT_EQ(41, Grey(img, 40, 62 + 16 + 153));              // the ground under everything
}

TEST_F(SplashScreenWindow, CloseButtonEndsWithCancel) {
  wxWindow* close = about->FindWindow(SplashScreen::kCloseId);
  ASSERT_TRUE(close);
  const int result = dialogtest::RunModal(about, [&] { kittest::Click(close, wxPoint(5, 5)); });
  // 5101 is the value of wxID_CANCEL.
  EXPECT_EQ(5101, result);
}

TEST_F(SplashScreenWindow, EscapeEndsWithCancel) {
  const int result = dialogtest::RunModal(about, [&] {
    // The key event is built by hand and given straight to the window's handler, so the result
    // doesn't hang on which window has the keyboard focus.
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(about);
    about->GetEventHandler()->ProcessEvent(key);
  });
  EXPECT_EQ(5101, result);
}

}  // namespace
