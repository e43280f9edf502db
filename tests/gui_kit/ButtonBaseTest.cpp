// The button base: its mouse machine, state codes, click events, parameter binding and painting.
#include <wx/button.h>
#include <wx/dcmemory.h>

#include "BaseButton.h"
#include "KitTestSupport.h"

namespace {

using kittest::At;
using kittest::Mouse;
using kittest::Rgb;

// Fixture with one 40 x 20 button under id 77 and command string "go.now", the values the click
// tests look for in the recorded events. The base SetUp has to run first because the button is
// built on panel().
class ButtonBase : public kittest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    button = new BaseButton(panel(), 77, "Go", wxPoint(10, 10), wxSize(40, 20), 0, "button");
    button->SetCommandString("go.now");
    Show();
  }
  // Belongs to its parent window, as wxWidgets children do, so no test deletes it.
  BaseButton* button = nullptr;
};

// One step of a mouse script and the state code expected after it.
struct Step {
  wxEventType type;
  wxPoint at;
  int code;
};
// Relative to the button, which is 40 wide and 20 high: x = 5 is inside, x = 60 is past the right
// edge at the same height.
const wxPoint kIn(5, 5), kOut(60, 5);

// The two flags are applied before the first step; clicks is the number of events the whole script
// must produce.
struct Script {
  const char* name;
  bool toggled, clickWhenToggled;
  std::vector<Step> steps;
  int clicks;
};

// Without highlight the codes read 0 idle, 1 hover, 2 toggled, 3 hover while pressed or toggled.
// In "out and back in" the press gives 3, leaving shows 0 though the press lives on, coming back
// gives 3 again, and the release clicks and leaves plain hover, 1.
TEST_F(ButtonBase, MouseMachine) {
  const Script scripts[] = {
      {"click inside", false, false, {{wxEVT_MOTION, kIn, 1}, {wxEVT_LEFT_DOWN, kIn, 3}, {wxEVT_LEFT_UP, kIn, 1}}, 1},
      {"release outside", false, false, {{wxEVT_LEFT_DOWN, kIn, 3}, {wxEVT_MOTION, kOut, 0}, {wxEVT_LEFT_UP, kOut, 0}}, 0},
      {"out and back in",
       false,
       false,
       {{wxEVT_LEFT_DOWN, kIn, 3}, {wxEVT_MOTION, kOut, 0}, {wxEVT_MOTION, kIn, 3}, {wxEVT_LEFT_UP, kIn, 1}},
       1},
      {"toggled, no click when toggled", true, false, {{wxEVT_LEFT_DOWN, kIn, 3}, {wxEVT_LEFT_UP, kIn, 3}}, 0},
      {"toggled, click when toggled", true, true, {{wxEVT_LEFT_DOWN, kIn, 3}, {wxEVT_LEFT_UP, kIn, 3}}, 1},
      {"toggled, release outside", true, true, {{wxEVT_LEFT_DOWN, kIn, 3}, {wxEVT_LEFT_UP, kOut, 2}}, 0},
      {"leave clears hover", false, false, {{wxEVT_MOTION, kIn, 1}, {wxEVT_LEAVE_WINDOW, kIn, 0}}, 0},
      {"double click is motion", false, false, {{wxEVT_LEFT_DCLICK, kIn, 1}, {wxEVT_LEFT_UP, kIn, 1}}, 0},
      {"right without right click", false, false, {{wxEVT_RIGHT_DOWN, kIn, 1}, {wxEVT_RIGHT_UP, kIn, 1}}, 0},
  };
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.name);
    button->SetToggled(s.toggled);
    button->SetClickWhenToggled(s.clickWhenToggled);
    // The rows share one button, and the first one ends hovering at code 1. The argument is the
    // hover flag, so this stops a row from starting with the pointer state of the one before.
    button->UpdateState(false);
    // Created anew for each row so that the count starts at zero. It listens for right clicks too,
    // which lets the last row show that a right press sends nothing unless enabled.
    kittest::Recorder rec(panel(), {wxEVT_COMMAND_BUTTON_CLICKED, wxEVT_COMMAND_BUTTON_RIGHT_CLICKED});
    for (const Step& st : s.steps) {
      Mouse(button, st.type, st.at);
      EXPECT_EQ(st.code, button->GetStateCode()) << "after event " << st.type;
    }
    // However a script ends, inside, outside or by leaving, the mouse must be free again.
    EXPECT_FALSE(button->HasCapture());
    ASSERT_EQ(size_t(s.clicks), rec.events.size());
    for (const auto& e : rec.events) {
      EXPECT_EQ(wxEVT_COMMAND_BUTTON_CLICKED, e.type);
      EXPECT_EQ(77, e.id);
      EXPECT_EQ("go.now", e.text);
      EXPECT_EQ(nullptr, e.object);
    }
  }
}

