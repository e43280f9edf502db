// Whole windows driven like a person would: the real pointer moved and clicked through the
// toolkit's input simulator (XTest under Xvfb).
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "BaseButton.h"
#include "CenteredTabControl.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "EditText.h"
#include "EditTextModel.h"
#include "FoldPanelButton.h"
#include "GalleryArtData.h"
#include "KitTestSupport.h"
#include "ListBox.h"
#include "RadioButtonBar.h"
#include "ScrollPanel.h"
#include "ScrollBar.h"
#include "Slider.h"
#include "TextCtrl.h"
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
    EXPECT_TRUE(list->NextClickAccepted()) << c.name;
    ASSERT_TRUE(PointerFree()) << c.name;
    sim.MouseClick();
    EXPECT_TRUE(WaitFor([&] { return list->IsPopupShown(); })) << "no list on the click after " << c.name;
    sim.Char(WXK_ESCAPE);
    WaitFor([&] { return !list->IsPopupShown(); });
  }
}

// The other side of the guard: a list closed with the mouse keeps the toolkit's short guard after
// a close (a quick second press of a double click on the face stays a close). A press on the face
// of the open list closes it and does not open it again; a pick with the mouse closes it with the
// item committed. Neither lets the next press through at once as a close from the keyboard does.
// The face is lit (hover) after the close only while the pointer is on it: after a pick the pointer
// rests where the list was, and the face has seen no pointer leave it while the list was open.
TEST_F(Simulated, KitListClosedWithTheMouseStaysClosed) {
  wxArrayString items;
  for (const char* item : {"Fit", "50%", "100%", "200%"}) items.Add(item);
  auto* list = new ComboBox(panel(), wxID_ANY, "", items, 0, true, wxPoint(20, 20), wxSize(160, -1));
  list->SetSelection(0);
  Show();
  const wxSize face = list->GetClientSize();
  wxUIActionSimulator sim;
  int closeUps = 0;
  list->Bind(wxEVT_COMBOBOX_CLOSEUP, [&](wxCommandEvent& e) {
    ++closeUps;
    e.Skip();
  });
  // The list has closed and the release is in, and what they queued has run.
  auto settled = [&](int closed) {
    WaitFor([&] { return closeUps > closed && !wxGetMouseState().LeftIsDown(); });
    for (int i = 0; i < 5; ++i) kittest::Pump();
  };
  const struct {
    const char* name;
    bool onRow;  // a click on the third row, else on the face
    int committed;
  } closes[] = {{"a press on the face", false, 0}, {"a pick", true, 2}, {"a second press on the face", false, 2}};
  for (const auto& c : closes) {
    // Opened at one spot and closed at another: no press is a double click. The opening press
    // may come sooner after the last close than a person's would: it is let through.
    list->AcceptNextClick();
    ASSERT_TRUE(kittest::SimulateClick(list, wxPoint(face.x / 4, face.y / 2), [&] { return list->IsPopupShown(); }))
        << c.name;
    wxWindow* rows = list->GetPopupControl()->GetControl();
    ASSERT_TRUE(WaitFor([&] { return rows->IsShownOnScreen() && rows->GetScreenRect().height > 0; })) << c.name;
    wxPoint at = list->ClientToScreen(wxPoint(face.x * 3 / 4, face.y / 2));
    if (c.onRow) {
      const int top = list->OnMeasureItem(0) + list->OnMeasureItem(1);
      at = rows->ClientToScreen(wxPoint(rows->GetClientSize().x / 2, top + list->OnMeasureItem(2) / 2));
    }
    for (int i = 0; i < 200 && wxGetMousePosition() != at; ++i) {
      sim.MouseMove(at);
      WaitFor([&] { return wxGetMousePosition() == at; });
    }
    ASSERT_EQ(at, wxGetMousePosition()) << c.name;
    const int closed = closeUps;
    sim.MouseClick();
    settled(closed);
    EXPECT_GT(closeUps, closed) << c.name << " did not close the list";
    EXPECT_FALSE(list->IsPopupShown()) << "the list opened again after " << c.name;
    // Only a close from the keyboard lets the next press through at once.
    EXPECT_FALSE(list->NextClickAccepted()) << c.name;
    EXPECT_EQ(c.committed, list->GetSelection()) << c.name;
    EXPECT_EQ(!c.onRow, list->IsHover()) << c.name;
    EXPECT_EQ(c.onRow ? ComboBox::kNormal : ComboBox::kHover, list->CurrentFaceGroup()) << c.name;
    if (list->IsPopupShown()) {
      list->Dismiss();
      kittest::Pump();
    }
  }
}

