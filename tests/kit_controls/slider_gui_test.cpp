// The slider under the toolkit: mouse gestures and their notifications, commands, typed input
// through the value box, parameter binding, keyboard routing and painting.
#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdint>
#include <cstdlib>
#include <functional>

#include "EditText.h"
#include "ImageSlider.h"
#include "Slider.h"
#include "TextCtrl.h"
#include "WidgetTestSupport.h"

using namespace widget_test;

namespace {

class SliderTest : public Bench {
 protected:
  // A plain 0..100 slider whose shaft is 201 px long (client width 213 with T = 7).
  Slider* MakeSlider(int min = 0, int value = 50, int max = 100, int style = 0, int scale = 1) {
    auto* s = new Slider(panel, 77, min, value, max, wxPoint(10, 10), wxDefaultSize, "Amount",
                         "", style, false, 7, scale);
    s->SetSize(213, s->GetBestSize().y);
    Pump();
    return s;
  }
  wxPoint OnShaft(Slider* s, int offset) const {
    return wxPoint(s->GetShaftRect().x + offset, s->GetShaftRect().y);
  }
  std::vector<std::pair<int, long>> SliderEvents() const {
    std::vector<std::pair<int, long>> out;
    for (const Received& r : Of(wxEVT_COMMAND_SLIDER_UPDATED)) out.push_back({r.integer, r.extra});
    return out;
  }
  void Command(Slider* s, int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    e.SetEventObject(s);
    s->GetEventHandler()->ProcessEvent(e);
  }
};

using Events = std::vector<std::pair<int, long>>;

TEST_F(SliderTest, ShaftGeometryOfTheFixture) {
  Slider* s = MakeSlider();
  EXPECT_EQ(s->GetShaftRect().x, 6);
  EXPECT_EQ(s->GetShaftRect().width, 201);
  // Value 50: apex on shaft pixel 6 + 100.
  EXPECT_EQ(s->GetThumbRect().x + 6, 106);
}

TEST_F(SliderTest, LeftPressJumpsDragsAndReleases) {
  Slider* s = MakeSlider();
  Mouse(s, wxEVT_LEFT_DOWN, OnShaft(s, 51), true);
  EXPECT_EQ(s->GetValue(), 26);  // trunc(100 x 51 / 200 + 0.5)
  EXPECT_TRUE(s->HasCapture());
  EXPECT_TRUE(received.back().command) << "Command held during the press";
  // The jump put the apex on value 26's pixel (52); the drag moves it by the pointer's travel.
  Mouse(s, wxEVT_MOTION, OnShaft(s, 61));
  Mouse(s, wxEVT_MOTION, OnShaft(s, 61));
  Mouse(s, wxEVT_LEFT_UP, OnShaft(s, 61));
  EXPECT_FALSE(s->HasCapture());
  // Apex 62 -> trunc(31 + 0.5) = 31; every motion notifies, also without a change.
  EXPECT_EQ(SliderEvents(), (Events{{26, 0}, {31, 1}, {31, 1}, {31, 0}}));
}

TEST_F(SliderTest, RightButtonGestureCarriesItsBit) {
  Slider* s = MakeSlider();
  Mouse(s, wxEVT_RIGHT_DOWN, OnShaft(s, 200));
  Mouse(s, wxEVT_LEFT_UP, OnShaft(s, 0));  // the other button does not end the press
  Mouse(s, wxEVT_MOTION, OnShaft(s, -40));
  Mouse(s, wxEVT_RIGHT_UP, OnShaft(s, -40));
  EXPECT_EQ(SliderEvents(), (Events{{100, 2}, {0, 3}, {0, 2}}));
  EXPECT_FALSE(s->HasCapture());
}

TEST_F(SliderTest, DestroyedDuringAPressGivesTheMouseBack) {
  Slider* s = MakeSlider();
  Mouse(s, wxEVT_LEFT_DOWN, OnShaft(s, 20));
  ASSERT_TRUE(s->HasCapture());
  s->Destroy();
  Pump();
  EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

TEST_F(SliderTest, SetValueClampsAndNotifiesOnlyChanges) {
  Slider* s = MakeSlider();
  s->SetValue(200, true, true);
  s->SetValue(100, true, true);
  s->SetValue(-4, false, true);
  EXPECT_EQ(s->GetValue(), 0);
  EXPECT_EQ(SliderEvents(), (Events{{100, 0}}));
}

TEST_F(SliderTest, UndefinedValueShowsDashAndDefault) {
  Slider* s = MakeSlider();
  ASSERT_TRUE(s->SetDefaultText("20"));
  EXPECT_FALSE(s->SetDefaultText("200"));
  EXPECT_FALSE(s->SetDefaultText("2x"));
  s->SetValue(70, false, false);
  EXPECT_EQ(s->GetValueBox()->GetValue(), "-");
  EXPECT_EQ(s->GetThumbRect().x + 6, 6 + 40) << "thumb at the default 20";
  Mouse(s, wxEVT_LEFT_DOWN, s->GetThumbRect().GetPosition() + wxPoint(6, 3));
  Mouse(s, wxEVT_MOTION, s->GetThumbRect().GetPosition() + wxPoint(8, 3));
  Mouse(s, wxEVT_LEFT_UP, s->GetThumbRect().GetPosition() + wxPoint(8, 3));
  EXPECT_TRUE(s->IsValueDefined());
  EXPECT_EQ(s->GetValueBox()->GetValue(), "21");
}

TEST_F(SliderTest, DoubleClickOnTheThumbResetsToTheDefault) {
  Slider* s = MakeSlider();
  s->SetDefaultText("10");
  const wxPoint thumb = s->GetThumbRect().GetPosition() + wxPoint(6, 4);
  Mouse(s, wxEVT_LEFT_DOWN, thumb);
  Mouse(s, wxEVT_LEFT_UP, thumb);
  Mouse(s, wxEVT_LEFT_DCLICK, thumb);
  EXPECT_EQ(s->GetValue(), 10);
  // The release after a press on the thumb ends a (motionless) drag; the double click resets.
  EXPECT_EQ(SliderEvents(), (Events{{50, 0}, {10, 0}}));
  // After a jump onto the shaft the double click does nothing.
  received.clear();
  Mouse(s, wxEVT_LEFT_DOWN, OnShaft(s, 150));
  Mouse(s, wxEVT_LEFT_UP, OnShaft(s, 150));
  Mouse(s, wxEVT_LEFT_DCLICK, s->GetThumbRect().GetPosition() + wxPoint(6, 4));
  EXPECT_EQ(s->GetValue(), 75);
}

TEST_F(SliderTest, CommandsStepAndReset) {
  Slider* s = MakeSlider(-100, 0, 100);
  const struct {
    int id;
    int value;
  } steps[] = {{slider_math::kUp, 1},       {slider_math::kShiftLeft, -9},
               {slider_math::kPageUp, 11},  {slider_math::kEnd, 100},
               {slider_math::kRight, 100},  {slider_math::kHome, -100},
               {slider_math::kReset, -100}};  // reset mode 0 does nothing
  for (const auto& step : steps) {
    Command(s, step.id);
    EXPECT_EQ(s->GetValue(), step.value) << "command " << step.id;
  }
  s->SetResetMode(1);
  Command(s, slider_math::kReset);
  EXPECT_EQ(s->GetValue(), 0);
  // The unchanged Right at the maximum sent nothing.
  EXPECT_EQ(Count(wxEVT_COMMAND_SLIDER_UPDATED), 6u);
}

TEST_F(SliderTest, DisabledSliderKeepsValueButStillTabs) {
  Slider* s = MakeSlider();
  s->SetDefaultText("10");
  s->Enable(false);
  EXPECT_EQ(s->GetThumbRect().x + 6, 6 + 20) << "disabled: thumb shows the default";
  Command(s, slider_math::kUp);
  Command(s, slider_math::kEnd);
  Mouse(s, wxEVT_LEFT_DOWN, OnShaft(s, 10));
  EXPECT_EQ(s->GetValue(), 50);
  Command(s, slider_math::kTabNext);
  Command(s, slider_math::kTabPrevious);
  const auto navs = Of(wxEVT_NAVIGATION_KEY);
  ASSERT_EQ(navs.size(), 2u);
  EXPECT_TRUE(navs[0].forward);
  EXPECT_FALSE(navs[1].forward);
  EXPECT_EQ(navs[0].object, s);
  EXPECT_EQ(Count(wxEVT_COMMAND_SLIDER_UPDATED), 0u);
}

TEST_F(SliderTest, CheckBoxSliderIgnoresInputWhileOff) {
  Slider* s = MakeSlider(0, 50, 100, 2);
  EXPECT_FALSE(s->IsActive());
  Mouse(s, wxEVT_LEFT_DOWN, OnShaft(s, 10));
  Mouse(s, wxEVT_LEFT_UP, OnShaft(s, 10));
  Command(s, slider_math::kUp);
  EXPECT_EQ(s->GetValue(), 50);
  const wxPoint label = s->GetLabelRect().GetPosition() + wxPoint(2, 2);
  Mouse(s, wxEVT_LEFT_DOWN, label);
  Mouse(s, wxEVT_LEFT_UP, label);
  EXPECT_TRUE(s->IsChecked());
  const auto checks = Of(wxEVT_COMMAND_CHECKBOX_CLICKED);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].integer, 1);
  Command(s, slider_math::kUp);
  EXPECT_EQ(s->GetValue(), 51);
}

