// The message dialog driven like a person would (the toolkit's input simulator, XTest under Xvfb):
// which buttons each style shows, which click or key ends it with which code, and AskText.
#include <algorithm>
#include <functional>
#include <vector>

#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "CheckBox.h"
#include "DialogBase.h"
#include "DialogButtonPanel.h"
#include "KitTestSupport.h"
#include "KitToolTips.h"
#include "Localizer/Localizer.h"
#include "MessageDialog.h"
#include "TextCtrl.h"

namespace {

constexpr int kTimedOut = -77;
const char kField[] = "control";  // the text field

const char kButtons[] = R"(<localization>
  <key name="DialogButtons">
    <key name="OK"><key name="Label"><language regioncode="en:us">OK</language></key></key>
    <key name="Cancel"><key name="Label"><language regioncode="en:us">Cancel</language></key></key>
    <key name="Yes"><key name="Label"><language regioncode="en:us">Yes</language></key></key>
    <key name="No"><key name="Label"><language regioncode="en:us">No</language></key></key>
    <key name="NotAgain"><key name="Label"><language regioncode="en:us">Do not show again</language></key></key>
  </key>
</localization>)";

using Action = std::function<void(wxDialog*, wxUIActionSimulator&)>;

// Moves the pointer into the window (keys go where the pointer is on a display without a window
// manager) and clicks the centre of the named child.
Action ClickOn(const char* name) {
  return [name](wxDialog* d, wxUIActionSimulator& sim) {
    wxWindow* w = wxWindow::FindWindowByName(name, d);
    if (!w) return;
    // From a neutral place first: the pointer may still rest where the last dialog's button was.
    // Each move waits until the display reports the pointer there (a round trip, after which the
    // display has also mapped the window): a click that never reached the button fails the case.
    if (!kittest::MovePointer(d->ClientToScreen(wxPoint(4, 4))) ||
        !kittest::MovePointer(w->ClientToScreen(wxPoint(w->GetSize().x / 2, w->GetSize().y / 2))))
      return;
    sim.MouseClick();
  };
}
Action Press(int key) {
  return [key](wxDialog* d, wxUIActionSimulator& sim) {
    if (!kittest::MovePointer(d->ClientToScreen(wxPoint(30, 10)))) return;
    sim.Char(key);
  };
}
Action Tick() {
  return [](wxDialog* d, wxUIActionSimulator&) {
    if (auto* box = dynamic_cast<CheckBox*>(wxWindow::FindWindowByName("checkBox", d))) box->SetValue(true);
  };
}

// Shows the dialog modally and plays the actions, one every 200 ms from 400 ms after it is shown
// (input keeps its order, so none waits for the last one's effect); a dialog still open 30 s after
// the last action (a bound only: the answer ends it) ends with kTimedOut.
int Drive(wxDialog* d, std::vector<Action> actions) {
  wxUIActionSimulator sim;
  wxTimer timer;
  size_t next = 0;
  int ticks = 0, quiet = 0;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!d->IsShown()) return;
    // Without a window manager nobody gives a new window the keyboard: ask for it once shown.
    if (++ticks == 1) d->Raise();
    if (next < actions.size()) {
      if (ticks >= 8 && ticks % 4 == 0) actions[next++](d, sim);
    } else if (++quiet > 600) {
      d->EndModal(kTimedOut);
    }
  });
  d->Raise();
  timer.Start(50);
  const int result = d->ShowModal();
  timer.Stop();
  return result;
}

class MessageDialogs : public kittest::KitTest {
 protected:
  void SetUp() override {
    kittest::KitTest::SetUp();
    // The fixture's frame took the keyboard when it was raised; hidden, it gives it back to
    // whatever window the pointer is over, as on a display without a window manager.
    frame()->Hide();
    kittest::Pump();
    Localizer::Create("en", "us", true);
    Localizer::LoadText(std::string(kButtons), std::string("@CommonCtrl"));
  }
  void TearDown() override {
    Localizer::Destroy();
    kittest::KitTest::TearDown();
  }
  // Runs one dialog of the style through the actions and returns its code. The suite has a
  // display of its own: input that did not reach the dialog is a failure, never tried again.
  int Run(int style, const std::vector<Action>& actions) {
    MessageDialog d(frame(), "Title", "A message", style);
    return Drive(&d, actions);
  }
  static std::vector<wxString> ButtonNames(MessageDialog& d) {
    std::vector<std::pair<int, wxString>> found;
    for (wxWindow* c : d.GetButtonPanel()->GetChildren())
      if (c->IsShown()) found.push_back({c->GetPosition().x, c->GetName()});
    std::sort(found.begin(), found.end());
    std::vector<wxString> names;
    for (auto& f : found) names.push_back(f.second);
    return names;
  }
};