// A modal window that opens over a lit button takes the pointer away without the button hearing of
// it; when the window closes the button is lit only if the pointer is on it.
TEST_F(Simulated, AButtonIsLitAfterAModalWindowOnlyWithThePointerOnIt) {
  BaseButton* button = new BaseButton(panel(), 9, "Apply", wxPoint(20, 20), wxSize(80, 24), 0, "button");
  Show();
  wxUIActionSimulator sim;
  auto moveTo = [&](const wxPoint& at) {
    for (int i = 0; i < 200 && wxGetMousePosition() != at; ++i) {
      sim.MouseMove(at);
      WaitFor([&] { return wxGetMousePosition() == at; });
    }
    return wxGetMousePosition() == at;
  };
  const wxPoint onButton = button->ClientToScreen(wxPoint(40, 12));
  const struct {
    const char* name;
    wxPoint end;  // where the pointer is when the window closes
    int state;
  } rows[] = {{"away", panel()->ClientToScreen(wxPoint(250, 150)), 0}, {"back on the button", onButton, 1}};
  for (const auto& r : rows) {
    ASSERT_TRUE(moveTo(button->ClientToScreen(wxPoint(20, 12)))) << r.name;
    ASSERT_TRUE(WaitFor([&] { return button->GetStateCode() == 1; })) << r.name << ": the button did not light";
    wxDialog over(frame(), wxID_ANY, "Over", button->GetScreenPosition(), wxSize(160, 90));
    bool moved = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (!over.IsModal() || !over.IsShownOnScreen()) return;
      timer.Stop();
      moved = moveTo(r.end);
      over.EndModal(wxID_OK);
    });
    timer.Start(50);
    over.ShowModal();
    timer.Stop();
    ASSERT_TRUE(moved) << r.name;
    kittest::Pump();
    EXPECT_EQ(r.state, button->GetStateCode()) << r.name;
  }
}