// ---------------------------------------------------------------------------------------------
// Typed input

TEST_F(SliderTest, TypedValuesAreClampedOrRefused) {
  Slider* s = MakeSlider();
  s->SetFocusFromKbd();
  ASSERT_TRUE(s->IsEditing());
  long from = 0, to = 0;
  s->GetValueBox()->GetSelection(&from, &to);
  EXPECT_EQ(to - from, 2) << "keyboard focus selects the whole value";

  Type(s, "7");
  EXPECT_EQ(s->GetValue(), 7);
  Type(s, "5");
  EXPECT_EQ(s->GetValue(), 75);
  Type(s, "0");
  EXPECT_EQ(s->GetValue(), 100);
  EXPECT_EQ(s->GetValueBox()->GetValue(), "100");
  const size_t afterTyping = Count(wxEVT_COMMAND_SLIDER_UPDATED);
  EXPECT_EQ(afterTyping, 3u);
  Type(s, "9");  // no room: the edit is still reported, the value stays
  EXPECT_EQ(s->GetValue(), 100);
  EXPECT_EQ(s->GetValueBox()->GetValue(), "100");

  // Deleting everything sets 0 at once, and what is typed next goes after that 0: emptied, then
  // 2 and 5, is 25 (not 20, then 100).
  s->SetValue(40, false, true);
  s->GetValueBox()->SetInsertionPoint(-1);
  KeyDownThenChar(s, WXK_BACK, 0);
  KeyDownThenChar(s, WXK_BACK, 0);
  EXPECT_EQ(s->GetValue(), 0);
  EXPECT_EQ(s->GetValueBox()->GetValue(), "0");
  Type(s, "2");
  EXPECT_EQ(s->GetValueBox()->GetValue(), "2");
  Type(s, "5");
  EXPECT_EQ(s->GetValue(), 25);
  EXPECT_EQ(s->GetValueBox()->GetValue(), "25");
  // The same when the selected value is erased, as after a click or a Tab.
  s->SetFocusFromKbd();
  KeyDownThenChar(s, WXK_BACK, 0);
  EXPECT_EQ(s->GetValueBox()->GetValue(), "0");
  Type(s, "8");
  EXPECT_EQ(s->GetValue(), 8);
  // A leading zero typed before a digit goes; the caret stays before that digit.
  s->GetValueBox()->SetInsertionPoint(0);
  Type(s, "0");
  EXPECT_EQ(s->GetValueBox()->GetValue(), "8");
  Type(s, "1");
  EXPECT_EQ(s->GetValue(), 18);
  // Letters are inserted but change nothing.
  const size_t beforeLetters = Count(wxEVT_COMMAND_SLIDER_UPDATED);
  Type(s, "x");
  EXPECT_EQ(s->GetValueBox()->GetValue(), "1x8");
  EXPECT_EQ(s->GetValue(), 18);
  EXPECT_EQ(Count(wxEVT_COMMAND_SLIDER_UPDATED), beforeLetters) << "refused text: no event";
  // A lone minus does not parse either: value kept, the box keeps its "-".
  s->GetValueBox()->SetValue("");
  Type(s, "-");
  EXPECT_EQ(s->GetValueBox()->GetValue(), "-");
  EXPECT_EQ(s->GetValue(), 18);
  // A pasted huge number is cut to the box's length and clamped.
  s->GetValueBox()->SetValue("");
  s->GetValueBox()->WriteText("99999999999999999999");
  EXPECT_EQ(s->GetValue(), 100);
  EXPECT_GE(s->GetValue(), s->GetMin());
}

