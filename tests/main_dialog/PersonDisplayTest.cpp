// The main dialog as a person meets it, on a display with a window manager (and on one without):
// it opens where its stored geometry or its default fractions put it, what the person sets by
// moving and resizing is stored and comes back, and Space held turns the arrow and zoom tools into
// the hand in the preview and the loupe, while Space on its own does nothing else.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "CheckBox.h"
#include "DialogButtonPanel.h"
#include "DialogMessages.h"
#include "DialogStart.h"
#include "MessageDialog.h"
#include "DynamicParametersHostIPM.h"
#include "Localizer/Localizer.h"
#include "Navigator.h"
#include "Preview.h"
#include "PreviewControlPanel.h"
#include "SettingsDialog.h"
#include "SizeButton.h"
#include "VUROzizDialog.h"
#include "standin/engine/host.h"

// Last: Xlib's macros (None, Status, Bool) must not meet the other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "WindowSystemReport.h"

namespace {

using namespace standin;

bool PumpUntil(const std::function<bool()>& done, int milliseconds = 30000) {
  return dialogtest::PumpUntil(done, milliseconds);
}

// A photograph four times the sample's size, so that at 1:1 the preview shows a part of it.
Document LargeSample() { return dialogtest::SampleDocument(4); }

// The display as the X server has it, asked apart from the toolkit: whether a window manager runs,
// and the whole rectangle a window of this process takes on the screen, the manager's frame
// included.
class Screen {
 public:
  Screen() : display_(XOpenDisplay(nullptr)) {}
  ~Screen() {
    if (display_) XCloseDisplay(display_);
  }
  bool Open() const { return display_ != nullptr; }

  bool HasWindowManager() const {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    const int status = XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data);
    const bool found = status == Success && data && count == 1;
    if (data) XFree(data);
    return found;
  }