// Every self-drawn control with a hover look takes it from where the pointer is when a modal window
// closes: the window took the pointer away, and the control heard nothing of it meanwhile.
TEST_F(Simulated, HoverLooksFollowThePointerAfterAModalWindow) {
  wxArrayString items;
  for (const char* item : {"Fit", "50%"}) items.Add(item);
  auto* list = new ComboBox(panel(), wxID_ANY, "", items, 0, true, wxDefaultPosition, wxSize(160, -1));
  list->SetSelection(0);
  Slider* slider = new Slider(panel(), wxID_ANY, 0, 50, 100, wxDefaultPosition, wxSize(200, -1), "Amount",
                              wxNullBitmap, "%", false, 7, 0);
  auto* header = new FoldPanelButton(panel(), wxID_ANY, "Section", nullptr, true, 0, nullptr, true, true, "On",
                                     "Reset", "section");
  const wxBitmap icons[2] = {wxBitmap(galleryart::layoutSingle), wxBitmap(galleryart::layoutSplit)};
  auto* bar = new RadioButtonBar(panel(), wxID_ANY, 2, icons, icons, wxArrayString());
  auto* tabs = new CenteredTabControl(panel(), wxID_ANY);
  for (const char* l : {"Tone", "Colour"}) tabs->AddTab(l);
  auto* scroll = new ScrollBarDark(panel(), wxID_ANY, 100, 20, wxDefaultPosition, wxSize(-1, 80));
  auto* s = new wxBoxSizer(wxVERTICAL);
  s->Add(list, 0, wxALL, 4);
  s->Add(slider, 0, wxALL, 4);
  s->Add(header, 0, wxALL | wxEXPAND, 4);
  s->Add(bar, 0, wxALL, 4);
  s->Add(tabs, 0, wxALL | wxEXPAND, 4);
  s->Add(scroll, 0, wxALL, 4);
  panel()->SetSizer(s);
  frame()->SetSize(400, 500);
  Show();
  const struct {
    const char* name;
    wxWindow* control;
    wxPoint spot;  // a point of the control that shows the look
    std::function<bool()> lit;
  } controls[] = {
      {"drop-down list", list, wxPoint(20, list->GetClientSize().y / 2), [&] { return list->IsHover(); }},
      {"slider's value box", slider, slider->GetValueRect().GetPosition() + slider->GetValueRect().GetSize() / 2,
       [&] { return slider->IsValueBoxHover(); }},
      {"section's effect toggle", header,
       header->GetEffectRect().GetPosition() + header->GetEffectRect().GetSize() / 2,
       [&] { return header->IsEffectHover(); }},
      {"section's reset icon", header, header->GetResetRect().GetPosition() + header->GetResetRect().GetSize() / 2,
       [&] { return header->IsResetHover(); }},
      {"radio bar", bar, wxPoint(10, 9), [&] { return bar->GetHoverSegment() == 0; }},
      {"tab strip", tabs, tabs->GetTab(0)->GetRect().GetPosition() + tabs->GetTab(0)->GetRect().GetSize() / 2,
       [&] { return tabs->GetHoverIndex() == 0; }},
      {"scroll bar", scroll, wxPoint(scroll->GetClientSize().x / 2, scroll->GetClientSize().y / 2),
       [&] { return scroll->GetThumbState() + scroll->GetTopArrowState() + scroll->GetBottomArrowState() > 0; }},
  };
  // Beside the list, the narrowest control of the top row.
  const wxPoint away = panel()->ClientToScreen(wxPoint(360, 12));
  for (const auto& c : controls) {
    const wxPoint on = c.control->ClientToScreen(c.spot);
    for (const bool back : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (back ? ", the pointer back on it" : ", the pointer away"));
      ASSERT_TRUE(kittest::MovePointer(on));
      ASSERT_TRUE(WaitFor(c.lit)) << "no hover look to begin with";
      wxDialog over(frame(), wxID_ANY, "Over", c.control->GetScreenPosition(), wxSize(160, 90));
      bool moved = false;
      wxTimer timer;
      timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!over.IsModal() || !over.IsShownOnScreen()) return;
        timer.Stop();
        moved = kittest::MovePointer(away) && (!back || kittest::MovePointer(on));
        over.EndModal(wxID_OK);
      });
      timer.Start(50);
      over.ShowModal();
      timer.Stop();
      ASSERT_TRUE(moved);
      kittest::Pump();
      EXPECT_EQ(back, c.lit());
    }
  }
}

// A list that was clicked keeps the keyboard: once it has closed again, by the keys or by a pick with
// the mouse, the up and down arrows open it (and nothing else: the window around it has no rule
// for them). Tab never brings the keyboard to it.
TEST_F(Simulated, ArrowsOpenAClosedListThatWasClicked) {
  wxArrayString items;
  for (const char* item : {"Fit", "50%", "100%", "200%"}) items.Add(item);
  auto* list = new ComboBox(panel(), wxID_ANY, "", items, 0, true, wxPoint(20, 20), wxSize(160, -1));
  list->SetSelection(0);
  Show();
  EXPECT_FALSE(list->AcceptsFocusFromKeyboard());
  wxUIActionSimulator sim;
  const wxSize face = list->GetClientSize();
  const struct {
    const char* name;
    std::function<void()> close;
    int arrow;
  } rows[] = {
      {"Escape", [&] { sim.Char(WXK_ESCAPE); }, WXK_DOWN},
      {"Return", [&] { sim.Char(WXK_RETURN); }, WXK_UP},
      {"a pick with the mouse",
       [&] {
         wxWindow* rows = list->GetPopupControl()->GetControl();
         const wxPoint at = rows->ClientToScreen(
             wxPoint(rows->GetClientSize().x / 2, list->OnMeasureItem(0) + list->OnMeasureItem(1) / 2));
         for (int i = 0; i < 200 && wxGetMousePosition() != at; ++i) {
           sim.MouseMove(at);
           WaitFor([&] { return wxGetMousePosition() == at; });
         }
         sim.MouseClick();
       },
       WXK_DOWN},
  };
  int n = 0;
  for (const auto& r : rows) {
    // Opened at alternate spots: no press is a double click.
    list->AcceptNextClick();
    const wxPoint spot(++n % 2 ? face.x / 4 : face.x * 3 / 4, face.y / 2);
    ASSERT_TRUE(kittest::SimulateClick(list, spot, [&] { return list->IsPopupShown(); })) << r.name;
    ASSERT_TRUE(WaitFor([&] { return list->GetPopupControl()->GetControl()->IsShownOnScreen(); })) << r.name;
    r.close();
    ASSERT_TRUE(WaitFor([&] { return !list->IsPopupShown(); })) << r.name << " left the list open";
    EXPECT_EQ(list, wxWindow::FindFocus()) << r.name;
    sim.Char(r.arrow);
    EXPECT_TRUE(WaitFor([&] { return list->IsPopupShown(); })) << "the arrow after " << r.name << " opened nothing";
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return !list->IsPopupShown(); })) << r.name;
  }
}