TEST_F(SliderTest, TypedValueWithScaleIsInWholeUnits) {
  Slider* s = MakeSlider(0, 0, 1000, 0, 10);
  s->SetFocusFromKbd();
  Type(s, "7");
  EXPECT_EQ(s->GetValue(), 70);
  EXPECT_EQ(s->GetValueBox()->GetValue(), "7");
  ASSERT_EQ(SliderEvents().size(), 1u);
  EXPECT_EQ(SliderEvents()[0].first, 70);
  s->SetValue(55, false, true);
  EXPECT_EQ(s->GetValueBox()->GetValue(), "5.5");
}

TEST_F(SliderTest, ValueBoxEditsOnlyWhenPressedWithTheCapture) {
  Slider* s = MakeSlider();
  const wxPoint box = s->GetValueRect().GetPosition() + wxPoint(s->GetValueRect().width / 2,
                                                                s->GetValueRect().height / 2);
  // A right press on the value box: the editor takes no capture, so no editing.
  Mouse(s, wxEVT_RIGHT_DOWN, box);
  Mouse(s, wxEVT_RIGHT_UP, box);
  EXPECT_FALSE(s->IsEditing());
  Mouse(s, wxEVT_LEFT_DOWN, box);
  EXPECT_TRUE(s->IsEditing());
  Mouse(s, wxEVT_LEFT_UP, box);
  EXPECT_FALSE(s->HasCapture());
  EXPECT_EQ(Count(wxEVT_COMMAND_SLIDER_UPDATED), 0u);
  // Pressing the shaft ends editing and shows the formatted value again.
  Type(s, "1");
  Mouse(s, wxEVT_LEFT_DOWN, OnShaft(s, 200));
  Mouse(s, wxEVT_LEFT_UP, OnShaft(s, 200));
  EXPECT_FALSE(s->IsEditing());
  EXPECT_EQ(s->GetValueBox()->GetValue(), "100");
}