  // The rectangle of the top window of this process titled title (its frame under a window
  // manager); empty while there is none or it is not mapped.
  wxRect OuterRect(const wxString& title) const {
    const Window root = DefaultRootWindow(display_);
    Window rootBack = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, root, &rootBack, &parent, &children, &count)) return wxRect();
    wxRect found;
    for (unsigned int i = 0; i < count && found.IsEmpty(); ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
      if (HoldsTitle(children[i], title, 3)) found = wxRect(a.x, a.y, a.width, a.height);
    }
    if (children) XFree(children);
    XSync(display_, False);
    return found;
  }

  // Asks the window manager to maximise the window of this process titled title, or to give it
  // back, as its title bar's maximise button does.
  void Maximize(const wxString& title, bool on) {
    const Window w = Find(DefaultRootWindow(display_), title, 3);
    if (!w) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display_, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;  // add, remove
    e.xclient.data.l[1] = long(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = long(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 2;  // asked by the person
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(display_, False);
  }

 private:
  // The window titled title of this process below w, down to depth levels (0: none).
  Window Find(Window w, const wxString& title, int depth) const {
    if (IsOurs(w, title)) return w;
    if (depth == 0) return 0;
    Window rootBack = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, w, &rootBack, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) found = Find(children[i], title, depth - 1);
    if (children) XFree(children);
    return found;
  }
  bool IsOurs(Window w, const wxString& title) const {
    char* name = nullptr;
    bool titled = false;
    if (XFetchName(display_, w, &name) && name) {
      titled = wxString::FromUTF8(name) == title;
      XFree(name);
    }
    if (!titled) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom pid = XInternAtom(display_, "_NET_WM_PID", False);
    bool ours = false;
    if (XGetWindowProperty(display_, w, pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1)
      ours = long(*reinterpret_cast<unsigned long*>(data)) == long(getpid());
    if (data) XFree(data);
    return ours;
  }
  // The window or one of its descendants down to depth levels.
  bool HoldsTitle(Window w, const wxString& title, int depth) const { return Find(w, title, depth) != 0; }

  Display* display_;
};

const wxString kTitle = "Lumen Utility Pro 3.0";
const wxString kVignette = "lup3::Vignette";

std::string Text(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// A person's pointer and keys through the display's input extension.
class Person {
 public:
  bool MoveTo(const wxPoint& screen) {
    auto resend = std::chrono::steady_clock::now();
    return PumpUntil([&] {
      if (wxGetMousePosition() == screen) return true;
      if (std::chrono::steady_clock::now() >= resend) {
        sim_.MouseMove(screen);
        resend = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      }
      return false;
    });
  }
  // Press at from, move in steps to to, wait there until reached holds, release, and wait until it
  // holds again. The toolkit may hand the last motion over after the release, which then would not
  // count.
  // A window manager may tell the window where it is only once the move ends: there is what holds
  // before the release, reached what holds after it.
  bool Drag(const wxPoint& from, const wxPoint& to, int steps, const std::function<bool()>& reached,
            const std::function<bool()>& there = {}) {
    if (!MoveTo(from)) return false;
    sim_.MouseDown();
    bool moved = true;
    for (int i = 1; i <= steps && moved; ++i)
      moved = MoveTo(from + wxPoint((to.x - from.x) * i / steps, (to.y - from.y) * i / steps));
    // The toolkit may hold the last motion back under a window manager until the pointer moves
    // again, as a person's hand always does: a pixel off and back, so the drag ends where it was
    // meant to.
    const std::function<bool()>& arrived = there ? there : reached;
    for (int nudge = 0; moved && !PumpUntil(arrived, 3000) && nudge < 10; ++nudge)
      moved = MoveTo(to + wxPoint(1, 0)) && MoveTo(to);
    sim_.MouseUp();
    return moved && PumpUntil(reached);
  }
  void KeyDown(int key, int modifiers = wxMOD_NONE) { sim_.KeyDown(key, modifiers); }
  void KeyUp(int key, int modifiers = wxMOD_NONE) { sim_.KeyUp(key, modifiers); }
  void Char(int key, int modifiers = wxMOD_NONE) { sim_.Char(key, modifiers); }

 private:
  wxUIActionSimulator sim_;
};

class PersonDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (wxConfigBase* c = wxConfigBase::Get(false)) c->DeleteAll();
    VUROzizDialog::SetSmartObjectTarget(false);
    ASSERT_TRUE(screen.Open());
  }

  // Runs the steps inside the shown dialog and ends it with Cancel (which stores its geometry)
  // unless they ended it.
  static int RunSteps(VUROzizDialog& dialog, const std::function<void()>& steps) {
    return dialogtest::RunModal(dialog, [&] {
      steps();
      if (dialog.IsModal() && dialog.GetPendingEndCode() == 0) {
        wxCommandEvent cancel(wxEVT_COMMAND_BUTTON_CLICKED, 5101);
        dialog.GetEventHandler()->ProcessEvent(cancel);
      }
    }, std::chrono::seconds(600));
  }

  // Runs steps over the Vignette dialog once it is placed on the screen; the dialog then ends with
  // Cancel unless they ended it.
  static void OverThePlacedDialog(const std::function<void(VUROzizDialog&)>& steps) {
    dialogtest::InStart(LargeSample(), [&](FilterRecord* record, DynamicParametersHostIPM& store,
                                           IPMFilterRegistry& registry) {
      store.SetString("SelectedFilter", kVignette, false);
      VUROzizDialog dialog(nullptr, &store, record, &registry);
      RunSteps(dialog, [&] {
        ASSERT_TRUE(PumpUntil([&] { return !dialog.IsPlacing(); }));
        steps(dialog);
      });
    });
  }

  // Drags the dialog, standing at shown, by its title bar (between the frame's top and the client
  // area) by `by`: where the screen shows it once the drag ends.
  wxRect DragByTitleBar(VUROzizDialog& dialog, Person& person, const wxRect& shown, const wxPoint& by) {
    const wxPoint client = dialog.ClientToScreen(wxPoint(0, 0));
    const wxPoint grab(shown.x + shown.width / 2, (shown.y + client.y) / 2);
    const wxRect target(shown.GetPosition() + by, shown.GetSize());
    wxRect moved;
    person.Drag(
        grab, grab + by, 4,
        [&] {
          moved = screen.OuterRect(kTitle);
          return moved == target && dialog.GetRecordedRect() == target;
        },
        [&] { return screen.OuterRect(kTitle) == target; });
    return moved;
  }

  // Waits until the screen shows the dialog at expected and answers what it shows.
  wxRect SettledAt(const wxRect& expected) {
    wxRect shown;
    PumpUntil([&] {
      shown = screen.OuterRect(kTitle);
      return shown == expected;
    });
    return shown;
  }

  Screen screen;
};

wxRect StoredRect() {
  wxConfigBase* c = wxConfigBase::Get();
  long x = -1, y = -1, w = -1, h = -1;
  c->Read("DialogX", &x);
  c->Read("DialogY", &y);
  c->Read("DialogWidth", &w);
  c->Read("DialogHeight", &h);
  return wxRect(int(x), int(y), int(w), int(h));
}

SizeButton* SizeGrip(VUROzizDialog& dialog) {
  for (wxWindow* child : dialog.GetButtonPanel()->GetChildren())
    if (auto* grip = dynamic_cast<SizeButton*>(child)) return grip;
  return nullptr;
}

}  // namespace