TEST_F(MessageDialogs, EachStyleShowsItsButtonsInRowOrder) {
  const std::vector<std::vector<wxString>> expected = {
      {"OK"}, {"checkBox", "OK"}, {"Cancel", "OK"}, {"checkBox", "Cancel", "OK"},
      {"Yes", "No"}, {"checkBox", "Yes", "No"}, {"Cancel", "OK"}, {}};
  for (int style = 0; style <= 7; ++style) {
    SCOPED_TRACE(style);
    MessageDialog d(frame(), "Title", "A message", style);
    EXPECT_EQ(expected[size_t(style)], ButtonNames(d));
    EXPECT_EQ(style == 6, d.GetTextField() != nullptr);
    if (wxWindow* ok = wxWindow::FindWindowByName("OK", &d)) {
      EXPECT_EQ(style == 6 ? wxID_YES : wxID_OK, ok->GetId());
      EXPECT_EQ("OK", ok->GetLabel());
    }
  }
}

TEST_F(MessageDialogs, ClicksEndWithTheAnswerAndTheTickedBoxMakesItToAll) {
  const struct {
    int style;
    bool tick;
    const char* button;
    int code;
  } cases[] = {
      {0, false, "OK", wxID_OK},         {1, true, "OK", wxID_YESTOALL},   {2, false, "Cancel", wxID_CANCEL},
      {3, true, "Cancel", wxID_NOTOALL}, {4, false, "Yes", wxID_YES},      {4, false, "No", wxID_NO},
      {5, true, "Yes", wxID_YESTOALL},   {5, true, "No", wxID_NOTOALL},    {5, false, "No", wxID_NO},
      {6, false, "OK", wxID_YES},        {6, false, "Cancel", wxID_CANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " " << c.button << (c.tick ? " ticked" : ""));
    std::vector<Action> actions;
    if (c.tick) actions.push_back(Tick());
    actions.push_back(ClickOn(c.button));
    EXPECT_EQ(c.code, Run(c.style, actions));
  }
}

TEST_F(MessageDialogs, KeysEndEachStyleWithItsCode) {
  // Return follows the default button where the style has one to follow; styles 0 to 3 ignore it
  // (an Escape afterwards shows that the dialog was still open). Escape is never consent.
  const struct {
    int style;
    int key;
    int code;
    bool tick = false;  // the do-not-show-again box ticked first: Return and Enter answer as Yes does
  } cases[] = {
      {0, WXK_RETURN, wxID_CANCEL}, {1, WXK_RETURN, wxID_CANCEL}, {2, WXK_RETURN, wxID_CANCEL},
      {3, WXK_NUMPAD_ENTER, wxID_CANCEL}, {4, WXK_RETURN, wxID_YES}, {5, WXK_NUMPAD_ENTER, wxID_YES},
      {0, WXK_ESCAPE, wxID_CANCEL}, {3, WXK_ESCAPE, wxID_CANCEL}, {4, WXK_ESCAPE, wxID_NO},
      {5, WXK_ESCAPE, wxID_NO}, {6, WXK_ESCAPE, wxID_NO}, {7, WXK_ESCAPE, wxID_CANCEL},
      {5, WXK_RETURN, wxID_YESTOALL, true}, {5, WXK_NUMPAD_ENTER, wxID_YESTOALL, true},
      {5, WXK_ESCAPE, wxID_NO, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " key " << c.key << (c.tick ? " ticked" : ""));
    std::vector<Action> actions;
    if (c.tick) actions.push_back(Tick());
    actions.push_back(Press(c.key));
    if (c.key != WXK_ESCAPE && c.style < 4) actions.push_back(Press(WXK_ESCAPE));
    EXPECT_EQ(c.code, Run(c.style, actions));
  }
}