// Disabling in the middle of a press has to drop both capture and press, otherwise the button
// would keep the mouse with no release able to free it.
TEST_F(ButtonBase, PressHoldsTheCaptureUntilReleaseOrDisable) {
  Mouse(button, wxEVT_LEFT_DOWN, kIn);
  EXPECT_TRUE(button->HasCapture());
  Mouse(button, wxEVT_LEFT_UP, kIn);
  EXPECT_FALSE(button->HasCapture());
  Mouse(button, wxEVT_LEFT_DOWN, kIn);
  button->Enable(false);  // the release can no longer reach it
  EXPECT_FALSE(button->HasCapture());
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(4, button->GetStateCode());
  button->Enable(true);
  EXPECT_EQ(0, button->GetStateCode());  // hover is not remembered across the disabled state
}

// The release settles the state first and sends the click last. Any state written after the event
// would undo what the receiver set, such as the toggle here.
TEST_F(ButtonBase, StateIsFinalBeforeTheClickAndWhatTheReceiverDoesStays) {
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_BUTTON_CLICKED});
  // Not a state code, so the check below also fails if the handler never ran.
  int codeAtClick = -1;
  rec.also = [&](wxEvent&) {
    codeAtClick = button->GetStateCode();
    button->SetToggled(true);  // an owner's tool switch
    button->SetHighlighted(true);
  };
  Mouse(button, wxEVT_LEFT_DOWN, kIn);
  Mouse(button, wxEVT_LEFT_UP, kIn);
  // Plain hover: the press is already over when the receiver looks, otherwise this would be 3.
  EXPECT_EQ(1, codeAtClick);
  EXPECT_EQ(8, button->GetStateCode());  // hover, toggled, highlighted: not overwritten afterwards
  // A receiver that disables the button.
  button->SetToggled(false);
  button->SetHighlighted(false);
  button->SetClickWhenToggled(true);
  // Replaces the earlier handler, so this click no longer toggles or highlights.
  rec.also = [&](wxEvent&) { button->Enable(false); };
  Mouse(button, wxEVT_LEFT_DOWN, kIn);
  Mouse(button, wxEVT_LEFT_UP, kIn);
  // Disabled without toggle or highlight. The pointer is still inside, but the end of the release
  // must not bring hover back.
  EXPECT_EQ(4, button->GetStateCode());
}

TEST_F(ButtonBase, RightClickWhenEnabled) {
  button->EnableRightClick(true);
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_BUTTON_CLICKED, wxEVT_COMMAND_BUTTON_RIGHT_CLICKED});
  Mouse(button, wxEVT_RIGHT_DOWN, kIn);
  EXPECT_EQ(3, button->GetStateCode());
  Mouse(button, wxEVT_LEFT_UP, kIn);  // a left release does not end a right press
  EXPECT_TRUE(button->IsPressed());
  Mouse(button, wxEVT_RIGHT_UP, kIn);
  // Exactly one event: the stray left release in the middle sent none.
  ASSERT_EQ(1u, rec.events.size());
  EXPECT_EQ(wxEVT_COMMAND_BUTTON_RIGHT_CLICKED, rec.events[0].type);
  EXPECT_EQ(77, rec.events[0].id);
  EXPECT_EQ("go.now", rec.events[0].text);
}

// Highlight adds 5 to the plain code: idle 0 becomes 5, toggled 2 becomes 7, toggled with hover 3
// becomes 8, disabled 4 becomes 9.
TEST_F(ButtonBase, HighlightDisableAndLostCapture) {
  button->SetHighlighted(true);
  EXPECT_EQ(5, button->GetStateCode());
  EXPECT_TRUE(button->IsHighlighted());
  button->SetToggled(true);
  EXPECT_EQ(7, button->GetStateCode());
  EXPECT_FALSE(button->IsPlainState());
  button->UpdateState(true);
  EXPECT_EQ(8, button->GetStateCode());
  button->Enable(false);
  EXPECT_EQ(9, button->GetStateCode());
  Mouse(button, wxEVT_MOTION, kIn);  // ignored while disabled
  EXPECT_EQ(9, button->GetStateCode());
  button->Enable(true);
  // 7 and not 8: toggle and highlight survive the disabled state, hover does not.
  EXPECT_EQ(7, button->GetStateCode());
  button->SetHighlighted(false);
  button->SetToggled(false);
  // A lost capture ends the press without a click.
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_BUTTON_CLICKED});
  Mouse(button, wxEVT_LEFT_DOWN, kIn);
  // Handed straight to the button to stand for the system taking the mouse away. The release that
  // follows finds no press to finish.
  wxMouseCaptureLostEvent lost(button->GetId());
  button->GetEventHandler()->ProcessEvent(lost);
  Mouse(button, wxEVT_LEFT_UP, kIn);
  EXPECT_TRUE(rec.events.empty());
  EXPECT_FALSE(button->IsPressed());
}