// A fresh user meets the dialog at 0.8 of the display, centred (wider when the dialog's minimum
// asks for it); stored geometry that fits the display is used as it stands. The whole window, a
// window manager's frame included, lands on that rectangle. The person then moves it by its title
// bar (where a window manager draws one) and resizes it by its size grip: Cancel stores what the
// screen shows, and the next dialog opens there exactly.
TEST_F(PersonDisplay, OpensWhereStoredOrAtTheDefaultAndKeepsWhatThePersonSets) {
  const bool managed = screen.HasWindowManager();
  const wxSize display = wxGetDisplaySize();
  struct Case {
    const char* what;
    bool stored;
    wxRect rect;  // the stored rectangle
  } cases[] = {
      {"nothing stored", false, wxRect()},
      {"stored", true, wxRect(80, 80, 1100, 800)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (managed ? ", window manager" : ", no window manager"));
    wxConfigBase* prefs = wxConfigBase::Get();
    prefs->DeleteAll();
    if (c.stored) {
      prefs->Write("DialogX", long(c.rect.x));
      prefs->Write("DialogY", long(c.rect.y));
      prefs->Write("DialogWidth", long(c.rect.width));
      prefs->Write("DialogHeight", long(c.rect.height));
      prefs->Write("DisplayWidth", long(display.x));
      prefs->Write("DisplayHeight", long(display.y));
    }
    const wxPoint moveBy = managed ? wxPoint(40, 30) : wxPoint(0, 0);
    // Wider: before it shows its filter the dialog's minimum is wider than once it does, and a
    // width between the two comes back at the wider one.
    const wxSize growBy(12, -12);
    wxRect asked, opened, recorded, moved, resized(0, 0, -1, -1);
    dialogtest::InStart(LargeSample(), [&](FilterRecord* record, DynamicParametersHostIPM& store,
                                           IPMFilterRegistry& registry) {
      store.SetString("SelectedFilter", kVignette, false);
      VUROzizDialog dialog(nullptr, &store, record, &registry);
      asked = dialog.GetRecordedRect();
      Person person;
      RunSteps(dialog, [&] {
        opened = SettledAt(asked);
        recorded = dialog.GetRecordedRect();
        if (opened != asked) return;
        if (managed) {
          moved = DragByTitleBar(dialog, person, opened, moveBy);
        } else {
          moved = opened;
        }
        if (moved.GetPosition() != opened.GetPosition() + moveBy) return;
        SizeButton* grip = SizeGrip(dialog);
        ASSERT_NE(nullptr, grip);
        const wxPoint from = grip->ClientToScreen(wxPoint(grip->GetSize().x / 2, grip->GetSize().y / 2));
        // In steps, as a hand moves: the window grows by the drag exactly, however late it takes
        // each size, and that is what the dialog records.
        person.Drag(from, from + wxPoint(growBy.x, growBy.y), 4, [&] {
          resized = screen.OuterRect(kTitle);
          return resized == wxRect(moved.GetPosition(), moved.GetSize() + growBy) &&
                 dialog.GetRecordedRect() == resized;
        });
      });
    });
    if (c.stored) {
      EXPECT_EQ(Text(c.rect), Text(asked));
    } else {
      EXPECT_EQ(int(display.y * 0.8), asked.height);
      EXPECT_LE(int(display.x * 0.8), asked.width);
      EXPECT_EQ(Text(wxRect((display.x - asked.width) / 2, (display.y - asked.height) / 2, asked.width,
                            asked.height)),
                Text(asked));
    }
    EXPECT_EQ(Text(asked), Text(opened));
    EXPECT_EQ(Text(asked), Text(recorded));
    EXPECT_EQ(Text(wxRect(asked.GetPosition() + moveBy, asked.GetSize())), Text(moved));
    const wxRect expected = resized;
    EXPECT_EQ(Text(wxRect(moved.GetPosition(), moved.GetSize() + growBy)), Text(resized));
    EXPECT_EQ(asked.GetPosition() + moveBy, expected.GetPosition());
    EXPECT_LT(asked.width, expected.width);
    EXPECT_GT(asked.height, expected.height);
    EXPECT_EQ(Text(expected), Text(StoredRect()));
    // The next dialog opens where the person left the last one.
    wxRect reopened;
    dialogtest::InStart(LargeSample(), [&](FilterRecord* record, DynamicParametersHostIPM& store,
                                           IPMFilterRegistry& registry) {
      store.SetString("SelectedFilter", kVignette, false);
      VUROzizDialog dialog(nullptr, &store, record, &registry);
      RunSteps(dialog, [&] { reopened = SettledAt(expected); });
    });
    EXPECT_EQ(Text(expected), Text(reopened));
    EXPECT_EQ(Text(expected), Text(StoredRect()));
  }
}

