// Dialog buttons and textual buttons.
#include <wx/dcmemory.h>
#include <wx/rawbmp.h>

#include "DialogButton.h"
#include "KitTestSupport.h"
#include "Localizer/Localizer.h"
#include "TextualButton.h"

namespace {

using kittest::At;
using kittest::Mouse;
using kittest::Rgb;

using TextButtons = kittest::KitTest;

// The colour a label bitmap carries (every covered pixel carries it whole).
wxColour LabelColourOf(wxBitmap b) {
  // Pixel access needs a bitmap it may modify, which is why the parameter is taken by value. The
  // first pixel that is not fully transparent decides the colour.
  wxAlphaPixelData d(b);
  wxAlphaPixelData::Iterator row(d);
  for (int y = 0; y < b.GetHeight(); ++y, row.OffsetY(d, 1)) {
    // Each row is walked with a copy, so that the row iterator stays at the left edge and can step
    // straight down.
    wxAlphaPixelData::Iterator p = row;
    for (int x = 0; x < b.GetWidth(); ++x, ++p)
      if (p.Alpha() > 0) return wxColour(p.Red(), p.Green(), p.Blue());
  }
  // Reached only when the whole bitmap is transparent.
  return wxNullColour;
}

// ---- dialog button ----

TEST_F(TextButtons, DialogButtonSkinsPerLookAndState) {
  // The arrays are indexed by state code, 0 to 9. Cap widths change with the state, but the height
  // belongs to the look: look 0 in state 3 has caps 14 and 7 wide, both 28 high.
  struct Look {
    int look, height;
    int left[10], right[10];
  };
  const Look looks[] = {
      {0, 28, {5, 5, 14, 14, 5, 6, 6, 15, 15, 6}, {5, 5, 7, 7, 5, 6, 6, 8, 8, 6}},
      {1, 23, {4, 4, 7, 7, 4, 5, 6, 9, 9, 6}, {4, 4, 4, 4, 4, 6, 6, 6, 6, 5}},
      {2, 18, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 3, 3, 4, 4, 4, 3, 3, 4}},
  };
  for (const Look& l : looks) {
    DialogButton* b = new DialogButton(panel(), wxID_CANCEL, "Cancel", "", l.look);
    EXPECT_EQ(l.look, b->GetLook());
    // The caps are asked for by code, so all ten can be checked without bringing the button into
    // each state.
    for (int code = 0; code < 10; ++code) {
      EXPECT_EQ(wxSize(l.left[code], l.height), b->GetLeftCap(code).GetSize()) << l.look << "/" << code;
      EXPECT_EQ(wxSize(l.right[code], l.height), b->GetRightCap(code).GetSize()) << l.look << "/" << code;
    }
    // The label's width depends on the font, so it is measured from the bitmap and only the added
    // 34 pixels are fixed.
    EXPECT_EQ(wxSize(b->GetLabelBitmap().GetWidth() + 34, l.height), b->GetBestSize());
  }
}

TEST_F(TextButtons, DialogButtonLabelColourFollowsLookAndState) {
  struct Case {
    int look;
    Rgb resting, hover, disabled;
  };
  const Case cases[] = {
      {0, {163, 163, 163}, {163, 163, 163}, {100, 100, 100}},
      {1, {49, 49, 49}, {0, 0, 0}, {153, 147, 147}},  // disabling a light button recolours once more
      {2, {178, 172, 172}, {223, 223, 223}, {223, 223, 223}},
  };
  // Reads the colour from the rendered label rather than from a property, so a state change that
  // fails to render the label again is noticed.
  auto colour = [](DialogButton* b) {
    const wxColour c = LabelColourOf(b->GetLabelBitmap());
    return Rgb{c.Red(), c.Green(), c.Blue()};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look);
    DialogButton* b = new DialogButton(panel(), 7, "Help", "Opens help", c.look);
    EXPECT_EQ("Opens help", b->GetToolTipText());
    EXPECT_EQ(0, b->GetStateCode());
    EXPECT_EQ(c.resting, colour(b));
    b->UpdateState(true);
    EXPECT_EQ(c.hover, colour(b));
    // The button is still hovered when it is disabled, so the disabled colour has to win over the
    // hover colour.
    b->Enable(false);
    EXPECT_EQ(c.disabled, colour(b));
    b->Enable(true);
    // A colour of the owner's stays through hover, press and disable (the light look's Enable
    // still recolours).
    b->SetForegroundColour(wxColour(1, 99, 200));
    EXPECT_EQ((Rgb{1, 99, 200}), colour(b));
    b->UpdateState(true);
    Mouse(b, wxEVT_LEFT_DOWN, wxPoint(3, 3));
    EXPECT_EQ((Rgb{1, 99, 200}), colour(b));
    // The release at x -3 lies outside the button and ends the press before the button is
    // disabled.
    Mouse(b, wxEVT_LEFT_UP, wxPoint(-3, 3));
    b->Enable(false);
    const Rgb afterDisable = c.look == 1 ? Rgb{153, 147, 147} : Rgb{1, 99, 200};
    EXPECT_EQ(afterDisable, colour(b));
  }
}