TEST_F(SliderTest, SignedDisplayAndOptionTextsRelayTheValueBox) {
  Slider* s = MakeSlider(-100, 5, 100);
  const int narrow = s->GetValueRect().width;
  s->SetSigned(true);
  EXPECT_EQ(s->GetValueBox()->GetValue(), "+5");
  EXPECT_EQ(Count(wxEVT_COMMAND_SLIDER_UPDATED), 0u) << "a defined value is not notified";
  EXPECT_GT(s->GetValueRect().width, narrow) << "+100 is wider than 100";
  EXPECT_EQ(s->GetValueBox()->GetRect(), wxRect(s->GetValueRect()).Deflate(1));
  s->SetValue(7, false, false);
  s->SetSigned(false);
  EXPECT_TRUE(s->IsValueDefined());
  EXPECT_EQ(SliderEvents(), (Events{{7, 0}}));

  Slider* options = MakeSlider(0, 5, 100, 6);
  options->SetOptionTexts("Soft", "Hard");
  EXPECT_GT(options->GetValueRect().y, 0) << "the value box moved to the options' row";
  EXPECT_EQ(options->GetValueBox()->GetRect(), wxRect(options->GetValueRect()).Deflate(1));
  int left = 0, right = 0;
  options->GetLayoutSpan(&left, &right);
  EXPECT_EQ(left, 6);
  EXPECT_EQ(right, 6);
}

// ---------------------------------------------------------------------------------------------
// Parameter binding

TEST_F(SliderTest, ParameterStoreValues) {
  Slider* s = MakeSlider(0, 50, 100, 6);
  const int64_t big = int64_t{5} << 32;  // would wrap to 0 if narrowed before clamping
  s->SetValue("x", 1, &big);
  EXPECT_EQ(s->GetValue(), 100);
  EXPECT_EQ(SliderEvents(), (Events{{100, 0}}));
  const int64_t low = -(int64_t{1} << 40);
  s->SetValue("x", 1, &low);
  EXPECT_EQ(s->GetValue(), 0);

  const unsigned char on = 1;
  s->SetValue("x", 2, &on);
  EXPECT_TRUE(s->IsChecked());
  const double option = 1.9;
  s->SetValue("x", 3, &option);
  EXPECT_EQ(s->GetSelectedOption(), 1);

  int64_t v = -1;
  EXPECT_TRUE(s->GetValue("x", 1, &v));
  EXPECT_EQ(v, 0);
  unsigned char b = 9;
  EXPECT_TRUE(s->GetValue("x", 2, &b));
  EXPECT_EQ(b, 1);
  double d = -1;
  EXPECT_TRUE(s->GetValue("x", 3, &d));
  EXPECT_EQ(d, 1.0);
  EXPECT_FALSE(s->GetValue("x", 8, &d));

  Slider* plain = MakeSlider();
  EXPECT_FALSE(plain->GetValue("x", 2, &b)) << "no check box";
  EXPECT_FALSE(plain->GetValue("x", 3, &d)) << "no options";
}