// Only the list's own keys move it: a letter or a digit searches nothing (here "1" would find
// "100%") and Home or End highlight nothing, in the open list and on the closed one that has the
// keyboard. Each is followed by an arrow whose step shows where the list stood, and the owner hears
// only what the arrows reached.
TEST_F(Simulated, LettersDigitsHomeAndEndLeaveAListAsItWas) {
  struct Listener : NotebookInterface {
    std::vector<int> told;
    void SetSelection(int index) override { told.push_back(index); }
  } listener;
  wxArrayString items;
  for (const char* item : {"Fit", "50%", "100%", "Fog", "Foliage"}) items.Add(item);
  auto* list = new ComboBox(panel(), wxID_ANY, "", items, 0, true, wxPoint(20, 20), wxSize(160, -1));
  list->SetListener(&listener);
  list->SetSelection(1);
  listener.told.clear();
  std::vector<int> heard;
  panel()->Bind(wxEVT_COMBOBOX, [&](wxCommandEvent& e) { heard.push_back(e.GetInt()); });
  Show();
  wxUIActionSimulator sim;
  const int keys[] = {'f', 'F', '1', WXK_HOME, WXK_END, WXK_NUMPAD_HOME};
  const wxString value = list->GetValue();

  ASSERT_TRUE(kittest::SimulateClick(list, wxPoint(40, list->GetClientSize().y / 2),
                                     [&] { return list->IsPopupShown(); }));
  ASSERT_TRUE(WaitFor([&] { return list->GetPopupControl()->GetControl()->IsShownOnScreen(); }));
  heard.clear();
  for (const int key : keys) sim.Char(key, key == 'F' ? wxMOD_SHIFT : wxMOD_NONE);
  sim.Char(WXK_DOWN);
  ASSERT_TRUE(WaitFor([&] { return !heard.empty(); }));
  EXPECT_EQ(2, list->HighlightedRow()) << "Down started from another row than the committed one";
  EXPECT_EQ(1, list->GetSelection());
  EXPECT_EQ(value, list->GetValue());
  sim.Char(WXK_ESCAPE);
  ASSERT_TRUE(WaitFor([&] { return !list->IsPopupShown(); }));
  kittest::Pump();
  EXPECT_EQ((std::vector<int>{2, 1}), heard) << "only Down's row and the committed one again";
  EXPECT_EQ(1, list->GetSelection());
  EXPECT_TRUE(listener.told.empty());

  ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == list; }));
  heard.clear();
  for (const int key : keys) sim.Char(key, key == 'F' ? wxMOD_SHIFT : wxMOD_NONE);
  sim.Char(WXK_RIGHT);
  ASSERT_TRUE(WaitFor([&] { return list->GetSelection() != 1; }));
  kittest::Pump();
  EXPECT_EQ(2, list->GetSelection()) << "Right started from another item than the committed one";
  EXPECT_EQ("100%", list->GetValue());
  EXPECT_EQ((std::vector<int>{2}), listener.told);
  EXPECT_EQ((std::vector<int>{2}), heard);
  EXPECT_FALSE(list->IsPopupShown());
}