TEST_F(TextButtons, OkButtonIsTheDefaultAndClicksOnReturn) {
  // Both buttons carry the same text, so a wider label on this one can only come from its bold
  // font. The id alone makes the difference: it starts in state 5 instead of 0.
  DialogButton* ok = new DialogButton(panel(), wxID_OK, "Apply", "", 0);
  DialogButton* other = new DialogButton(panel(), wxID_CANCEL, "Apply", "", 0);
  EXPECT_EQ(5, ok->GetStateCode());
  EXPECT_EQ(0, other->GetStateCode());
  EXPECT_GT(ok->GetLabelBitmap().GetWidth(), other->GetLabelBitmap().GetWidth());  // bold
  EXPECT_EQ(wxSize(6, 28), ok->GetLeftCap(ok->GetStateCode()).GetSize());         // highlighted skin
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_BUTTON_CLICKED});
  struct Press {
    DialogButton* button;
    int key;
    bool clicks;
  };
  const Press presses[] = {{ok, WXK_RETURN, true}, {ok, WXK_NUMPAD_ENTER, true}, {ok, WXK_SPACE, false},
                           {other, WXK_RETURN, false}};
  // The key event is sent straight to the button's handler, whose result tells whether the key was
  // used. Space, and Return on a button that is not the default, must be passed on unused so that
  // other handlers can have them.
  for (const Press& p : presses) {
    const size_t before = rec.events.size();
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = p.key;
    key.SetEventObject(p.button);
    const bool consumed = p.button->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(p.clicks, consumed) << p.key;
    EXPECT_EQ(before + (p.clicks ? 1 : 0), rec.events.size()) << p.key;
  }
  ASSERT_EQ(2u, rec.events.size());
  EXPECT_EQ(wxID_OK, rec.events[0].id);
}

TEST_F(TextButtons, DialogButtonLabelChangeKeepsTheCachedSize) {
  DialogButton* b = new DialogButton(panel(), 9, "No", "", 0);
  // Asking now fills the cache. The longer label set below gets a wider bitmap, but the best size
  // keeps answering with the value worked out for "No".
  const wxSize best = b->GetBestSize();
  const int narrow = b->GetLabelBitmap().GetWidth();
  b->SetLabel("Not this time");
  EXPECT_GT(b->GetLabelBitmap().GetWidth(), narrow);
  EXPECT_EQ(best, b->GetBestSize());
  // Painted: the label centred on the face, rows below the skin left alone.
  b->SetSize(120, 40);
  // The skin fills rows 0 to 27 of the 40, so row 27 is painted and row 35 still shows the magenta
  // fill.
  const wxImage img = kittest::Paint(b, wxColour(255, 0, 255));
  EXPECT_EQ((Rgb{255, 0, 255}), At(img, 60, 35));
  EXPECT_NE((Rgb{255, 0, 255}), At(img, 60, 27));
  const wxBitmap label = b->GetLabelBitmap();
  int lit = 0;
  // The label is centred in all 40 rows, not in the 28 of the skin. This scans the label's middle
  // row for strokes, whose red of 163 at rest is above the limit of 120.
  for (int x = (120 - label.GetWidth()) / 2; x < (120 + label.GetWidth()) / 2; ++x)
    if (img.GetRed(x, (40 - label.GetHeight()) / 2 + label.GetHeight() / 2) > 120) ++lit;
  EXPECT_GT(lit, 3);
}

// ---- textual button ----