// At 1:1 Space held gives the hand to the arrow and zoom tools: a drag pans the preview by the drag
// exactly, and on release of Space the tool is the chosen one again. The loupe hears Space too: its
// eyedropper's pick tool shows the hand while Space is held.
TEST_F(PersonDisplay, SpaceHeldAndADragPanThePreviewAndTheLoupeByTheDrag) {
  struct Case {
    const char* what;
    int toolKey;    // the key that picks the control bar's tool
    int tool;       // the main preview's tool it gives
    bool loupe;     // the loupe with the eyedropper's pick tool instead
  } cases[] = {
      {"arrow", 'a', 2, false},
      {"zoom", 'z', 3, false},
      {"loupe", 'a', 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogtest::InStart(LargeSample(), [&](FilterRecord* record, DynamicParametersHostIPM& store,
                                           IPMFilterRegistry& registry) {
      store.SetString("SelectedFilter", kVignette, false);
      VUROzizDialog dialog(nullptr, &store, record, &registry);
      Person person;
      bool spaceSeen = false, spaceReleased = false;
      int toolWithSpace = -1, toolAfter = -1;
      double before[2] = {0, 0}, after[2] = {0, 0}, expected[2] = {0, 0};
      RunSteps(dialog, [&] {
        Preview* main = dialog.GetPreview();
        ASSERT_TRUE(PumpUntil([&] { return !dialog.IsPlacing(); }));
        // The keys go to the dialog: the pointer rests on its control bar.
        ASSERT_TRUE(person.MoveTo(dialog.GetControlPanel()->ClientToScreen(wxPoint(4, 4))));
        person.Char(c.toolKey);
        ASSERT_TRUE(PumpUntil([&] { return main->GetTool() == c.tool; }));
        Preview* view = main;
        if (c.loupe) {
          // The loupe shows with the preview fitted; the colour eyedropper takes it.
          wxCommandEvent fit(wxEVT_COMMAND_MENU_SELECTED, 1005);
          dialog.GetEventHandler()->ProcessEvent(fit);
          ASSERT_TRUE(PumpUntil([&] { return dialog.GetNavigator()->IsLoupeMode(); }));
          wxCommandEvent button(wxEVT_COMMAND_BUTTON_CLICKED, wxID_ANY);
          button.SetString("eyedropper.viewColor");
          dialog.HandleControlEvent(button, kVignette + ".tint.eyedropper");
          view = dialog.GetNavigator()->GetInnerPreview();
          ASSERT_EQ(5, view->GetTool());
        } else {
          wxCommandEvent full(wxEVT_COMMAND_MENU_SELECTED, 1006);
          dialog.GetEventHandler()->ProcessEvent(full);
          int num = 0, denom = 0;
          main->GetScale(&num, &denom);
          ASSERT_EQ(1, num);
          ASSERT_EQ(1, denom);
        }
        const int chosen = view->GetEffectiveTool();
        const wxRect area = view->GetGeometry().GetImageArea();
        // Off the centre, where the filter's own point may lie.
        const wxPoint from = view->ClientToScreen(area.GetPosition() + wxPoint(area.width * 2 / 3, area.height * 2 / 3));
        const wxPoint drag(-40, -24);
        ASSERT_TRUE(person.MoveTo(from));
        person.KeyDown(WXK_SPACE);
        spaceSeen = PumpUntil([&] { return view->GetEffectiveTool() == 1 && main->IsSpaceHeld(); });
        toolWithSpace = view->GetEffectiveTool();
        view->GetViewCentre(&before[0], &before[1]);
        int num = 1, denom = 1;
        view->GetScale(&num, &denom);
        expected[0] = before[0] - double(drag.x * denom) / num;
        expected[1] = before[1] - double(drag.y * denom) / num;
        // The loupe's pick tool takes a press with the event's own keys: there Space shows the hand
        // while the pointer rests, and a press still picks.
        if (!c.loupe)
          person.Drag(from, from + drag, 4, [&] {
            view->GetViewCentre(&after[0], &after[1]);
            return after[0] == expected[0] && after[1] == expected[1];
          });
        person.KeyUp(WXK_SPACE);
        spaceReleased = PumpUntil([&] { return !main->IsSpaceHeld() && view->GetEffectiveTool() == chosen; });
        toolAfter = view->GetEffectiveTool();
      });
      EXPECT_TRUE(spaceSeen);
      EXPECT_EQ(1, toolWithSpace);
      if (!c.loupe) {
        EXPECT_EQ(expected[0], after[0]);
        EXPECT_EQ(expected[1], after[1]);
        EXPECT_NE(before[0], after[0]);  // the drag had room to pan
      }
      EXPECT_TRUE(spaceReleased);
      EXPECT_EQ(c.loupe ? 4 : c.tool, toolAfter);
    });
  }
}

// Space alone does nothing else: the dialog's Space key takes it, so the button or the filter
// list that has the keyboard is not pressed, and the dialog stays open.
TEST_F(PersonDisplay, SpaceOnItsOwnPressesNothing) {
  dialogtest::InStart(LargeSample(), [&](FilterRecord* record, DynamicParametersHostIPM& store,
                                         IPMFilterRegistry& registry) {
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    Person person;
    wxString filterBefore, filterAfter;
    int toolBefore = -1, toolAfter = -1, spaceKeys = 0;
    bool openAfter = false, spaceWasHeld = false;
    const int code = RunSteps(dialog, [&] {
      ASSERT_TRUE(person.MoveTo(dialog.GetControlPanel()->ClientToScreen(wxPoint(4, 4))));
      filterBefore = dialog.GetSelectedFilter();
      toolBefore = dialog.GetControlPanel()->GetTool();
      // The window with the keyboard would get Space's key-down and character if the dialog's key
      // did not take them.
      wxWindow* focus = wxWindow::FindFocus();
      ASSERT_NE(nullptr, focus);
      auto count = [&](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_SPACE) ++spaceKeys;
        e.Skip();
      };
      focus->Bind(wxEVT_KEY_DOWN, count);
      focus->Bind(wxEVT_CHAR, count);
      person.KeyDown(WXK_SPACE);
      spaceWasHeld = PumpUntil([&] { return dialog.GetPreview()->IsSpaceHeld(); });
      person.KeyUp(WXK_SPACE);
      PumpUntil([&] { return !dialog.GetPreview()->IsSpaceHeld(); });
      // Whatever Space would have done has been handled by the time a later key is.
      person.Char('h');
      PumpUntil([&] { return dialog.GetControlPanel()->GetTool() == 2; });
      filterAfter = dialog.GetSelectedFilter();
      toolAfter = dialog.GetControlPanel()->GetTool();
      openAfter = dialog.IsModal() && dialog.GetPendingEndCode() == 0;
    });
    EXPECT_TRUE(spaceWasHeld);
    EXPECT_EQ(0, spaceKeys);
    EXPECT_EQ(filterBefore, filterAfter);
    EXPECT_EQ(0, toolBefore);
    EXPECT_EQ(2, toolAfter);
    EXPECT_TRUE(openAfter);
    EXPECT_EQ(5101, code);
  });
}