TEST_F(MessageDialogs, AskTextReturnsTheTextWithEveryAnswer) {
  const struct {
    std::vector<Action> actions;
    int code;
  } cases[] = {
      {{ClickOn(kField), Press(WXK_END), Press('2'), Press(WXK_RETURN)}, wxID_OK},  // Return in the field
      {{ClickOn(kField), Press(WXK_END), Press('2'), ClickOn("OK")}, wxID_YES},
      {{ClickOn(kField), Press(WXK_END), Press('2'), ClickOn("Cancel")}, wxID_CANCEL},
      {{ClickOn(kField), Press(WXK_END), Press('2'), Press(WXK_ESCAPE)}, wxID_NO},
  };
  for (const auto& c : cases) {
    wxString text = "Slot 1";
    // AskText runs its own dialog: drive whichever message dialog opens (as Drive does).
    wxUIActionSimulator sim;
    wxTimer timer;
    size_t next = 0;
    int ticks = 0, quiet = 0;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      auto* d = dynamic_cast<MessageDialog*>(wxGetActiveWindow());
      for (wxWindow* w : wxTopLevelWindows)
        if (auto* m = dynamic_cast<MessageDialog*>(w); m && m->IsShown()) d = m;
      if (!d) return;
      if (++ticks == 1) d->Raise();
      if (next < c.actions.size()) {
        if (ticks >= 8 && ticks % 4 == 0) c.actions[next++](d, sim);
      } else if (++quiet > 600) {
        d->EndModal(kTimedOut);
      }
    });
    timer.Start(50);
    const int code = MessageDialog::AskText(frame(), "Name", "Name of the slot", text);
    timer.Stop();
    EXPECT_EQ(c.code, code);
    EXPECT_EQ("Slot 12", text);
  }
}

TEST_F(MessageDialogs, TextStyleHasNoIconGapAndLongMessagesWrap) {
  MessageDialog withIcon(frame(), "T", "Short", 0);
  MessageDialog text(frame(), "T", "Short", 6);
  EXPECT_EQ(17 + 38 + 17, withIcon.GetMessageText()->GetPosition().x);
  EXPECT_EQ(17, text.GetMessageText()->GetPosition().x);
  // A navigation event from another window leaves the box open.
  wxNavigationKeyEvent nav;
  nav.SetEventObject(withIcon.GetButtonPanel());
  nav.SetId(2);
  withIcon.GetEventHandler()->ProcessEvent(nav);
  EXPECT_FALSE(withIcon.IsModal());

  wxString longText;
  for (int i = 0; i < 40; ++i) longText += "word ";
  MessageDialog wrapped(frame(), "T", longText, 0);
  EXPECT_GT(wrapped.GetMessageText()->GetSize().y, 2 * withIcon.GetMessageText()->GetSize().y);
  EXPECT_GE(wrapped.GetSize().y, wrapped.GetMessageText()->GetRect().GetBottom());

  // The lines wrap at the width the first layout gave the content row, the client width of a bare
  // box of the default size, and the box grows to hold them beside the margins and the icon gap.
  DialogBase bare;
  bare.Create(frame(), wxID_ANY, wxNullBitmap, "T", true, wxDefaultPosition, wxDefaultSize);
  const int first = bare.GetClientSize().x;
  int widest = 0;
  for (const wxString& line : wxSplit(wrapped.GetMessageText()->GetLabel(), '\n')) {
    int w = 0, h = 0;
    wrapped.GetMessageText()->GetTextExtent(line, &w, &h);
    widest = std::max(widest, w);
  }
  int word = 0, h = 0;
  wrapped.GetMessageText()->GetTextExtent("word ", &word, &h);
  EXPECT_LE(widest, first);
  EXPECT_GT(widest, first - word);
  EXPECT_GE(wrapped.GetClientSize().x, 17 + 38 + 17 + widest + 17);
  EXPECT_GT(wrapped.GetClientSize().x, first);
}

// A box is fitted to its contents and centred on the screen both ways, wherever its parent stands:
// here a window in the screen's corner, and the warning of a full Favorites tab as a person meets
// it. The box must really stand there once shown.
TEST_F(MessageDialogs, TheBoxStandsCentredOnTheScreenWhereverItsParentIs) {
  frame()->SetSize(0, 0, 300, 200);
  frame()->Show();
  kittest::Pump();
  const char* const messages[] = {
      "Short",
      "The Favorites tab can only contain 16 filters. Please remove a filter from the Favorites tab by control- or "
      "right-clicking on a filter in the Favorites Tab of the Daub Tool or by clicking on the star next to the "
      "filter name within the filter interface."};
  for (const char* message : messages) {
    SCOPED_TRACE(message);
    MessageDialog d(frame(), "Warning", message, 0);
    const wxRect seen = kittest::ShownRect(&d, [](const wxRect& r) { return r == kittest::CentredOnScreen(r); });
    ASSERT_FALSE(seen.IsEmpty()) << "the box never showed";
    EXPECT_EQ(kittest::CentredOnScreen(seen).GetPosition(), seen.GetPosition())
        << "box at " << seen.x << "," << seen.y << ", " << seen.width << "x" << seen.height;
    // Fitted: the wrapped message with its margins decides the size, not the parent's.
    EXPECT_GE(seen.width, 17 + 38 + 17 + d.GetMessageText()->GetBestSize().x + 17);
  }
}

}  // namespace