// Tab and Shift+Tab go through the controls in the order of the page and round: the sliders (their
// value boxes then editing), the text list, the text field. The drop-down list and the button are
// passed by; a drop-down list that was clicked hands Tab on to its neighbours.
TEST_F(Simulated, TabGoesThroughTheControlsInPageOrderPassingADropDownListBy) {
  wxArrayString items;
  for (const char* item : {"Fit", "50%", "100%"}) items.Add(item);
  auto* s = new wxBoxSizer(wxVERTICAL);
  Slider* first = new Slider(panel(), wxID_ANY, 0, 50, 100, wxDefaultPosition, wxSize(200, -1), "First", wxNullBitmap,
                             "%", false, 7, 0);
  auto* list = new ComboBox(panel(), wxID_ANY, "", items, 0, true, wxDefaultPosition, wxSize(160, -1));
  auto* rows = new ListBox(panel(), wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
  Slider* second = new Slider(panel(), wxID_ANY, 0, 50, 100, wxDefaultPosition, wxSize(200, -1), "Second",
                              wxNullBitmap, "%", false, 7, 0);
  auto* button = new BaseButton(panel(), wxID_ANY, "Apply", wxDefaultPosition, wxSize(80, 24), 0, "button");
  auto* field = new TextCtrl(panel(), wxID_ANY, "text", 10, wxDefaultPosition, wxSize(100, 20),
                             EDITTEXT_TAB_NAVIGATION);
  for (wxWindow* w : std::initializer_list<wxWindow*>{first, list, rows, second, button, field})
    s->Add(w, 0, wxALL, 4);
  panel()->SetSizer(s);
  list->SetSelection(0);
  Show();
  auto name = [&](wxWindow* w) -> std::string {
    const std::pair<wxWindow*, const char*> names[] = {{first, "first slider"}, {list, "drop-down list"},
                                                       {rows, "text list"},     {second, "second slider"},
                                                       {button, "button"},      {field, "text field"}};
    for (const auto& n : names)
      if (n.first == w) return n.second;
    return w ? "another window" : "nothing";
  };
  wxUIActionSimulator sim;
  auto press = [&](int modifiers, wxWindow* expected) {
    sim.Char(WXK_TAB, modifiers);
    const bool there = WaitFor([&] { return wxWindow::FindFocus() == expected; });
    if (!there)
      ADD_FAILURE() << (modifiers ? "Shift+Tab" : "Tab") << " went to " << name(wxWindow::FindFocus())
                    << ", not to " << name(expected);
    return there;
  };
  const wxRect thumb = first->GetThumbRect();
  ASSERT_TRUE(kittest::SimulateClick(first, thumb.GetPosition() + thumb.GetSize() / 2,
                                     [&] { return wxWindow::FindFocus() == first; }));
  for (wxWindow* next : std::vector<wxWindow*>{rows, second, field, first}) ASSERT_TRUE(press(0, next));
  EXPECT_TRUE(first->IsEditing()) << "a slider reached by Tab edits its value";
  for (wxWindow* previous : std::vector<wxWindow*>{field, second, rows, first})
    ASSERT_TRUE(press(wxMOD_SHIFT, previous));
  // From a clicked drop-down list, closed again from the keyboard, to its neighbours either way.
  const std::pair<int, wxWindow*> fromList[] = {{wxMOD_NONE, rows}, {wxMOD_SHIFT, first}};
  for (const auto& r : fromList) {
    SCOPED_TRACE(r.first ? "Shift+Tab" : "Tab");
    list->AcceptNextClick();
    ASSERT_TRUE(kittest::SimulateClick(list, wxPoint(list->GetClientSize().x / 2, list->GetClientSize().y / 2),
                                       [&] { return list->IsPopupShown(); }));
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return !list->IsPopupShown() && wxWindow::FindFocus() == list; }))
        << "the keyboard went back to " << name(wxWindow::FindFocus());
    ASSERT_TRUE(press(r.first, r.second));
  }
  // Right at the end of an editing box moves its caret only: the keyboard stays, in the slider's
  // value box and in the text field (whose editor asks to move on from its end, which only Tab
  // does). The character typed after the arrows lands in the box.
  const struct {
    wxWindow* box;
    std::function<bool()> typed;
  } boxes[] = {{second, [&] { return second->GetValue() == 100; }},  // 50, then 7: 507, held at 100
               {field, [&] { return field->GetValue() == "textx"; }}};
  second->SetValue(50, false, true);
  for (const auto& b : boxes) {
    SCOPED_TRACE(name(b.box));
    b.box->SetFocusFromKbd();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == b.box && EditText::EditingIn(b.box); }));
    for (int key : {int(WXK_END), int(WXK_RIGHT), int(WXK_RIGHT)}) sim.Char(key);
    sim.Char(b.box == field ? 'x' : '7');
    EXPECT_TRUE(WaitFor(b.typed)) << "the key after Right went to " << name(wxWindow::FindFocus());
    EXPECT_EQ(b.box, wxWindow::FindFocus());
  }
  // A press on a window that takes no keyboard (the button) ends the editing: the keys no longer
  // reach the value box, and Tab goes on from the top of the window.
  second->SetValue(50, false, true);
  ASSERT_TRUE(kittest::SimulateClick(second, second->GetValueRect().GetPosition() + second->GetValueRect().GetSize() / 2,
                                     [&] { return second->IsEditing(); }));
  ASSERT_TRUE(kittest::SimulateClick(button, wxPoint(button->GetSize().x / 2, button->GetSize().y / 2),
                                     [&] { return !second->IsEditing(); }))
      << "the press on the button left the value box editing";
  EXPECT_EQ(nullptr, EditText::EditingIn(wxWindow::FindFocus()));
  sim.Char('7');
  ASSERT_TRUE(press(0, first));
  EXPECT_EQ(50, second->GetValue()) << "a key after the press still reached the value box";
}