namespace {

// The box of this process on the screen now, if one is shown.
MessageDialog* ShownBox() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* box = dynamic_cast<MessageDialog*>(w); box && box->IsShown()) return box;
  return nullptr;
}

// Serves the toolkit, a step at a time, while a box is up: step answers whether it is done. The
// steps are a fortieth of a second apart counted from the end of the last one, so that however
// slow a step is on a busy machine, the toolkit gets its turn to lay out and draw the box between
// two (a repeating timer that is always due would take every turn of the loop).
class WhileBoxesShow {
 public:
  explicit WhileBoxesShow(std::function<bool(MessageDialog*)> step) : step_(std::move(step)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      if (MessageDialog* box = ShownBox(); box && box->IsModal() && step_(box)) box->EndModal(wxID_CANCEL);
      timer_.StartOnce(25);
    });
    timer_.StartOnce(25);
  }

 private:
  std::function<bool(MessageDialog*)> step_;
  wxTimer timer_;
};

// Wrapped over several lines, as the favourites-limit warning is.
const char* const kLongMessage =
    "The Favorites tab can only contain 16 filters. Please remove a filter from the Favorites tab by control- or "
    "right-clicking on a filter in the Favorites Tab of the Daub Tool or by clicking on the star next to the filter "
    "name within the filter interface.";

wxRect CentredOnTheScreen(const wxSize& size) {
  const wxRect area = wxDisplay(0u).GetClientArea();
  return wxRect(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2, size.x, size.y);
}

// Within two pixels each way of the middle of the screen.
::testing::AssertionResult NearlyCentred(const wxRect& r) {
  const wxRect want = CentredOnTheScreen(r.GetSize());
  if (!r.IsEmpty() && std::abs(r.x - want.x) <= 2 && std::abs(r.y - want.y) <= 2) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "at " << Text(r) << ", centred would be " << Text(want);
}

// Where the box titled title that open shows stands on the screen once it is placed and has stood
// still for half a second (a window manager may move it a little after it maps it); the bound only
// ends a box that never stands still.
wxRect WhereTheBoxStands(const Screen& screen, const wxString& title, const std::function<void()>& open) {
  wxRect shown;
  int still = 0;
  const wxLongLong end = wxGetLocalTimeMillis() + 30000;
  WhileBoxesShow watch([&](MessageDialog* box) {
    const wxRect now = screen.OuterRect(title);
    still = !box->IsPlacing() && !now.IsEmpty() && now == shown ? still + 1 : 0;
    shown = now;
    return still >= 20 || wxGetLocalTimeMillis() > end;
  });
  open();
  return shown;
}

wxString QuickSaveTitle() { return Localizer::Translate("@VUROziz.Toolbar.QuickSaveSlotsCtrl.SaveDialog.Title"); }

// The quick-save name box as the slot row asks for a name.
void AskQuickSaveName(wxWindow* parent) {
  wxString text = "slot";
  MessageDialog::AskText(parent, QuickSaveTitle(),
                         Localizer::Translate("@VUROziz.Toolbar.QuickSaveSlotsCtrl.SaveDialog.Message"), text);
}

}  // namespace

// Every box over the dialog opens centred on the screen, its frame included, the first as every
// later one: a warning twice, the question with the do-not-show-again box, and the quick-save name
// box twice.
TEST_F(PersonDisplay, EveryMessageBoxOpensCentredOnTheScreen) {
  struct Case {
    const char* title;
    int style;
  } cases[] = {{"WARNING", 0}, {"WARNING", 0}, {"Question", 5}, {"Name", 6}, {"Name", 6}};
  std::vector<wxRect> seen;
  OverThePlacedDialog([&](VUROzizDialog& dialog) {
    for (const Case& c : cases) {
      seen.push_back(WhereTheBoxStands(screen, c.title, [&] {
        if (c.style == 6) {
          wxString text = "slot";
          MessageDialog::AskText(&dialog, c.title, "Name of the setting:", text);
        } else {
          MessageDialog box(&dialog, c.title, kLongMessage, c.style);
          box.ShowModal();
        }
      }));
    }
  });
  ASSERT_EQ(std::size(cases), seen.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(std::string(cases[i].title) + ", box " + std::to_string(i + 1));
    EXPECT_FALSE(seen[i].IsEmpty()) << "the box never showed";
    EXPECT_EQ(Text(CentredOnTheScreen(seen[i].GetSize())), Text(seen[i]));
  }
}