// The tooltip of the button that opens a box is on the screen when the box comes: switched off,
// it goes, and the window behind shows none while the pointer rests on it again, until tooltips
// are switched on.
TEST_F(MessageDialogs, TooltipsSwitchedOffHideTheShownOneAndShowNoneBehind) {
  frame()->Show();
  auto* button = new wxPanel(panel(), wxID_ANY, wxPoint(10, 10), wxSize(120, 40));
  button->SetToolTip("Access the filter Settings window");
  Show();
  const wxPoint on = button->ClientToScreen(wxPoint(60, 20));
  ASSERT_TRUE(kittest::MovePointer(button->ClientToScreen(wxPoint(20, 20))));
  ASSERT_TRUE(kittest::MovePointer(on));
  ASSERT_TRUE(kittest::WaitFor([] { return kittips::AnyShown(); })) << "the tooltip never showed";
  kittips::Enable(false);
  kittest::Pump();
  EXPECT_FALSE(kittips::AnyShown()) << "the shown tooltip stayed";
  // Away and back onto the button, resting there well past the tooltip's delay.
  ASSERT_TRUE(kittest::MovePointer(frame()->ClientToScreen(wxPoint(250, 150))));
  ASSERT_TRUE(kittest::MovePointer(on + wxPoint(5, 0)));
  const wxLongLong rested = wxGetLocalTimeMillis() + 2000;
  bool shownWhileOff = false;
  kittest::WaitFor([&] {
    shownWhileOff = shownWhileOff || kittips::AnyShown();
    return wxGetLocalTimeMillis() > rested;
  });
  EXPECT_FALSE(shownWhileOff) << "a tooltip showed while they were off";
  kittips::Enable(true);
  ASSERT_TRUE(kittest::MovePointer(frame()->ClientToScreen(wxPoint(250, 150))));
  ASSERT_TRUE(kittest::MovePointer(on));
  EXPECT_TRUE(kittest::WaitFor([] { return kittips::AnyShown(); })) << "switched on again, no tooltip showed";
  kittest::MovePointer(frame()->ClientToScreen(wxPoint(250, 150)));
}

// A box opened over a box: each switches tooltips off while it is up. The inner box's end switches
// them on once, and the outer box still stands, so the window behind still shows none; the outer
// box's end brings them back.
TEST_F(MessageDialogs, TooltipsSwitchedOffTwiceComeBackOnlyWithTheSecondSwitchOn) {
  frame()->Show();
  auto* button = new wxPanel(panel(), wxID_ANY, wxPoint(10, 10), wxSize(120, 40));
  button->SetToolTip("Access the filter Settings window");
  Show();
  const wxPoint on = button->ClientToScreen(wxPoint(60, 20));
  const wxPoint away = frame()->ClientToScreen(wxPoint(250, 150));
  kittips::Enable(false);
  kittips::Enable(false);
  kittips::Enable(true);
  // Away and onto the button, resting there well past the tooltip's delay.
  ASSERT_TRUE(kittest::MovePointer(away));
  ASSERT_TRUE(kittest::MovePointer(on));
  const wxLongLong rested = wxGetLocalTimeMillis() + 2000;
  bool shownWhileOff = false;
  kittest::WaitFor([&] {
    shownWhileOff = shownWhileOff || kittips::AnyShown();
    return wxGetLocalTimeMillis() > rested;
  });
  EXPECT_FALSE(shownWhileOff) << "a tooltip showed with one switch-off still standing";
  kittips::Enable(true);
  ASSERT_TRUE(kittest::MovePointer(away));
  ASSERT_TRUE(kittest::MovePointer(on + wxPoint(5, 0)));
  EXPECT_TRUE(kittest::WaitFor([] { return kittips::AnyShown(); })) << "switched on again, no tooltip showed";
  kittest::MovePointer(away);
}
