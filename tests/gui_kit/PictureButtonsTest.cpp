// Colour, iconic, big iconic and title-bar buttons.
#include <wx/rawbmp.h>

#include "BigIconicButton.h"
#include "ColourButton.h"
#include "GalleryArtData.h"
#include "IconicButton.h"
#include "KitArt.h"
#include "KitArtData.h"
#include "KitTestSupport.h"
#include "ParamValueTypes.h"
#include "TitleBarButton.h"

namespace {

using kittest::At;
using kittest::Mouse;
using kittest::Rgb;

using PictureButtons = kittest::KitTest;

// ---- colour button ----

TEST_F(PictureButtons, ColourButtonSwatchTooltipAndValues) {
  ColourButton* b = new ColourButton(panel(), 3, wxColour(127, 127, 127), wxDefaultPosition, wxSize(20, 10));
  EXPECT_EQ("R127 G127 B127", b->GetToolTipText());
  EXPECT_EQ(wxSize(20, 10), b->GetSize());
  EXPECT_EQ(wxSize(10, 10), (new ColourButton(panel(), wxID_ANY, *wxRED))->GetBestSize());
  // Black frame, grey frame, colour inside; the state does not change the look.
  wxImage img = kittest::Paint(b);
  EXPECT_EQ((Rgb{0, 0, 0}), At(img, 0, 0));
  EXPECT_EQ((Rgb{0, 0, 0}), At(img, 19, 9));
  EXPECT_EQ((Rgb{159, 159, 159}), At(img, 1, 1));
  EXPECT_EQ((Rgb{159, 159, 159}), At(img, 18, 8));
  EXPECT_EQ((Rgb{127, 127, 127}), At(img, 2, 2));
  EXPECT_EQ((Rgb{127, 127, 127}), At(img, 17, 7));
  b->UpdateState(true);
  EXPECT_EQ(At(img, 2, 2), At(kittest::Paint(b), 2, 2));
  // An extended colour: the swatch only from the preview's low bytes.
  ExtColor grey{{0x1FF, 0x102, 0x3, 0}, {128, 0, 0, 0}, 2};
  b->SetValue("c", 20, &grey);
  EXPECT_EQ("Gray 50%", b->GetToolTipText());
  EXPECT_EQ(wxColour(255, 2, 3), b->GetColour());
  EXPECT_EQ((Rgb{255, 2, 3}), At(kittest::Paint(b), 5, 5));
  const wxColour red(200, 10, 20);
  b->SetValue("c", 7, &red);
  EXPECT_EQ("R200 G10 B20", b->GetToolTipText());
  EXPECT_EQ((Rgb{200, 10, 20}), At(kittest::Paint(b), 5, 5));
  // A boolean does not toggle it; colours cannot be read back.
  const unsigned char on = 1;
  b->SetValue("c", 2, &on);
  EXPECT_FALSE(b->IsToggled());
  EXPECT_FALSE(b->GetValue("c", 7, nullptr));
  ExtColor odd{{1, 2, 3, 0}, {1, 2, 3, 0}, 5};
  b->SetValue("c", 20, &odd);
  EXPECT_EQ("", b->GetToolTipText());
  // Built from an extended colour; a click still sends the base's event.
  ExtColor lab{{10, 20, 30, 0}, {70, 65500, 12, 0}, 3};
  ColourButton* l = new ColourButton(panel(), 4, lab);
  EXPECT_EQ("L70 A65500 B12\nR10 G20 B30", l->GetToolTipText());
  l->SetSize(10, 10);
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_BUTTON_CLICKED});
  kittest::Click(l, wxPoint(5, 5));
  ASSERT_EQ(1u, rec.events.size());
  EXPECT_EQ(4, rec.events[0].id);
}

// ---- iconic button ----