// ---------------------------------------------------------------------------------------------
// Keyboard routing on this toolkit: a person's keys through the window system.

// Real key presses need the keyboard focus of the display, so this suite runs on a display of its
// own (registered separately); where it has one, the shared run leaves it out.
class SliderKeyboard : public SliderTest {
 protected:
  // A key through the display arrives when the display and the toolkit get to it: a check waits
  // for the key's effect (the bound only ends a run that went wrong).
  static bool Arrived(const std::function<bool()>& done) {
    const wxLongLong end = wxGetLocalTimeMillis() + 30000;
    while (!done() && wxGetLocalTimeMillis() < end) {
      Pump();
      wxMilliSleep(5);
    }
    return done();
  }
};

TEST_F(SliderKeyboard, EditingValueBoxKeepsItsArrowsHomeAndEnd) {
  if (std::getenv("TAV_KEYBOARD_ELSEWHERE")) GTEST_SKIP() << "runs on its own display";
  Slider* s = MakeSlider();
  frame->Raise();
  s->SetFocus();
  Pump();
  ASSERT_EQ(wxWindow::FindFocus(), s) << "the display gave the slider no keyboard focus";
  wxUIActionSimulator sim;
  // Not editing: the arrows are the slider's commands.
  sim.Char(WXK_RIGHT);
  EXPECT_TRUE(Arrived([&] { return s->GetValue() == 51; })) << s->GetValue();
  sim.Char(WXK_HOME);
  EXPECT_TRUE(Arrived([&] { return s->GetValue() == 0; })) << s->GetValue();

  s->SetValue(42, false, true);
  s->SetFocusFromKbd();
  Pump();
  ASSERT_TRUE(s->IsEditing());
  for (int key : {int{WXK_LEFT}, int{WXK_HOME}, int{WXK_END}, int{WXK_RIGHT}, int{WXK_LEFT}}) {
    sim.Char(key);
    // The simulator waits until the display has taken the key; the toolkit's question to the display
    // then comes back behind the key's events, which the pump hands on.
    wxGetMousePosition();
    Pump();
    ASSERT_EQ(wxWindow::FindFocus(), s) << "focus lost while typing";
  }
  EXPECT_EQ(s->GetValue(), 42) << "the editor's keys did not step the value";
  EXPECT_EQ(s->GetValueBox()->GetCaret(), 1) << "Left, Home, End, Right, Left: caret at 1";
  sim.Char('9');  // "492", clamped and shown at once
  EXPECT_TRUE(Arrived([&] { return s->GetValue() == 100 && s->GetValueBox()->GetValue() == "100"; }))
      << s->GetValue() << " " << s->GetValueBox()->GetValue();
  // Up still steps the value while editing (the editor does not use it).
  s->SetValue(10, false, true);
  sim.Char(WXK_UP);
  EXPECT_TRUE(Arrived([&] { return s->GetValue() == 11; })) << s->GetValue();
  // Tab is the editor's: its navigation request says Tab (id 1).
  received.clear();
  sim.Char(WXK_TAB);
  Arrived([&] { return !Of(wxEVT_NAVIGATION_KEY).empty(); });
  const auto navs = Of(wxEVT_NAVIGATION_KEY);
  ASSERT_EQ(navs.size(), 1u);
  EXPECT_EQ(navs[0].id, 1);
  EXPECT_TRUE(navs[0].forward);
}