// Opened and answered in a row, as a person saves one setting after another, each quick-save name
// box stands centred on the screen, the thirtieth as the first. (A box whose size settled after it
// was placed was left where it was centred for its first size now and then, more often on a busy
// machine.)
TEST_F(PersonDisplay, QuickSaveNameBoxesOpenedInARowEachStandCentred) {
  constexpr int kBoxes = 30;
  std::vector<wxRect> seen;
  OverThePlacedDialog([&](VUROzizDialog& dialog) {
    for (int i = 0; i < kBoxes; ++i)
      seen.push_back(WhereTheBoxStands(screen, QuickSaveTitle(), [&] { AskQuickSaveName(&dialog); }));
  });
  ASSERT_EQ(size_t(kBoxes), seen.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE("box " + std::to_string(i + 1));
    EXPECT_TRUE(NearlyCentred(seen[i]));
  }
}

// The window manager tells a box of its place late and out of order (here: where it stood before,
// then where it stands); its size then settles: it is centred for the settled size, as nothing but
// the program placed it. A person then drags it by its title bar: when its size settles again it
// stays where they put it.
TEST_F(PersonDisplay, ABoxIsCentredForASizeThatSettlesLateUntilAPersonMovesIt) {
  if (!screen.HasWindowManager()) GTEST_SKIP() << "no window manager: nobody reports or moves a box";
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, x);
  const wxSize settle(60, 20), settleAgain(40, 0);
  const wxPoint drag(-80, -60);
  wxRect placed, settled, moved, after;
  OverThePlacedDialog([&](VUROzizDialog& dialog) {
    Person person;
    int step = 0, still = 0, reports = 0;
    wxRect seen;
    const wxLongLong end = wxGetLocalTimeMillis() + 60000;
    WhileBoxesShow watch([&](MessageDialog* box) {
      const wxRect now = screen.OuterRect(QuickSaveTitle());
      still = !box->IsPlacing() && !now.IsEmpty() && now == seen ? still + 1 : 0;
      seen = now;
      if (wxGetLocalTimeMillis() > end) return true;
      if (step == 0 && still >= 20) {
        placed = now;
        wxPoint client;
        if (!tavtest::ClientOrigin(x, box, &client)) return true;
        box->Bind(wxEVT_MOVE, [&](wxMoveEvent& e) {
          ++reports;
          e.Skip();
        });
        tavtest::ReportPlace(x, box, client - wxPoint(41, 6));
        tavtest::ReportPlace(x, box, client);
        step = 1;
      } else if (step == 1 && reports >= 2) {
        box->SetClientSize(box->GetClientSize() + settle);
        step = 2;
      } else if (step == 2 && still >= 20 && now.GetSize() == placed.GetSize() + settle) {
        settled = now;
        wxPoint client;
        if (!tavtest::ClientOrigin(x, box, &client)) return true;
        // The title bar lies between the frame's top and the client area.
        const wxPoint grab(now.x + now.width / 2, (now.y + client.y) / 2);
        const wxRect target(now.GetPosition() + drag, now.GetSize());
        person.Drag(grab, grab + drag, 4, [&] { return screen.OuterRect(QuickSaveTitle()) == target; });
        step = 3;
      } else if (step == 3 && still >= 20) {
        moved = now;
        box->SetClientSize(box->GetClientSize() + settleAgain);
        step = 4;
      } else if (step == 4 && still >= 20 && now.GetSize() == moved.GetSize() + settleAgain) {
        after = now;
        return true;
      }
      return false;
    });
    AskQuickSaveName(&dialog);
  });
  XCloseDisplay(x);
  ASSERT_TRUE(NearlyCentred(placed));
  EXPECT_EQ(placed.GetSize() + settle, settled.GetSize());
  EXPECT_TRUE(NearlyCentred(settled));
  EXPECT_EQ(Text(wxRect(settled.GetPosition() + drag, settled.GetSize())), Text(moved))
      << "the drag did not move the box";
  EXPECT_EQ(Text(wxRect(moved.GetPosition(), moved.GetSize() + settleAgain)), Text(after));
}