TEST_F(PictureButtons, IconicButtonPicturesFallBackByStateCode) {
  using namespace galleryart;
  struct Case {
    const char* name;
    const char* const* xpm[4];
    int pictureOfCode[5];  // which given picture states 0..4 show
  };
  const Case cases[] = {
      {"all four", {dropper0, dropper1, dropper2, dropper3}, {0, 1, 2, 3, 0}},
      {"normal and hover", {dropper0, dropper1, nullptr, nullptr}, {0, 1, 0, 1, 0}},
      {"no pressed picture", {dropper0, dropper1, dropper2, nullptr}, {0, 1, 2, 2, 0}},
      {"normal only", {dropper0, nullptr, nullptr, nullptr}, {0, 0, 0, 0, 0}},
  };
  const char* const* all[4] = {dropper0, dropper1, dropper2, dropper3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IconicButton* b = new IconicButton(panel(), wxID_ANY, c.xpm[0], c.xpm[1], c.xpm[2], c.xpm[3], "Pick");
    // The face's top edge and a pixel of the icon tell the four pictures apart.
    for (int code = 0; code < 10; ++code) {
      const wxImage want(all[c.pictureOfCode[code % 5]]);
      const wxImage got = b->GetPicture(code).ConvertToImage();
      ASSERT_EQ(want.GetSize(), got.GetSize());
      for (const wxPoint& p : {wxPoint(8, 1), wxPoint(10, 3)}) EXPECT_EQ(At(want, p.x, p.y), At(got, p.x, p.y)) << code;
    }
    b->Destroy();
  }
}

TEST_F(PictureButtons, IconicButtonFixedSizeCornersAndDisabledLook) {
  IconicButton* b = new IconicButton(panel(), wxID_ANY, galleryart::dropper0, galleryart::dropper1,
                                     galleryart::dropper2, nullptr, "Pick colour");
  EXPECT_EQ(wxSize(16, 16), b->GetSize());
  EXPECT_EQ(wxSize(16, 16), b->GetMinSize());
  EXPECT_EQ(wxSize(16, 16), b->GetMaxSize());
  EXPECT_EQ("Pick colour", b->GetToolTipText());
  b->UpdateState(true);
  const Rgb hoverCentre = At(kittest::Paint(b), 8, 1);
  b->Enable(false);
  const wxImage disabled = kittest::Paint(b, *wxWHITE);
  EXPECT_NE(hoverCentre, At(disabled, 8, 1));
  EXPECT_EQ(At(wxImage(galleryart::dropper0), 8, 1), At(disabled, 8, 1));  // P0, not greyed
  for (const wxPoint& c : {wxPoint(0, 0), wxPoint(15, 0), wxPoint(0, 15), wxPoint(15, 15)})
    EXPECT_EQ((Rgb{40, 40, 40}), At(disabled, c.x, c.y));
}

// ---- big iconic button ----