TEST_F(TextButtons, TextualButtonHeightsCapsAndBestWidth) {
  // The right cap needs one number because its width is the same in all ten states; only the left
  // cap changes.
  struct Look {
    int look, height;
    int left[10], right;
  };
  const Look looks[] = {
      {0, 18, {4, 4, 5, 5, 4, 4, 4, 5, 5, 4}, 4}, {1, 27, {4, 4, 7, 7, 4, 4, 4, 7, 7, 4}, 4},
      {2, 18, {4, 4, 5, 5, 4, 4, 4, 5, 5, 4}, 4}, {3, 27, {3, 3, 4, 4, 3, 3, 3, 4, 4, 3}, 5},
      {4, 21, {3, 3, 4, 4, 3, 4, 4, 5, 5, 3}, 5},
  };
  for (const Look& l : looks) {
    TextualButton* b = new TextualButton(panel(), wxID_ANY, "Reset", "Back to defaults", l.look);
    // Minimum and maximum height both equal the skin's, so a sizer can't stretch the button
    // vertically.
    EXPECT_EQ(l.height, b->GetMinSize().y) << l.look;
    EXPECT_EQ(l.height, b->GetMaxSize().y) << l.look;
    EXPECT_EQ(wxSize(b->GetTextExtent("Reset").GetWidth() + 22, l.height), b->GetBestSize()) << l.look;
    for (int code = 0; code < 10; ++code) {
      EXPECT_EQ(wxSize(l.left[code], l.height), b->GetLeftCap(code).GetSize()) << l.look << "/" << code;
      EXPECT_EQ(wxSize(l.right, l.height), b->GetRightCap(code).GetSize()) << l.look << "/" << code;
    }
  }
}

TEST_F(TextButtons, TextualButtonLabelColours) {
  struct Case {
    int look;
    wxColour resting, hover, disabled;
  };
  const Case cases[] = {
      {0, {152, 152, 152}, {223, 223, 223}, {84, 84, 84}}, {1, {152, 152, 152}, {223, 223, 223}, {84, 84, 84}},
      {2, {67, 67, 67}, {0, 0, 0}, {160, 160, 160}},      {3, {0, 0, 0}, {0, 0, 0}, {165, 165, 165}},
      {4, {0, 0, 0}, {0, 0, 0}, {165, 165, 165}},
  };
  for (const Case& c : cases) {
    TextualButton* b = new TextualButton(panel(), wxID_ANY, "Apply", "", c.look);
    EXPECT_EQ(c.resting, b->LabelColour()) << c.look;
    b->UpdateState(true);
    EXPECT_EQ(c.hover, b->LabelColour()) << c.look;
    b->Enable(false);
    EXPECT_EQ(c.disabled, b->LabelColour()) << c.look;
    b->Enable(true);
    // An owner's colour outlasts disabling in all five looks, unlike the dialog button, whose
    // light look recolours.
    b->SetForegroundColour(wxColour(9, 8, 7));
    b->Enable(false);
    EXPECT_EQ(wxColour(9, 8, 7), b->LabelColour()) << c.look;
  }
}

TEST_F(TextButtons, TextualButtonCentresSkinAndLabel) {
  TextualButton* b = new TextualButton(panel(), wxID_ANY, "Apply", "", 0);
  // The maximum height is normally the skin's 18, so the limit is lifted before asking for 30.
  b->SetMaxSize(wxSize(-1, -1));
  b->SetSize(90, 30);  // taller than the 18-px skin: centred on the panel colour
  const wxImage img = kittest::Paint(b, *wxWHITE);
  EXPECT_EQ((Rgb{40, 40, 40}), At(img, 45, 2));
  EXPECT_EQ((Rgb{40, 40, 40}), At(img, 45, 27));
  EXPECT_NE((Rgb{40, 40, 40}), At(img, 45, 6));   // the skin's top outline, (30 - 18) / 2
  EXPECT_NE((Rgb{40, 40, 40}), At(img, 45, 23));  // and its bottom one
  // LabelPosition takes a device context, and a memory one needs a bitmap selected; nothing is
  // drawn, so one pixel is enough.
  wxBitmap probe(1, 1);
  wxMemoryDC dc(probe);
  const wxPoint en = b->LabelPosition(dc);
  // With Japanese active the label sits 3 pixels lower at the same x. The localizer is global, so
  // it is destroyed before the painting below and before other tests run.
  Localizer::Create("ja", "JP", true);
  const wxPoint ja = b->LabelPosition(dc);
  Localizer::Destroy();
  EXPECT_EQ(en.x, ja.x);
  EXPECT_EQ(en.y + 3, ja.y);
  // Hovering a dark button lights its label.
  auto brightest = [&] {
    const wxImage i = kittest::Paint(b);
    int m = 0;
    // Rows 6 to 23 are the skin and columns 10 to 79 keep clear of the caps. The label's grey goes
    // from 152 to 223 on hover, so a rise of more than 30 leaves room for smoothed strokes that
    // never reach the full colour.
    for (int y = 6; y < 24; ++y)
      for (int x = 10; x < 80; ++x) m = std::max(m, int(i.GetRed(x, y)));
    return m;
  };
  const int resting = brightest();
  b->UpdateState(true);
  EXPECT_GT(brightest(), resting + 30);
}

}  // namespace
