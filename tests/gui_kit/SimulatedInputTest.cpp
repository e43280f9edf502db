// Whole windows driven like a person would: the real pointer moved and clicked through the
// toolkit's input simulator (XTest under Xvfb).
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "BaseButton.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "KitTestSupport.h"
#include "Twirler.h"

namespace {

using Simulated = kittest::KitTest;

TEST_F(Simulated, ClicksReachButtonCheckBoxAndTwirler) {
  auto* s = new wxBoxSizer(wxVERTICAL);
  BaseButton* button = new BaseButton(panel(), 9, "Apply", wxDefaultPosition, wxSize(80, 24), 0, "button");
  CheckBox* box = new CheckBox(panel(), 10, "Preview", false);
  Twirler* twirler = new Twirler(panel(), 11, 10);
  wxPanel* content = new wxPanel(twirler, wxID_ANY, wxDefaultPosition, wxSize(100, 40));
  twirler->SetContent("More", content, nullptr, false, true, true);
  s->Add(button, 0, wxALL, 8);
  s->Add(box, 0, wxALL, 8);
  s->Add(twirler, 0, wxALL | wxEXPAND, 8);
  panel()->SetSizer(s);
  Show();
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_BUTTON_CLICKED, wxEVT_COMMAND_CHECKBOX_CLICKED,
                                  wxEVT_NOTEBOOK_PAGE_CHANGED});
  ASSERT_TRUE(kittest::SimulateClick(button, wxPoint(40, 12), [&] { return rec.events.size() >= 1; }));
  EXPECT_EQ(wxEVT_COMMAND_BUTTON_CLICKED, rec.events[0].type);
  EXPECT_EQ(9, rec.events[0].id);
  ASSERT_TRUE(kittest::SimulateClick(box, wxPoint(4, box->GetSize().y / 2), [&] { return rec.events.size() >= 2; }));
  EXPECT_TRUE(box->IsChecked());
  ASSERT_TRUE(kittest::SimulateClick(twirler->GetHeader(), wxPoint(4, 4), [&] { return rec.events.size() >= 3; }));
  EXPECT_EQ(wxEVT_NOTEBOOK_PAGE_CHANGED, rec.events[2].type);
  EXPECT_FALSE(twirler->IsExpanded());
}

using kittest::WaitFor;

// The display has done what the closed list asked of it (its window unmapped, the pointer given
// back): a press sent now goes to the window under the pointer.
bool PointerFree() { return WaitFor([] { return !kittest::PointerGrabbed(); }); }

// A person who opens a list, closes it with Escape and clicks again at once gets the list again:
// the second press, within the double-click time at the same spot, arrives as a double click.
TEST_F(Simulated, KitListOpensAgainOnAClickWithinTheDoubleClickTime) {
  const kittest::LongDoubleClickTime longDoubleClick;
  ASSERT_TRUE(longDoubleClick.Active());
  wxArrayString items;
  for (const char* item : {"Fit", "50%", "100%"}) items.Add(item);
  auto* list = new ComboBox(panel(), wxID_ANY, "", items, 0, true, wxPoint(20, 20));
  list->SetSelection(0);
  Show();
  int doubleClicks = 0;
  list->Bind(wxEVT_LEFT_DCLICK, [&](wxMouseEvent& e) {
    ++doubleClicks;
    e.Skip();
  });
  const wxPoint middle(list->GetClientSize().x / 2, list->GetClientSize().y / 2);
  ASSERT_TRUE(kittest::SimulateClick(list, middle, [&] { return list->IsPopupShown(); }));
  wxUIActionSimulator sim;
  sim.Char(WXK_ESCAPE);
  ASSERT_TRUE(WaitFor([&] { return !list->IsPopupShown(); })) << "Escape left the list open";
  ASSERT_TRUE(PointerFree());
  sim.MouseClick();  // the pointer has not moved
  EXPECT_TRUE(WaitFor([&] { return list->IsPopupShown(); })) << "the second click did not open the list";
  EXPECT_GE(doubleClicks, 1) << "the second click was no double click";
  EXPECT_EQ(0, list->GetSelection());
  list->Dismiss();
  kittest::Pump();
}

// A list closed from the keyboard (Escape, Return, or a dialog's key sent to the open list) opens
// again on the very next press elsewhere on its face, however soon it comes.
TEST_F(Simulated, KitListOpensOnAClickRightAfterAKeyboardClose) {
  wxArrayString items;
  for (const char* item : {"Fit", "50%", "100%", "200%"}) items.Add(item);
  auto* list = new ComboBox(panel(), wxID_ANY, "", items, 0, true, wxPoint(20, 20), wxSize(160, -1));
  list->SetSelection(0);
  Show();
  const struct {
    const char* name;
    std::function<void(wxUIActionSimulator&)> close;
  } closes[] = {
      {"Escape", [](wxUIActionSimulator& sim) { sim.Char(WXK_ESCAPE); }},
      {"Return", [](wxUIActionSimulator& sim) { sim.Char(WXK_RETURN); }},
      {"the dialog's Escape", [this](wxUIActionSimulator&) { CloseOpenDropDown(frame(), false); }},
  };
  wxUIActionSimulator sim;
  const wxSize face = list->GetClientSize();
  int n = 0;
  for (const auto& c : closes) {
    // Open at one spot, move to another while the list is open (no double click), close, click.
    const wxPoint first(++n % 2 ? face.x / 4 : face.x * 3 / 4, face.y / 2);
    const wxPoint second(n % 2 ? face.x * 3 / 4 : face.x / 4, face.y / 2);
    ASSERT_TRUE(kittest::SimulateClick(list, first, [&] { return list->IsPopupShown(); })) << c.name;
    ASSERT_TRUE(kittest::MovePointer(list->ClientToScreen(second))) << c.name;
    c.close(sim);
    ASSERT_TRUE(WaitFor([&] { return !list->IsPopupShown(); })) << c.name << " left the list open";
    ASSERT_TRUE(PointerFree()) << c.name;
    sim.MouseClick();
    EXPECT_TRUE(WaitFor([&] { return list->IsPopupShown(); })) << "no list on the click after " << c.name;
    sim.Char(WXK_ESCAPE);
    WaitFor([&] { return !list->IsPopupShown(); });
  }
}

}  // namespace