// A person ticks "Do not show again" with the mouse and answers the control-point question with
// Return or keypad Enter: that is Yes with the box ticked, stored, and the question is not asked
// again. Escape with the box ticked is No, and nothing is stored.
TEST_F(PersonDisplay, AKeyAnswersTheQuestionWithTheTickedBox) {
  struct Case {
    const char* what;
    int key;
    int answer;
    bool askedAgain;
  } cases[] = {
      {"Return", WXK_RETURN, dialogmsg::kYes, false},
      {"keypad Enter", WXK_NUMPAD_ENTER, dialogmsg::kYes, false},
      {"Escape", WXK_ESCAPE, dialogmsg::kNo, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wxConfigBase* prefs = wxConfigBase::Get();
    prefs->DeleteAll();
    Person person;
    int boxes = 0, still = 0, clicks = 0, keys = 0;
    wxRect seen;
    // A key the display took before the window manager gave the box the focus went elsewhere: it
    // is pressed again while the box stays up. A box still up at the deadline is given up (the
    // answer then shows how it stood) instead of waiting for ever.
    const wxLongLong deadline = wxGetLocalTimeMillis() + 60000;
    wxLongLong keyAt = 0, clickAt = 0;
    std::string givenUp;
    WhileBoxesShow answer([&](MessageDialog* box) {
      CheckBox* tick = box->GetButtonPanel()->GetCheckBox();
      if (wxGetLocalTimeMillis() > deadline) {
        givenUp = std::string("given up: ") + (box->IsPlacing() ? "placing, " : "") +
                  (clicks == 0                  ? "not clicked"
                   : tick && tick->IsChecked() ? "ticked"
                                               : "clicked " + std::to_string(clicks) + " times, not ticked") +
                  (box->IsActive() ? ", active, " : ", not active, ") + std::to_string(keys) + " keys pressed";
        return true;
      }
      if (!tick || box->IsPlacing()) return false;
      // Placed, the box is moved once more (to take in the window manager's frame, or for the size
      // it settles at), and under load the manager carries that out a while later: a click aimed
      // before then lands beside the box. So it is ticked once the screen has shown it still where
      // the toolkit put it, not if it moved while the pointer went there, and again should a click
      // have missed.
      const wxRect now = screen.OuterRect(box->GetTitle());
      still = !now.IsEmpty() && now == seen && now == box->GetScreenRect() ? still + 1 : 0;
      seen = now;
      if (!tick->IsChecked()) {
        if (still < 10 || (clickAt != 0 && wxGetLocalTimeMillis() - clickAt < 3000)) return false;
        if (clickAt == 0) ++boxes;
        const wxPoint at = tick->ClientToScreen(wxPoint(6, tick->GetSize().y / 2));
        if (!person.MoveTo(at)) return true;
        if (screen.OuterRect(box->GetTitle()) != now) return false;
        wxUIActionSimulator().MouseClick();
        ++clicks;
        clickAt = wxGetLocalTimeMillis();
        return false;
      }
      if (!box->IsActive()) return false;
      if (keyAt != 0 && wxGetLocalTimeMillis() - keyAt < 3000) return false;
      person.Char(c.key);
      ++keys;
      keyAt = wxGetLocalTimeMillis();
      return false;
    });
    const int first = dialogmsg::AskQuestion(nullptr, "Remove all control points?", "ShowWarningResetCP", true, prefs);
    EXPECT_EQ(1, boxes);
    EXPECT_EQ(c.answer, first) << givenUp;
    EXPECT_EQ(c.askedAgain, prefs->ReadBool("ShowWarningResetCP", true));
    // Asked again: shown only while the question is on.
    bool shownAgain = false;
    WhileBoxesShow refuse([&](MessageDialog*) { return shownAgain = true; });
    dialogmsg::AskQuestion(nullptr, "Remove all control points?", "ShowWarningResetCP", true, prefs);
    EXPECT_EQ(c.askedAgain, shownAgain);
  }
}

// The maximise box (here the window manager's maximise, as the title bar's button asks it) fills
// the screen; asked back, the dialog returns to the rectangle it had. Where no window manager
// runs there is no maximise box to press.
TEST_F(PersonDisplay, TheMaximiseBoxFillsTheScreenAndGivesTheDialogBack) {
  if (!screen.HasWindowManager()) GTEST_SKIP() << "no window manager, no maximise box";
  dialogtest::InStart(LargeSample(), [&](FilterRecord* record, DynamicParametersHostIPM& store,
                                         IPMFilterRegistry& registry) {
    store.SetString("SelectedFilter", kVignette, false);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    const wxRect asked = dialog.GetRecordedRect();
    wxRect opened, maximised, back;
    RunSteps(dialog, [&] {
      opened = SettledAt(asked);
      screen.Maximize(kTitle, true);
      const wxRect full = wxDisplay(0u).GetClientArea();
      PumpUntil([&] {
        maximised = screen.OuterRect(kTitle);
        return maximised == full && dialog.IsMaximized();
      });
      screen.Maximize(kTitle, false);
      PumpUntil([&] {
        back = screen.OuterRect(kTitle);
        return back == asked && dialog.GetRecordedRect() == asked;
      });
    });
    EXPECT_EQ(Text(asked), Text(opened));
    EXPECT_EQ(Text(wxDisplay(0u).GetClientArea()), Text(maximised));
    EXPECT_EQ(Text(asked), Text(back));
    EXPECT_EQ(Text(asked), Text(StoredRect()));
  });
}

// A person moves the dialog, maximises it and ends it with Cancel while it is maximised: what is
// stored is the rectangle it had before, so the next dialog opens there, not filling the screen
// without being maximised.
TEST_F(PersonDisplay, ADialogEndedMaximisedOpensNextWhereItWasBefore) {
  if (!screen.HasWindowManager()) GTEST_SKIP() << "no window manager, no maximise box";
  const wxPoint moveBy(40, 30);
  const wxRect full = wxDisplay(0u).GetClientArea();
  wxRect moved, maximised, stored, next, opened;
  bool wasMaximised = false;
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE("opening " + std::to_string(opening));
    dialogtest::InStart(LargeSample(), [&](FilterRecord* record, DynamicParametersHostIPM& store,
                                           IPMFilterRegistry& registry) {
      store.SetString("SelectedFilter", kVignette, false);
      VUROzizDialog dialog(nullptr, &store, record, &registry);
      const wxRect asked = dialog.GetRecordedRect();
      if (opening == 2) next = asked;
      Person person;
      RunSteps(dialog, [&] {
        const wxRect shown = SettledAt(asked);
        if (opening == 2) {
          opened = shown;
          return;
        }
        moved = DragByTitleBar(dialog, person, shown, moveBy);
        screen.Maximize(kTitle, true);
        PumpUntil([&] {
          maximised = screen.OuterRect(kTitle);
          return maximised == full && dialog.IsMaximized();
        });
        wasMaximised = dialog.IsMaximized();
      });
    });
    if (opening == 1) stored = StoredRect();
  }
  ASSERT_TRUE(wasMaximised);
  EXPECT_EQ(Text(full), Text(maximised));
  EXPECT_EQ(Text(moved), Text(stored));
  EXPECT_EQ(Text(moved), Text(next));
  EXPECT_EQ(Text(moved), Text(opened));
}