// Holds the toolkit's queued calls back from the moment it is made (inside a press's handler:
// the press watch's look is queued by then) until it goes.
class HeldQueue {
 public:
  void Hold() {
    if (held_) return;
    held_ = true;
    wxTheApp->SuspendProcessingOfPendingEvents();
  }
  void Release() {
    if (!held_) return;
    held_ = false;
    wxTheApp->ResumeProcessingOfPendingEvents();
  }
  ~HeldQueue() { Release(); }

 private:
  bool held_ = false;
};

// A press in a window whose look comes only once the person has gone to another window (one that
// takes no keys, as another program's would seem here): the look leaves the window left behind the
// other and its keyboard alone.
TEST_F(Simulated, APressLookedAtAfterAnotherWindowCameToTheFrontLeavesTheWindowLeftAlone) {
  new Slider(panel(), wxID_ANY, 0, 50, 100, wxPoint(10, 10), wxSize(200, -1), "Amount", wxNullBitmap, "%", false, 7,
             0);  // a control that takes the keyboard: the kit owns the window's keyboard
  auto* plain = new wxPanel(panel(), wxID_ANY, wxPoint(10, 80), wxSize(120, 60));
  Show();
  HeldQueue queue;
  bool pressed = false;
  plain->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& e) {
    pressed = true;
    queue.Hold();
    e.Skip();
  });
  ASSERT_TRUE(kittest::SimulateClick(plain, wxPoint(60, 30), [&] { return pressed; }));
  const wxRect mine = frame()->GetScreenRect();
  wxFrame other(nullptr, wxID_ANY, "Other", wxPoint(mine.GetRight() + 20, mine.y), wxSize(200, 120));
  other.Show();
  other.Raise();
  ASSERT_TRUE(WaitFor([&] { return other.IsActive() && !frame()->IsActive(); }))
      << "the other window never came to the front";
  queue.Release();
  for (int i = 0; i < 5; ++i) kittest::Pump();
  EXPECT_TRUE(other.IsActive());
  EXPECT_FALSE(frame()->IsActive()) << "the look pulled the window left back to the front";
  wxWindow* focus = wxWindow::FindFocus();
  EXPECT_FALSE(focus && wxGetTopLevelParent(focus) == frame()) << "the keyboard was taken for the window left";
}