TEST_F(PictureButtons, BigIconicButtonSizesAndSkinsByState) {
  BigIconicButton* standard = new BigIconicButton(panel(), wxID_ANY, galleryart::addPoint, galleryart::addPointHover,
                                                  galleryart::addPointDisabled, "Add", 0);
  BigIconicButton* compact =
      new BigIconicButton(panel(), wxID_ANY, galleryart::removePoint, galleryart::removePointDisabled, "Remove", true);
  EXPECT_EQ(wxSize(22, 27), standard->GetSize());
  EXPECT_EQ(wxSize(22, 27), standard->GetMaxSize());
  EXPECT_EQ(wxSize(22, 19), compact->GetSize());
  EXPECT_EQ(wxSize(22, 19), compact->GetMinSize());
  const int left[10] = {4, 4, 7, 7, 4, 4, 4, 7, 7, 4}, right[10] = {3, 4, 4, 4, 4, 3, 4, 4, 4, 4};
  for (int code = 0; code < 10; ++code) {
    EXPECT_EQ(wxSize(left[code], 27), standard->GetLeftCap(code).GetSize()) << code;
    EXPECT_EQ(wxSize(right[code], 27), standard->GetRightCap(code).GetSize()) << code;
    EXPECT_EQ(wxSize(3, 19), compact->GetLeftCap(code).GetSize()) << code;
  }
  // Icons: hover for 1 and 3, disabled for 4; the compact one has no hover icon.
  EXPECT_TRUE(standard->GetIcon(1).IsSameAs(standard->GetIcon(3)));
  EXPECT_FALSE(standard->GetIcon(1).IsSameAs(standard->GetIcon(0)));
  EXPECT_TRUE(standard->GetIcon(2).IsSameAs(standard->GetIcon(0)));
  EXPECT_FALSE(standard->GetIcon(4).IsSameAs(standard->GetIcon(0)));
  EXPECT_TRUE(compact->GetIcon(3).IsSameAs(compact->GetIcon(0)));
  for (int code = 5; code < 10; ++code) EXPECT_TRUE(standard->GetIcon(code).IsSameAs(standard->GetIcon(code - 5)));
  // Painted: plus sign in the icon colour at the centre, corners in the panel colour, the face
  // under the icon's transparent parts.
  wxImage img = kittest::Paint(standard, *wxWHITE);
  EXPECT_EQ((Rgb{200, 200, 200}), At(img, 4, 10));  // the plus sign's outline, icon at (1, 3)
  EXPECT_EQ((Rgb{40, 40, 40}), At(img, 21, 26));
  const Rgb face = At(img, 3, 13);
  standard->UpdateState(true);
  img = kittest::Paint(standard, *wxWHITE);
  EXPECT_EQ((Rgb{255, 255, 255}), At(img, 4, 10));  // hover icon
  EXPECT_NE(face, At(img, 3, 13));                    // hover face
  // Image and mask icons: a disc with a half-covered rim.
  BigIconicButton* masked = new BigIconicButton(panel(), wxID_ANY, galleryart::swatchImage, galleryart::swatchMask,
                                                nullptr, nullptr, nullptr, nullptr, "Swatch");
  EXPECT_EQ(wxSize(22, 27), masked->GetSize());
  EXPECT_TRUE(masked->GetIcon(1).IsSameAs(masked->GetIcon(0)));  // half a pair gives no hover icon
}

// ---- title-bar button ----

TEST_F(PictureButtons, TitleBarButtonPicturesOverTheUnderlay) {
  TitleBarButton* b = new TitleBarButton(panel(), 5101, galleryart::titleClose, galleryart::titleCloseHover,
                                         galleryart::titleClosePressed, "Close");
  EXPECT_EQ(wxSize(15, 15), b->GetSize());
  EXPECT_EQ(wxSize(15, 15), b->GetMaxSize());
  EXPECT_EQ("Close", b->GetToolTipText());
  // normal 0 4 5 9, hover 1 6, pressed 2 3 7 8
  const int picture[10] = {0, 1, 2, 2, 0, 0, 1, 2, 2, 0};
  for (int code = 0; code < 10; ++code) EXPECT_TRUE(b->GetPicture(code).IsSameAs(b->GetPicture(picture[code])));
  EXPECT_FALSE(b->GetPicture(0).IsSameAs(b->GetPicture(1)));
  EXPECT_FALSE(b->GetPicture(1).IsSameAs(b->GetPicture(2)));
  // The cross's centre in each picture's grey; the band shows through around it.
  const wxImage underlay(kitart::titleUnderlay);
  auto centre = [&] { return kittest::Paint(b).GetRed(7, 6); };
  EXPECT_EQ((Rgb{underlay.GetRed(1, 1), underlay.GetGreen(1, 1), underlay.GetBlue(1, 1)}), At(kittest::Paint(b), 1, 1));
  EXPECT_EQ(96, centre());
  Mouse(b, wxEVT_LEFT_DOWN, wxPoint(7, 7));
  EXPECT_EQ(0, centre());  // pressed, pointer inside
  Mouse(b, wxEVT_MOTION, wxPoint(30, 7));
  EXPECT_EQ(96, centre());  // dragged outside: normal
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_BUTTON_CLICKED});
  Mouse(b, wxEVT_MOTION, wxPoint(7, 7));
  Mouse(b, wxEVT_LEFT_UP, wxPoint(7, 7));
  ASSERT_EQ(1u, rec.events.size());
  EXPECT_EQ(5101, rec.events[0].id);
  EXPECT_EQ(30, centre());  // hover
  b->Enable(false);
  EXPECT_EQ(96, centre());
}

}  // namespace