namespace {

// What a shown window asks the window manager for (its Motif hints: the maximise function and the
// maximise button) and, where one runs, whether the manager lets it be maximised.
struct MaximiseOffer {
  bool read = false;  // hints found, and the manager's answer too where one runs
  bool asked = false, button = false, allowed = false;
};

std::vector<unsigned long> Longs(Display* x, Window w, const char* property, Atom type) {
  std::vector<unsigned long> values;
  Atom got = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom name = XInternAtom(x, property, False);
  if (XGetWindowProperty(x, w, name, 0, 64, False, type, &got, &format, &count, &after, &data) == Success && data &&
      format == 32)
    values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
  if (data) XFree(data);
  return values;
}

MaximiseOffer OfferOf(Display* x, bool windowManager, wxWindow* w) {
  MaximiseOffer o;
  const Window id = tavtest::XWindowOf(w);
  if (!id) return o;
  // flags, functions, decorations: where the "all" bit is set, the bits named are those left out.
  const std::vector<unsigned long> hints = Longs(x, id, "_MOTIF_WM_HINTS", AnyPropertyType);
  if (hints.size() < 3) return o;
  auto has = [](unsigned long bits, unsigned long bit) { return (bits & 1) ? !(bits & bit) : (bits & bit) != 0; };
  o.asked = !(hints[0] & 1) || has(hints[1], 0x10);
  o.button = !(hints[0] & 2) || has(hints[2], 0x40);
  if (!windowManager) {
    o.read = true;
    return o;
  }
  const std::vector<unsigned long> actions = Longs(x, id, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM);
  if (actions.empty()) return o;
  o.read = true;
  for (const unsigned long a : actions)
    if (a == XInternAtom(x, "_NET_WM_ACTION_MAXIMIZE_HORZ", False) ||
        a == XInternAtom(x, "_NET_WM_ACTION_MAXIMIZE_VERT", False))
      o.allowed = true;
  return o;
}

}  // namespace

// Only the filter's dialog offers to be maximised: the message boxes and the Settings window ask the
// window manager for no maximise function and no maximise button, and a manager lets none of them be
// maximised.
TEST_F(PersonDisplay, OnlyTheFiltersDialogOffersToBeMaximised) {
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, x);
  const bool manager = screen.HasWindowManager();
  // Waits, serving the toolkit, until the window's offer can be read (the bound only ends a window
  // that never shows).
  auto offer = [&](wxWindow* w) {
    MaximiseOffer o;
    PumpUntil([&] {
      o = OfferOf(x, manager, w);
      return o.read;
    });
    return o;
  };
  MaximiseOffer dialogOffer, boxOffer, settingsOffer;
  OverThePlacedDialog([&](VUROzizDialog& dialog) {
    dialogOffer = offer(&dialog);
    // The bound only ends a window whose offer can never be read.
    const wxLongLong end = wxGetLocalTimeMillis() + 30000;
    {
      WhileBoxesShow watch([&](MessageDialog* box) {
        if (!box->IsPlacing()) boxOffer = OfferOf(x, manager, box);
        return boxOffer.read || wxGetLocalTimeMillis() > end;
      });
      MessageDialog box(&dialog, "WARNING", kLongMessage, 0);
      box.ShowModal();
    }
    wxArrayInt order;
    for (int k = 0; k < 4; ++k) order.Add(k);
    vuroziz::SettingsDialog settings(&dialog, &order, true);
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (!settings.IsModal()) return;
      if (!settings.IsPlacing()) settingsOffer = OfferOf(x, manager, &settings);
      if (settingsOffer.read || wxGetLocalTimeMillis() > end + 30000) settings.EndModal(wxID_CANCEL);
    });
    look.Start(25);
    settings.ShowModal();
  });
  XCloseDisplay(x);
  const struct {
    const char* what;
    const MaximiseOffer& offer;
    bool offered;
  } windows[] = {{"the filter's dialog", dialogOffer, true},
                 {"a message box", boxOffer, false},
                 {"the Settings window", settingsOffer, false}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.what);
    ASSERT_TRUE(w.offer.read) << "its hints were never read";
    EXPECT_EQ(w.offered, w.offer.asked);
    EXPECT_EQ(w.offered, w.offer.button);
    if (manager) {
      EXPECT_EQ(w.offered, w.offer.allowed);
    }
  }
}