// A text field editing with Tab navigation takes Tab the same way: its navigation request, id 1,
// reaches the parent (Shift+Tab backward); without Tab navigation it asks nothing.
TEST_F(SliderKeyboard, AnEditingTextFieldSendsItsTabAsANavigationRequest) {
  if (std::getenv("TAV_KEYBOARD_ELSEWHERE")) GTEST_SKIP() << "runs on its own display";
  auto* withTab = new TextCtrl(panel, wxID_ANY, "12", 4, wxPoint(10, 10), wxSize(80, 20), EDITTEXT_TAB_NAVIGATION);
  auto* without = new TextCtrl(panel, wxID_ANY, "34", 4, wxPoint(10, 40), wxSize(80, 20), 0);
  frame->Raise();
  Pump();
  wxUIActionSimulator sim;
  for (const int modifiers : {wxMOD_NONE, wxMOD_SHIFT}) {
    withTab->SetFocusFromKbd();
    ASSERT_TRUE(Arrived([&] { return wxWindow::FindFocus() == withTab; }));
    received.clear();
    sim.Char(WXK_TAB, modifiers);
    ASSERT_TRUE(Arrived([&] { return !Of(wxEVT_NAVIGATION_KEY).empty(); })) << "no navigation request";
    const auto navs = Of(wxEVT_NAVIGATION_KEY);
    ASSERT_EQ(navs.size(), 1u);
    EXPECT_EQ(navs[0].id, 1);
    EXPECT_EQ(navs[0].forward, modifiers == wxMOD_NONE);
  }
  // The field without Tab navigation passes Tab by: the kit moves the keyboard on, and no request.
  without->SetFocusFromKbd();
  ASSERT_TRUE(Arrived([&] { return wxWindow::FindFocus() == without; }));
  received.clear();
  sim.Char(WXK_TAB);
  EXPECT_TRUE(Arrived([&] { return wxWindow::FindFocus() == withTab; }));
  EXPECT_TRUE(Of(wxEVT_NAVIGATION_KEY).empty());
}

// ---------------------------------------------------------------------------------------------
// Painting

TEST_F(SliderTest, ActiveAndDisabledColours) {
  Slider* s = MakeSlider();
  const wxRect shaft = s->GetShaftRect();
  const wxRect thumb = s->GetThumbRect();
  const int apex = thumb.x + 6;
  wxImage on = PaintToImage(s, [s](wxDC& dc) { s->PaintTo(dc); });
  EXPECT_EQ(Rgb(Pixel(on, shaft.x, shaft.y)), "10,10,10");
  EXPECT_EQ(Rgb(Pixel(on, shaft.x + shaft.width - 1, shaft.y + 1)), "71,71,71");
  EXPECT_EQ(Rgb(Pixel(on, shaft.x + shaft.width, shaft.y)), Rgb(kPanelColour));
  EXPECT_EQ(Rgb(Pixel(on, apex - 3, thumb.y + 5)), "154,154,154") << "thumb body";
  EXPECT_EQ(Rgb(Pixel(on, apex, thumb.y + 4)), "29,29,29") << "centre line";

  s->Enable(false);
  wxImage off = PaintToImage(s, [s](wxDC& dc) { s->PaintTo(dc); });
  EXPECT_EQ(Rgb(Pixel(off, shaft.x, shaft.y)), "29,29,29");
  EXPECT_EQ(Rgb(Pixel(off, shaft.x, shaft.y + 1)), "53,53,53");
  EXPECT_EQ(Rgb(Pixel(off, apex - 3, thumb.y + 5)), "75,75,75");
  // The value box of an inactive slider shows its background and no number.
  wxRect box = s->GetValueRect();
  box.Deflate(1);
  for (int y = box.y; y < box.GetBottom(); ++y)
    for (int x = box.x; x < box.GetRight(); ++x)
      ASSERT_EQ(Rgb(Pixel(off, x, y)), Rgb(kPanelColour)) << x << "," << y;
}

TEST_F(SliderTest, ProposedRangeHatchIsOredOverTheShaft) {
  Slider* s = MakeSlider();
  s->SetProposedRange(true, 20, 60);
  s->SetSize(214, -1);  // a real size change lays out with the thicker shaft
  s->SetSize(213, -1);
  const wxRect shaft = s->GetShaftRect();
  ASSERT_EQ(shaft.height, 4);
  wxImage img = PaintToImage(s, [s](wxDC& dc) { s->PaintTo(dc); });
  // x0 = 6 + 20 x 201 / 100 = 46, width 40 x 201 / 100 = 80.
  int magenta = 0, kept = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 46; x < 126; ++x) {
      const wxColour c = Pixel(img, x, shaft.y + y);
      const wxColour under = y == 0 ? wxColour(10, 10, 10)
                             : y == 1 ? wxColour(71, 71, 71) : kPanelColour;
      if (c.Red() == 255 && c.Blue() == 255 && c.Green() == under.Green())
        ++magenta;
      else if (c == under)
        ++kept;
      else
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << Rgb(c);
    }
  EXPECT_EQ(magenta, 2 * 4 * 80 / 5);  // two magenta pixels in every five
  EXPECT_EQ(kept, 3 * 4 * 80 / 5);
  EXPECT_EQ(Rgb(Pixel(img, 45, shaft.y + 2)), Rgb(kPanelColour));
  EXPECT_EQ(Rgb(Pixel(img, 126, shaft.y)), "10,10,10");
  // A reversed range draws no hatch and does not fail.
  s->SetProposedRange(true, 60, 20);
  PaintToImage(s, [s](wxDC& dc) { s->PaintTo(dc); });
}