TEST_F(ButtonBase, ButtonInADisabledParentStartsDisabled) {
  // Must come before the construction, since the test is about the state a button takes from its
  // parent at birth.
  panel()->Disable();
  BaseButton* b = new BaseButton(panel(), wxID_ANY, "x", wxDefaultPosition, wxDefaultSize, 0, "button");
  EXPECT_EQ(4, b->GetStateCode());
  panel()->Enable();
}

// Type 2 passes a one-byte bool and type 1 a 64-bit integer, each through a pointer; the button
// accepts only the bool.
TEST_F(ButtonBase, BoolParameterDrivesTheToggle) {
  unsigned char on = 1, off = 0, out = 7;
  button->SetValue("a.b", 2, &on);
  EXPECT_TRUE(button->IsToggled());
  EXPECT_EQ(2, button->GetStateCode());
  EXPECT_TRUE(button->GetValue("a.b", 2, &out));
  EXPECT_EQ(1, out);
  int64_t big = 1;
  button->SetValue("a.b", 1, &big);  // not a bool: ignored
  button->SetValue("a.b", 2, &off);
  EXPECT_FALSE(button->IsToggled());
  // A marker value: a refused read must return false and leave the caller's variable as it was.
  int64_t untouched = 0x5555;
  EXPECT_FALSE(button->GetValue("a.b", 1, &untouched));
  EXPECT_EQ(0x5555, untouched);
  button->EnableControl(false);
  EXPECT_FALSE(button->IsEnabled());
}

TEST_F(ButtonBase, BestSizeAndLabel) {
  BaseButton* empty = new BaseButton(panel(), wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "button");
  EXPECT_EQ(wxSize(10, 10), empty->GetBestSize());
  // Measured with the button's font, since text widths differ between platforms. It is the least
  // width of a labelled button, so the narrower "OK" gets it as well.
  const int cancel = button->GetTextExtent("_CANCEL_").GetWidth();
  BaseButton* ok = new BaseButton(panel(), wxID_ANY, "OK", wxDefaultPosition, wxDefaultSize, 0, "button");
  EXPECT_EQ(cancel, ok->GetBestSize().x);
  // wxBU_EXACTFIT drops that least width and leaves the bare text width.
  BaseButton* exact = new BaseButton(panel(), wxID_ANY, "OK", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT, "button");
  EXPECT_EQ(ok->GetTextExtent("OK").GetWidth(), exact->GetBestSize().x);
  wxBitmap pic(12, 7, 24);
  BaseButton* picture = new BaseButton(panel(), wxID_ANY, pic, wxDefaultPosition, wxDefaultSize);
  EXPECT_EQ(wxSize(12, 7), picture->GetBestSize());
  picture->SetLabel("now text");  // made without a label: keeps drawing its bitmap
  EXPECT_EQ(wxSize(12, 7), picture->GetBestSize());
  ok->SetLabel("Cancel please");
  EXPECT_GT(ok->GetBestSize().x, cancel);
}

TEST_F(ButtonBase, BitmapCentredWithMarginsInTheSetBackground) {
  wxBitmap pic(10, 6, 24);
  {
    // The inner block ends the memory DC, which releases the bitmap; wxWidgets does not allow a
    // bitmap to be used elsewhere while it is selected into a DC.
    wxMemoryDC dc(pic);
    dc.SetBackground(wxBrush(wxColour(250, 10, 10)));
    dc.Clear();
  }
  BaseButton* b = new BaseButton(panel(), wxID_ANY, pic, wxDefaultPosition, wxSize(20, 10));
  b->SetBackgroundColour(wxColour(0, 90, 0));
  const wxImage img = kittest::Paint(b, wxColour(1, 2, 3));
  // Margins are (20 - 10) / 2 = 5 and (10 - 6) / 2 = 2, so the bitmap covers x 5 to 14 and y 2 to
  // 7. The checks take two opposite corners and then a pixel just past each edge.
  EXPECT_EQ((Rgb{250, 10, 10}), At(img, 5, 2));   // bitmap at (5, 2)
  EXPECT_EQ((Rgb{250, 10, 10}), At(img, 14, 7));
  EXPECT_EQ((Rgb{0, 90, 0}), At(img, 4, 5));     // left band
  EXPECT_EQ((Rgb{0, 90, 0}), At(img, 15, 5));    // right band
  EXPECT_EQ((Rgb{0, 90, 0}), At(img, 10, 1));    // top band
  EXPECT_EQ((Rgb{0, 90, 0}), At(img, 10, 8));    // bottom band
  // Without a background of its own nothing but the bitmap is drawn.
  BaseButton* plain = new BaseButton(panel(), wxID_ANY, pic, wxDefaultPosition, wxSize(20, 10));
  // (1, 1) lies outside the bitmap, so the colour given to Paint must still be there.
  EXPECT_EQ((Rgb{1, 2, 3}), At(kittest::Paint(plain, wxColour(1, 2, 3)), 1, 1));
  // The background rule walks up to the nearest window that has one.
  EXPECT_EQ(kittest::kPanelColour, BaseButton::GetParentBackgroundColour(plain));
}

}  // namespace