// A press that opens a menu is looked at while the menu is open (the toolkit runs the menu inside
// the press): the menu keeps the keys, so Down, Down and Return pick its second item.
TEST_F(Simulated, APressThatOpensAMenuLeavesTheMenuTheKeys) {
  Slider* slider = new Slider(panel(), wxID_ANY, 0, 50, 100, wxPoint(10, 10), wxSize(200, -1), "Amount",
                              wxNullBitmap, "%", false, 7, 0);
  auto* plain = new wxPanel(panel(), wxID_ANY, wxPoint(10, 80), wxSize(120, 60));
  Show();
  wxUIActionSimulator sim;
  int picked = 0, ticksOpen = 0;
  bool closed = false;
  // The keys, once the menu holds the pointer and a few rounds of queued calls (the look) have run.
  wxTimer keys;
  keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!kittest::PointerGrabbed() || ++ticksOpen < 4) return;
    keys.Stop();
    sim.Char(WXK_DOWN);
    sim.Char(WXK_DOWN);
    sim.Char(WXK_RETURN);
  });
  // The press before (the test before, same place, a window that may reuse the freed one's
  // address) can make this one the second of a double click: either opens the menu.
  auto open = [&](wxMouseEvent&) {
    wxMenu menu;
    menu.Append(101, "First");
    menu.Append(102, "Second");
    menu.Append(103, "Third");
    menu.Bind(wxEVT_MENU, [&](wxCommandEvent& e) { picked = e.GetId(); });
    keys.Start(50);
    plain->PopupMenu(&menu, 0, plain->GetClientSize().y);
    keys.Stop();
    closed = true;
  };
  plain->Bind(wxEVT_LEFT_DOWN, open);
  plain->Bind(wxEVT_LEFT_DCLICK, open);
  // The slider edits, as when a person typed into its value box before the press.
  slider->SetFocusFromKbd();
  ASSERT_TRUE(WaitFor([&] { return slider->IsEditing(); }));
  ASSERT_TRUE(kittest::SimulateClick(plain, wxPoint(40, 20), [&] { return closed; })) << "the menu never closed";
  kittest::Pump();
  EXPECT_EQ(102, picked) << "the keys did not reach the menu";
}

// Tab to a slider out of sight inside a scrolling panel that itself lies out of sight inside
// another scrolls both: the slider shows.
TEST_F(Simulated, TabIntoASliderHiddenByTwoScrollingPanelsScrollsBoth) {
  auto* outer = new ScrollPanel(panel(), 0, false);
  auto* outerContent = new wxPanel(outer, wxID_ANY);
  outerContent->SetMinSize(wxSize(220, 600));
  outer->SetTargetWindow(outerContent);
  Slider* first = new Slider(outerContent, wxID_ANY, 0, 50, 100, wxPoint(0, 10), wxSize(200, -1), "First",
                             wxNullBitmap, "%", false, 7, 0);
  auto* inner = new ScrollPanel(outerContent, 0, false);
  auto* innerContent = new wxPanel(inner, wxID_ANY);
  innerContent->SetMinSize(wxSize(200, 400));
  inner->SetTargetWindow(innerContent);
  // Inside a plain window of the inner content, below the inner panel's visible part.
  auto* holder = new wxPanel(innerContent, wxID_ANY, wxPoint(0, 280), wxSize(200, 80));
  Slider* hidden = new Slider(holder, wxID_ANY, 0, 50, 100, wxPoint(0, 20), wxSize(200, -1), "Hidden",
                              wxNullBitmap, "%", false, 7, 0);
  Show();
  outer->SetSize(0, 0, 240, 200);
  outer->UpdateVirtualSize();
  inner->SetSize(0, 450, 220, 100);
  inner->UpdateVirtualSize();
  kittest::Pump();
  ASSERT_TRUE(outer->IsScrollBarShown() && inner->IsScrollBarShown());
  ASSERT_EQ(0, outer->GetScrolledBy());
  ASSERT_EQ(0, inner->GetScrolledBy());
  first->SetFocusFromKbd();
  ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == first && first->IsEditing(); }));
  wxUIActionSimulator sim;
  sim.Char(WXK_TAB);
  ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == hidden; })) << "Tab did not reach the hidden slider" << kitfocus::Stops(frame()).size() << " " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName() : L"none") << (wxWindow::FindFocus()==first);
  kittest::Pump();
  EXPECT_GT(inner->GetScrolledBy(), 0) << "the inner panel did not scroll";
  EXPECT_GT(outer->GetScrolledBy(), 0) << "the outer panel did not scroll";
  // Inside both visible parts, from the positions the toolkit keeps.
  auto within = [](wxWindow* w, ScrollPanel* sp) {
    wxPoint at;
    for (wxWindow* p = w; p && p != sp->GetContent(); p = p->GetParent()) at += p->GetPosition();
    const wxRect area = sp->GetScrolledArea();
    return at.y >= area.y && at.y + w->GetSize().y <= area.GetBottom() + 1;
  };
  EXPECT_TRUE(within(hidden, inner)) << "out of the inner panel's sight";
  EXPECT_TRUE(within(hidden, outer)) << "out of the outer panel's sight";
}

}  // namespace