TEST_F(SliderTest, EveryStyleLaysOutInsideAndPaints) {
  wxImage icon(16, 16);
  icon.SetRGB(wxRect(0, 0, 16, 16), 200, 120, 40);
  for (int style = 0; style <= 8; ++style) {
    auto* s = new Slider(panel, wxID_ANY, -50, 10, 50, wxPoint(0, 0), wxDefaultSize, "Label",
                         wxBitmap(icon), "%", true, 7, style);
    s->SetOptionTexts("One", "Two");
    s->SetSize(s->GetBestSize().x + 40, s->GetBestSize().y);
    const wxRect client(wxPoint(0, 0), s->GetClientSize());
    EXPECT_TRUE(client.Contains(s->GetShaftRect())) << "style " << style;
    EXPECT_TRUE(client.Contains(s->GetThumbRect())) << "style " << style;
    if (style != 5) {
      EXPECT_TRUE(client.Contains(s->GetValueRect())) << "style " << style;
    }
    PaintToImage(s, [s](wxDC& dc) { s->PaintTo(dc); });
    s->Destroy();
  }
}

TEST_F(SliderTest, PlusSignWidensTheValueBox) {
  auto* plain = new Slider(panel, wxID_ANY, 0, 0, 100, wxDefaultPosition, wxDefaultSize, "A",
                           "", 0, false, 7, 1);
  auto* plus = new Slider(panel, wxID_ANY, 0, 0, 100, wxDefaultPosition, wxDefaultSize, "A", "",
                          0, true, 7, 1);
  EXPECT_GT(plus->GetBestSize().x, plain->GetBestSize().x);
  EXPECT_GT(plus->GetValueRect().width, plain->GetValueRect().width);
}

TEST_F(SliderTest, ImageSliderShaftIsItsPicture) {
  wxImage gradient(256, 4);
  for (int x = 0; x < 256; ++x)
    for (int y = 0; y < 4; ++y) gradient.SetRGB(x, y, x, 0, 255 - x);
  auto* s = new ImageSlider(panel, wxID_ANY, wxBitmap(gradient), 0, 0, 255, wxDefaultPosition,
                            wxDefaultSize, "Hue", wxNullBitmap, "", false, 7);
  s->SetSize(162, s->GetBestSize().y);  // shaft 162 + 2 - 14 = 150
  ASSERT_EQ(s->GetShaftRect().width, 150);
  EXPECT_EQ(s->GetShaftRect().height, 4);
  wxImage img = PaintToImage(s, [s](wxDC& dc) { s->PaintTo(dc); });
  EXPECT_EQ(s->GetShaftImage().GetWidth(), 150);
  const wxRect shaft = s->GetShaftRect();
  EXPECT_EQ(Rgb(Pixel(img, shaft.x, shaft.y)), "0,0,255");
  const wxColour last = Pixel(img, shaft.x + 149, shaft.y + 3);
  EXPECT_GT(last.Red(), 250);
  EXPECT_LT(last.Blue(), 5);
  // Widened later, the strip is stretched from the 150-pixel copy.
  s->SetSize(312, -1);
  PaintToImage(s, [s](wxDC& dc) { s->PaintTo(dc); });
  EXPECT_EQ(s->GetShaftImage().GetWidth(), 300);
  // An invalid picture: no shaft height and nothing drawn.
  auto* none = new ImageSlider(panel, wxID_ANY, wxNullBitmap, 0, 0, 10, wxDefaultPosition,
                               wxDefaultSize, "None", wxNullBitmap, "", false, 7);
  EXPECT_EQ(none->GetShaftSize().y, 0);
  PaintToImage(none, [none](wxDC& dc) { none->PaintTo(dc); });
}

}  // namespace
