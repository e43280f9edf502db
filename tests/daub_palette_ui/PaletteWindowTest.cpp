// The palette's windows under a display: its dialog frame (collapse, sizes, saved geometry, the
// outline), the warning box and the kit's message box on the palette's frame, the filter and
// control buttons measured with their real fonts, the tab strip, the page panel, and the palette
// window built from fixture sections, written to PNGs to be looked at.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/sstream.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "../gui_kit/KitTestSupport.h"
#include "AboutBox.h"
#include "BaseButton.h"
#include "BuiltInLocalization.h"
#include "DaubTool.h"
#include "FilterBtnPanel.h"
#include "FoldPanel.h"
#include "KitFocus.h"
#include "Localizer/Localizer.h"
#include "MessageDialog.h"
#include "MessageDialogDP.h"
#include "NotebookDP.h"
#include "PaletteButtons.h"
#include "PaletteDialogBase.h"
#include "PaletteSettings.h"
#include "PopupChoice.h"
#include "Slider.h"
#include "StandardErrorOf.h"
#include "TextCtrl.h"
#include "PaletteTexts.h"
#include "QuietToolkit.h"
#include "TextualButton.h"
#include "TitleBarButton.h"
#include "WindowPicture.h"
#include "pl/test_hooks.h"

namespace fs = std::filesystem;
using kittest::At;
using kittest::Pump;
using kittest::Rgb;

namespace {

std::string ShotDir() {
  const char* bin = std::getenv("TAV_BINARY_DIR");
  const std::string dir = std::string(bin ? bin : ".") + "/palette-screenshots";
  fs::create_directories(dir);
  return dir;
}

// Writes a window (shown or not) to a PNG of the screenshot folder, painted into a picture: grabs
// of the shared display show whatever lies on top there.
void Shot(wxDialog* d, const std::string& name) {
  d->Layout();
  Pump();
  const wxBitmap picture = daub::PaintWindowPicture(d);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  EXPECT_TRUE(picture.ConvertToImage().SaveFile(ShotDir() + "/" + name + ".png", wxBITMAP_TYPE_PNG)) << name;
}

// A click on a button as the button reports it (the button may sit on a page not shown).
void Press(wxWindow* b) {
  wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, b->GetId());
  click.SetEventObject(b);
  b->GetEventHandler()->ProcessEvent(click);
}

// Presses OK (any window named by id) of a modal dialog once it runs; ends it after 3 s otherwise.
int RunModal(wxDialog* d, int id) {
  wxTimer timer;
  int ticks = 0;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!d->IsModal()) return;
    if (++ticks == 4) {
      if (wxWindow* b = d->FindWindow(id)) Press(b);
    } else if (ticks > 60) {
      d->EndModal(-1);
    }
  });
  timer.Start(50);
  const int result = d->ShowModal();
  timer.Stop();
  return result;
}

// A plain tool-framed window with a content panel.
class FramedWindow : public daub::DialogBase {
 public:
  explicit FramedWindow(int style, wxSize size = wxSize(300, 200))
      : daub::DialogBase(nullptr, wxID_ANY, daub::PaletteTitleIcon(), "Framed", style, wxPoint(100, 100), size, 0) {
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(50, 40)), 1, wxEXPAND);
    SetFrameSizer(content);
  }
  int painted = 0;
  wxRect lastInner;
  void PaintBackground(wxDC&, const wxRect& inner) override {
    ++painted;
    lastInner = inner;
  }
};

class PaletteUi : public ::testing::Test {
 protected:
  void SetUp() override {
    Localizer::CreateWithTag("en", "us", "us", true);
    Localizer::LoadText(daub::BuiltInDaubKitTable(), "@DaubKit");
    Localizer::LoadText(std::string("<localization><key name=\"DialogButtons\"><key name=\"OK\"><key name=\"Label\">"
                                    "<language regioncode=\"en:us\">OK</language></key></key></key></localization>"),
                        "@CommonCtrl");
  }
  void TearDown() override {
    Localizer::Destroy();
    Pump();
  }
};

}  // namespace

// ---- the dialog frame ----

TEST_F(PaletteUi, ToolFrameCollapsesToItsTitleBarAndExpandsOnTheNextResize) {
  auto* w = new FramedWindow(daub::FrameStyleToolButtons);
  w->Show();
  Pump();
  EXPECT_EQ(wxSize(300, 200), w->GetSize());
  int top = 0, bottom = 0, left = 0, right = 0;
  w->GetFrameBorders(&top, &bottom, &left, &right);
  EXPECT_EQ(16, top);
  EXPECT_EQ(2, bottom);
  EXPECT_EQ(2, left);
  EXPECT_EQ(2, right);
  ASSERT_NE(nullptr, w->GetCloseButton());
  EXPECT_EQ(wxID_CANCEL, w->GetCloseButton()->GetId());
  EXPECT_EQ(wxID_ICONIZE_FRAME, w->GetCollapseButton()->GetId());
  EXPECT_FALSE(w->GetExpandButton()->IsShown());
  // The buttons sit at the right end of the title bar, 1 pixel below its top, 3 from the edge.
  EXPECT_EQ(wxPoint(300 - 3 - 15, 1), w->GetCloseButton()->GetPosition());

  w->Collapse(250);
  EXPECT_TRUE(w->IsIconized());
  EXPECT_EQ(wxSize(250, 22), w->GetSize());
  EXPECT_EQ(wxSize(300, 200), w->GetExpandedSize());
  // Saved while collapsed: the state and the expanded size.
  wxFileConfig config(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
  w->SaveGeometry(&config, "P");
  bool state = false;
  long ow = 0, oh = 0, h = 0;
  EXPECT_TRUE(config.Read("PDialogState", &state) && state);
  EXPECT_TRUE(config.Read("PDialogOWidth", &ow));
  EXPECT_TRUE(config.Read("PDialogOHeight", &oh));
  EXPECT_TRUE(config.Read("PDialogHeight", &h));
  EXPECT_EQ(300, ow);
  EXPECT_EQ(200, oh);
  EXPECT_EQ(22, h);

  // A move keeps the size (-1 is "unchanged") and, like every size setting, ends the collapsed state.
  w->SetSize(120, 130, -1, -1, 0);
  EXPECT_FALSE(w->IsIconized());
  EXPECT_EQ(wxSize(250, 22), w->GetSize());
  EXPECT_EQ(wxRect(120, 130, 250, 22), w->GetStoredRect());
  w->SetSize(-1, -1, 280, 240, 0);
  EXPECT_EQ(wxSize(280, 240), w->GetSize());
  w->SaveGeometry(&config, "P");
  EXPECT_TRUE(config.Read("PDialogState", &state));
  EXPECT_FALSE(state);
  w->Destroy();
  Pump();
}

TEST_F(PaletteUi, ExpandedSaveDoesNotCreateTheStateKey) {
  auto* w = new FramedWindow(daub::FrameStyleToolButtons);
  wxFileConfig config(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
  w->SaveGeometry(&config, "");
  EXPECT_FALSE(config.HasEntry("DialogState"));
  EXPECT_TRUE(config.HasEntry("DialogX"));
  EXPECT_TRUE(config.HasEntry("DisplayWidth"));
  w->Destroy();
  Pump();
}

TEST_F(PaletteUi, OnlyTheToolButtonsStyleCollapses) {
  auto* w = new FramedWindow(daub::FrameStyleTool);
  EXPECT_EQ(nullptr, w->GetCloseButton());
  w->Collapse(200);
  EXPECT_FALSE(w->IsIconized());
  EXPECT_EQ(wxSize(300, 200), w->GetSize());
  w->Destroy();
  Pump();
}

TEST_F(PaletteUi, FramePaintsTheInnerAreaOnlyWhileExpanded) {
  auto* w = new FramedWindow(daub::FrameStyleToolButtons);
  wxBitmap canvas(300, 200, 24);
  {
    wxMemoryDC dc(canvas);
    w->PaintFrame(dc);
  }
  EXPECT_EQ(1, w->painted);
  EXPECT_EQ(wxRect(2, 16, 296, 182), w->lastInner);
  const wxImage img = canvas.ConvertToImage();
  EXPECT_EQ((Rgb{237, 235, 233}), At(img, 150, 0));   // the first title row
  EXPECT_EQ((Rgb{212, 210, 209}), At(img, 150, 15));  // the last title row
  EXPECT_EQ((Rgb{212, 212, 212}), At(img, 0, 100));   // the left border
  EXPECT_EQ((Rgb{212, 212, 212}), At(img, 299, 100)); // the right border
  EXPECT_EQ((Rgb{212, 212, 212}), At(img, 150, 199)); // the bottom border
  w->Collapse(300);
  {
    wxMemoryDC dc(canvas);
    w->PaintFrame(dc);
  }
  EXPECT_EQ(1, w->painted);
  w->Destroy();
  Pump();
}

TEST_F(PaletteUi, OutlineHasCurvedTopCornersAndTrimmedBottomCorners) {
  const wxRegion tool = daub::FrameOutline(daub::FrameStyleToolButtons, 100, 50);
  // The 6 x 6 mask: 2, 4, 5, 5, 6, 6 inside pixels from its right edge.
  EXPECT_FALSE(tool.Contains(3, 0) == wxInRegion);
  EXPECT_TRUE(tool.Contains(4, 0) == wxInRegion);
  EXPECT_FALSE(tool.Contains(1, 1) == wxInRegion);
  EXPECT_TRUE(tool.Contains(2, 1) == wxInRegion);
  EXPECT_TRUE(tool.Contains(0, 4) == wxInRegion);
  EXPECT_FALSE(tool.Contains(96, 0) == wxInRegion);  // the mirror image on the right
  EXPECT_TRUE(tool.Contains(95, 0) == wxInRegion);
  EXPECT_FALSE(tool.Contains(0, 49) == wxInRegion);
  EXPECT_FALSE(tool.Contains(99, 49) == wxInRegion);
  EXPECT_TRUE(tool.Contains(1, 49) == wxInRegion);
  const wxRegion text = daub::FrameOutline(daub::FrameStyleTextTitle, 100, 50);
  EXPECT_FALSE(text.Contains(0, 49) == wxInRegion);
  EXPECT_FALSE(text.Contains(1, 49) == wxInRegion);
  EXPECT_TRUE(text.Contains(1, 48) == wxInRegion);
  // The 11 x 11 mask: no inside pixel in its first row, 2 in its second.
  EXPECT_FALSE(text.Contains(10, 0) == wxInRegion);
  EXPECT_TRUE(text.Contains(11, 0) == wxInRegion);
  EXPECT_TRUE(text.Contains(9, 1) == wxInRegion);
  EXPECT_FALSE(text.Contains(8, 1) == wxInRegion);
}

// ---- message boxes ----

TEST_F(PaletteUi, WarningBoxEndsWithOk) {
  auto* box = new daub::MessageDialogDP(nullptr, "A short warning.", 12345);
  EXPECT_EQ(daub::FrameStyleTool, box->GetFrameStyle());
  wxWindow* ok = box->FindWindow(wxID_OK);
  ASSERT_NE(nullptr, ok);
  EXPECT_EQ("TxtBtn", ok->GetName());
  EXPECT_EQ(wxID_OK, RunModal(box, wxID_OK));
  box->Destroy();
  Pump();
}

TEST_F(PaletteUi, WarningBoxWrapsALongMessageAndFitsAnEmptyOne) {
  auto* empty = new daub::MessageDialogDP(nullptr, "", 0);
  // The text row is as high as the icon.
  const int emptyHeight = empty->GetSize().y;
  auto* longer = new daub::MessageDialogDP(
      nullptr,
      "This warning is much longer than the width the first layout gives its text, so it is broken into "
      "several lines at its spaces, and the box grows to hold all of them.",
      0);
  EXPECT_GT(longer->GetMessageText()->GetLabel().Freq('\n'), 0);
  EXPECT_GT(longer->GetSize().y, emptyHeight);
  longer->Show();
  Shot(longer, "warning_box");
  empty->Destroy();
  longer->Destroy();
  Pump();
}

TEST_F(PaletteUi, KitMessageBoxSitsOnThePaletteFrameWithADrawnTitle) {
  auto* box = new daub::MessageDialog(nullptr, "Warning", "Add this filter to the favourites?", 0);
  EXPECT_NE(nullptr, dynamic_cast<daub::DialogBase*>(box));
  EXPECT_EQ(daub::FrameStyleTextTitle, box->GetFrameStyle());
  box->Show();
  Shot(box, "kit_message_box");
  box->Hide();
  EXPECT_EQ(wxID_OK, RunModal(box, wxID_OK));
  box->Destroy();
  Pump();
}

// The boxes the palette shows, the kit's message box, its own warning box and the about box, stand
// centred on the screen both ways (here over a palette in the screen's corner), for the size they
// have once shown: boxes that the toolkit fits once more as it shows them, and boxes that keep
// their size then (an empty message), which only their construction centres.
TEST_F(PaletteUi, BoxesStandCentredOnTheScreen) {
  FramedWindow parent(daub::FrameStyleTool);
  parent.SetSize(0, 0, 300, 200);
  parent.Show();
  Pump();
  const std::vector<std::pair<const char*, wxDialog*>> boxes = {
      {"kit box", new daub::MessageDialog(&parent, "Warning", "Add this filter to the favourites?", 0)},
      {"warning box", new daub::MessageDialogDP(&parent, "The Favorites tab can only contain 16 filters.", 0)},
      {"kit box of an empty message", new daub::MessageDialog(&parent, "Warning", "", 0)},
      {"warning box of an empty message", new daub::MessageDialogDP(&parent, "", 0)},
      {"about box", new daub::AboutBox(&parent, nullptr)}};
  for (const auto& [name, box] : boxes) {
    const wxRect seen = kittest::ShownRect(box, [](const wxRect& r) { return r == kittest::CentredOnScreen(r); });
    EXPECT_FALSE(seen.IsEmpty()) << name << " never showed";
    EXPECT_EQ(kittest::CentredOnScreen(seen).GetPosition(), seen.GetPosition())
        << name << " at " << seen.x << "," << seen.y << ", " << seen.width << "x" << seen.height;
    box->Destroy();
    Pump();
  }
}

// ---- the toolkit's log ----

// Once the toolkit layer is in, the toolkit's debug and trace lines (focus bookkeeping and the
// like) stay off outside debug builds, while errors, warnings and messages stay on.
TEST(QuietToolkitLog, NoToolkitDebugLinesOutsideDebugBuilds) {
  InstallQuietToolkit();
  const bool debugBuild = ToolkitDebugLogging();
#ifndef TAV_TEST_DEBUG_BUILD
  EXPECT_FALSE(debugBuild);
#endif
  EXPECT_EQ(debugBuild, wxLog::IsLevelEnabled(wxLOG_Debug, "wx"));
  EXPECT_EQ(debugBuild, wxLog::IsLevelEnabled(wxLOG_Trace, "wx"));
  for (wxLogLevel level : {wxLOG_Error, wxLOG_Warning, wxLOG_Message})
    EXPECT_TRUE(wxLog::IsLevelEnabled(level, "wx")) << level;
  // What a toolkit debug line would write on standard error.
  const std::string written = tavtest::StandardErrorOf([] {
    wxLogDebug("window %s lost focus", "somewhere");
    wxLog::FlushActive();
  });
  if (!debugBuild) {
    EXPECT_EQ("", written);
  }
  RemoveQuietToolkit();
}

// ---- lists in the palette's dialogs ----

// The settings' lists drop a menu. On the keyboard, Down moves the menu's highlight off the
// committed entry; then Escape closes the menu and keeps the entry, Return picks the highlighted
// one. The window stays open throughout, and OK writes what the lists show.
TEST_F(PaletteUi, SettingsListsTakeEscapeAndReturnAfterTheHighlightMoved) {
  auto* prefs = new wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
  delete wxConfigBase::Set(prefs);
  auto* d = new daub::SettingsDialog(nullptr);
  const struct {
    daub::TavWXCocoaComboBox* list;
    const char* name;
  } lists[] = {{d->GetLaunchCombo(), "launch"}, {d->GetApplyCombo(), "apply"}, {d->GetStampCombo(), "stamp"}};
  const struct {
    int key;
    const char* name;
  } keys[] = {{WXK_ESCAPE, "Escape"}, {WXK_RETURN, "Return"}};
  const size_t steps = std::size(lists) * std::size(keys);
  bool open = false;
  int highlighted = -1;
  for (const auto& l : lists) {
    l.list->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
      open = true;
      highlighted = -1;
      e.Skip();
    });
    l.list->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& e) {
      open = false;
      e.Skip();
    });
    l.list->Bind(wxEVT_MENU_HIGHLIGHT, [&](wxMenuEvent& e) {
      // The entry's row: its place among the menu's items.
      if (wxMenu* menu = e.GetMenu()) {
        int row = 0;
        for (wxMenuItem* item : menu->GetMenuItems()) {
          if (item->GetId() == e.GetMenuId()) highlighted = row;
          ++row;
        }
      }
      e.Skip();
    });
  }
  // A person's steps, one per timer tick, each waiting for what the last one caused.
  enum Phase { kClick, kOpening, kMoving, kClosing };
  Phase phase = kClick;
  size_t step = 0;
  int committed = -1, downs = 0, waited = 0, sinceMove = 0;
  bool moved = false;
  wxPoint target;
  std::vector<std::string> wrong;
  wxUIActionSimulator sim;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!d->IsModal()) return;
    if (++waited > 1000) {  // nothing moved for a long time: give up rather than hang
      wrong.push_back("stuck at step " + std::to_string(step) + " phase " + std::to_string(int(phase)));
      d->EndModal(-1);
      return;
    }
    const auto& l = lists[step / std::size(keys)];
    const auto& k = keys[step % std::size(keys)];
    const std::string what = std::string(l.name) + " " + k.name;
    switch (phase) {
      case kClick: {
        if (!moved) {
          committed = l.list->GetSelection();
          downs = 0;
          // Each click lands apart from the last, so that no two make a double click.
          const wxSize face = l.list->GetClientSize();
          target = l.list->ClientToScreen(wxPoint(step % 2 ? face.x / 4 : face.x * 3 / 4, face.y / 2));
          sim.MouseMove(target);
          moved = true;
          sinceMove = 0;
          waited = 0;
          break;
        }
        // The press waits until the display reports the pointer there (the move is sent again
        // every second until it does), and until no window holds the pointer: the simulator's
        // press comes over a connection of its own and would go to a list that still held it.
        if (wxGetMousePosition() != target) {
          if (++sinceMove % 33 == 0) sim.MouseMove(target);
          break;
        }
        if (kittest::PointerGrabbed()) break;
        sim.MouseClick();
        moved = false;
        phase = kOpening;
        waited = 0;
        break;
      }
      case kOpening:
      case kMoving:
        if (!open) break;
        if (phase == kMoving && highlighted < 0) break;  // the last Down has not arrived yet
        if (highlighted >= 0 && highlighted != committed) {
          sim.Char(k.key);
          phase = kClosing;
          waited = 0;
          break;
        }
        if (++downs > 3) {
          wrong.push_back(what + ": Down never moved the highlight off the committed entry");
          d->EndModal(-1);
          return;
        }
        highlighted = -1;
        sim.Char(WXK_DOWN);
        phase = kMoving;
        waited = 0;
        break;
      case kClosing: {
        if (open) break;
        const int expected = k.key == WXK_ESCAPE ? committed : highlighted;
        if (l.list->GetSelection() != expected)
          wrong.push_back(what + ": shows " + std::to_string(l.list->GetSelection()) + ", not " +
                          std::to_string(expected));
        waited = 0;
        if (++step == steps) {
          if (wxWindow* ok = d->FindWindow(wxID_OK)) Press(ok);
          return;
        }
        phase = kClick;
        break;
      }
    }
  });
  d->CallAfter([&] { timer.Start(30); });
  const int result = d->ShowModal();
  timer.Stop();
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
  EXPECT_EQ(wxID_OK, result) << "the window ended at step " << step;
  // Every list took its other entry with Return: open by itself -> not, a separate layer -> merge,
  // the image composite -> the active layer.
  EXPECT_EQ(0, prefs->ReadLong("PSLaunch", 9));
  EXPECT_EQ(0, prefs->ReadLong("Apply", 9));
  EXPECT_EQ(1, prefs->ReadLong("StampVisible", 9));
  d->Destroy();
  delete wxConfigBase::Set(nullptr);
  sim.MouseMove(1200, 1000);
  Pump();
}

// A person who clicks a settings list, closes it with Escape and clicks again at once gets the
// list again: the toolkit hands on a second press within the double-click time at the same spot
// as a double click alone. Two real clicks at one spot, then such a double-click press sent to the
// list itself (the desktop does not make every second real click a double click); each must drop
// the list.
TEST_F(PaletteUi, SettingsListOpensAgainOnAClickWithinTheDoubleClickTime) {
  const kittest::LongDoubleClickTime longDoubleClick;
  ASSERT_TRUE(longDoubleClick.Active());
  auto* prefs = new wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
  delete wxConfigBase::Set(prefs);
  auto* d = new daub::SettingsDialog(nullptr);
  daub::TavWXCocoaComboBox* list = d->GetApplyCombo();
  bool open = false;
  int opened = 0;
  list->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    open = true;
    ++opened;
    e.Skip();
  });
  list->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& e) {
    open = false;
    e.Skip();
  });
  enum Action { kMove, kClick, kEscape, kDoubleClickPress, kOk };
  const Action script[] = {kMove, kClick, kEscape, kClick, kEscape, kDoubleClickPress, kEscape, kOk};
  size_t step = 0;
  int waited = 0, sinceMove = 0;
  std::string stuck;
  wxUIActionSimulator sim;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!d->IsModal() || step >= std::size(script)) return;
    if (++waited > 1000) {  // about 30 s without the awaited change: give up rather than hang
      stuck = "stuck at step " + std::to_string(step) + " with " + std::to_string(opened) + " openings";
      d->EndModal(-1);
      return;
    }
    const wxPoint middle(list->GetClientSize().x / 2, list->GetClientSize().y / 2);
    const wxPoint screen = list->ClientToScreen(middle);
    switch (script[step]) {
      case kMove:
        sim.MouseMove(screen);
        sinceMove = 0;
        break;
      case kClick:
        // Waits until the display reports the pointer there (sending the move again every second
        // until it does) and no window holds the pointer any more, so the simulated press cannot
        // go to the list that just closed.
        if (open) return;
        if (wxGetMousePosition() != screen) {
          if (++sinceMove % 33 == 0) sim.MouseMove(screen);
          return;
        }
        if (kittest::PointerGrabbed()) return;
        sim.MouseClick();  // the pointer stays where it is
        break;
      case kEscape:
        if (!open) return;
        sim.Char(WXK_ESCAPE);
        break;
      case kDoubleClickPress:
        if (open) return;
        // Out of the timer's own call: the list's menu runs a loop of its own until it closes.
        d->CallAfter([list, middle] { kittest::Mouse(list, wxEVT_LEFT_DCLICK, middle); });
        break;
      case kOk:
        if (open) return;
        if (wxWindow* ok = d->FindWindow(wxID_OK)) Press(ok);
        break;
    }
    ++step;
    waited = 0;
  });
  d->CallAfter([&] { timer.Start(30); });
  const int result = d->ShowModal();
  timer.Stop();
  EXPECT_EQ("", stuck);
  EXPECT_EQ(wxID_OK, result);
  EXPECT_EQ(3, opened);
  d->Destroy();
  delete wxConfigBase::Set(nullptr);
  sim.MouseMove(1200, 1000);
  Pump();
}

// A list picked with the mouse: the pointer ends on the dropped entry, outside the list, and the
// list hears nothing of it leaving. Once the pointer is elsewhere the list's face is plain again,
// as the other lists' are; with the pointer back on it, lit.
TEST_F(PaletteUi, SettingsListsArePlainAfterAPickWithTheMouseOnceThePointerIsElsewhere) {
  auto* prefs = new wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
  delete wxConfigBase::Set(prefs);
  auto* d = new daub::SettingsDialog(nullptr);
  d->Show();
  Pump();
  daub::TavWXCocoaComboBox* lists[] = {d->GetLaunchCombo(), d->GetApplyCombo(), d->GetStampCombo()};
  daub::TavWXCocoaComboBox* picked = d->GetStampCombo();
  bool open = false;
  int highlighted = -1;
  picked->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    open = true;
    highlighted = -1;
    e.Skip();
  });
  picked->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& e) {
    open = false;
    e.Skip();
  });
  picked->Bind(wxEVT_MENU_HIGHLIGHT, [&](wxMenuEvent& e) {
    highlighted = -1;
    if (wxMenu* menu = e.GetMenu()) {
      int row = 0;
      for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->GetId() == e.GetMenuId()) highlighted = row;
        ++row;
      }
    }
    e.Skip();
  });
  const wxSize face = picked->GetClientSize();
  const wxPoint onList = picked->ClientToScreen(wxPoint(face.x / 2, face.y / 2));
  const wxPoint elsewhere = d->ClientToScreen(wxPoint(8, 8));
  const struct {
    const char* name;
    wxPoint end;
    int hover;
  } rows[] = {{"elsewhere", elsewhere, 0}, {"back on the list", onList, 1}};
  int n = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const int wanted = 1 - picked->GetSelection();
    // While the list is dropped the pointer walks down its entries, a few pixels at a time, until
    // the other one is lit, and clicks it. Each step waits until the display reports the pointer
    // there and then one tick more, so that the motion has reached the menu before the highlight
    // is read.
    wxUIActionSimulator sim;
    int y = face.y + 2, sinceMove = 0;
    bool moving = false, settled = false, clicked = false;
    wxPoint target;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (!open || clicked) return;
      if (moving) {
        if (wxGetMousePosition() != target) {
          if (++sinceMove % 33 == 0) sim.MouseMove(target);
          return;
        }
        moving = false;
        settled = false;
        return;
      }
      if (!settled) {
        settled = true;
        return;
      }
      if (highlighted == wanted) {
        sim.MouseClick();
        clicked = true;
        return;
      }
      if (y > face.y + 300) return;  // never lit: the click's bound ends the test
      target = picked->ClientToScreen(wxPoint(face.x / 4, y));
      y += 3;
      sim.MouseMove(target);
      moving = true;
      sinceMove = 0;
    });
    timer.Start(30);
    // Opened at alternate spots: no press is a double click.
    const wxPoint spot(++n % 2 ? face.x * 3 / 4 : face.x / 2, face.y / 2);
    ASSERT_TRUE(kittest::SimulateClick(picked, spot, [&] { return clicked && !open; })) << "no pick";
    timer.Stop();
    EXPECT_EQ(wanted, picked->GetSelection());
    ASSERT_TRUE(kittest::MovePointer(r.end));
    kittest::WaitFor([] { return !kittest::PointerGrabbed(); });
    Pump();
    for (daub::TavWXCocoaComboBox* list : lists)
      EXPECT_EQ(list == picked ? r.hover : 0, list->GetHoverState()) << list->GetStringSelection();
  }
  kittest::MovePointer(wxPoint(1200, 1000));
  d->Destroy();
  delete wxConfigBase::Set(nullptr);
  Pump();
}

// ---- buttons, tab strip, page panel ----

class PaletteControls : public kittest::KitTest {
 protected:
  void SetUp() override {
    kittest::KitTest::SetUp();
    panel()->SetBackgroundColour(wxColour(226, 226, 225));
  }
};

TEST_F(PaletteControls, FilterButtonFitsItsLabelWithItsOwnFont) {
  auto* b = new daub::DPFilterButton(panel(), wxID_ANY, "Graduated Neutral Density", wxDefaultPosition,
                                     wxDefaultSize, 0);
  wxFont font = b->GetFont();
  font.SetPixelSize(wxSize(0, 13));
  b->SetFont(font);
  int labelWidth = 0, h = 0, dots = 0;
  b->GetTextExtent("Graduated Neutral Density", &labelWidth, &h);
  b->GetTextExtent("...", &dots, &h);
  b->SetSize(labelWidth + 12, 18);
  EXPECT_EQ("Graduated Neutral Density", b->GetDisplayText());
  b->SetSize(labelWidth + 11, 18);
  const wxString shortened = b->GetDisplayText();
  EXPECT_TRUE(shortened.EndsWith("..."));
  int shownWidth = 0;
  b->GetTextExtent(shortened.Left(shortened.length() - 3), &shownWidth, &h);
  EXPECT_LE(shownWidth, labelWidth + 11 - 12 - dots);
  // A move passes -1 for the size: the label stays fitted to the width the button has.
  b->SetSize(5, 5, -1, -1, 0);
  EXPECT_EQ(shortened, b->GetDisplayText());
  b->SetSize(14, 18);
  EXPECT_EQ("...", b->GetDisplayText());
  // A very short name still asks for 70 pixels; every filter button is 18 high.
  auto* s = new daub::DPFilterButton(panel(), wxID_ANY, "B", wxDefaultPosition, wxDefaultSize, 0);
  EXPECT_EQ(wxSize(70, 18), s->GetBestSize());
  // A longer one asks for its width and 12 more; it may be made as narrow as "..." and 12 more,
  // and no higher than 18, whatever its font.
  EXPECT_EQ(wxSize(labelWidth + 12, 18), b->GetBestSize());
  int sDots = 0;
  s->GetTextExtent("...", &sDots, &h);
  EXPECT_EQ(wxSize(sDots + 12, 18), s->GetMinSize());
  EXPECT_EQ(wxSize(-1, 18), s->GetMaxSize());
  // The same name in a larger font is fitted with that font's widths.
  auto* large = new daub::DPFilterButton(panel(), wxID_ANY, "Graduated Neutral Density", wxDefaultPosition,
                                         wxDefaultSize, 0);
  font.SetPixelSize(wxSize(0, 26));
  large->SetFont(font);
  int largeWidth = 0;
  large->GetTextExtent("Graduated Neutral Density", &largeWidth, &h);
  ASSERT_GT(largeWidth, labelWidth + 12);
  large->SetSize(largeWidth + 12, 18);
  EXPECT_EQ("Graduated Neutral Density", large->GetDisplayText());
  large->SetSize(largeWidth + 11, 18);
  EXPECT_TRUE(large->GetDisplayText().EndsWith("...")) << large->GetDisplayText();
  EXPECT_EQ(wxSize(largeWidth + 12, 18), large->GetBestSize());
}

TEST_F(PaletteControls, FilterButtonLooks) {
  auto* b = new daub::DPFilterButton(panel(), wxID_ANY, "Foliage", wxDefaultPosition, wxSize(100, 18), 0);
  Show();
  wxImage idle = kittest::Paint(b);
  EXPECT_EQ((Rgb{255, 255, 255}), At(idle, 50, 0));
  EXPECT_EQ((Rgb{237, 237, 235}), At(idle, 50, 9));
  EXPECT_EQ((Rgb{190, 190, 189}), At(idle, 50, 17));
  b->Enable(false);
  wxImage disabled = kittest::Paint(b);
  EXPECT_EQ((Rgb{246, 246, 245}), At(disabled, 50, 0));
  EXPECT_EQ((Rgb{214, 214, 212}), At(disabled, 50, 17));
  b->Enable(true);
  b->SetHighlighted(true);
  EXPECT_EQ(0, memcmp(idle.GetData(), kittest::Paint(b).GetData(), size_t(100) * 18 * 3));
}

TEST_F(PaletteControls, FilterButtonSendsClickAndRightClick) {
  auto* b = new daub::DPFilterButton(panel(), 4321, "Foliage", wxDefaultPosition, wxSize(100, 18), 0);
  Show();
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_BUTTON_CLICKED, wxEVT_COMMAND_BUTTON_RIGHT_CLICKED});
  kittest::Click(b, wxPoint(10, 9));
  kittest::Mouse(b, wxEVT_RIGHT_DOWN, wxPoint(10, 9));
  kittest::Mouse(b, wxEVT_RIGHT_UP, wxPoint(10, 9));
  ASSERT_EQ(2u, rec.events.size());
  EXPECT_EQ(wxEVT_COMMAND_BUTTON_CLICKED, rec.events[0].type);
  EXPECT_EQ(wxEVT_COMMAND_BUTTON_RIGHT_CLICKED, rec.events[1].type);
  EXPECT_EQ(4321, rec.events[1].id);
}

// The control button with its measured best size in reach (the toolkit's own best size is held
// to the fixed maximum).
struct CtrlProbe : daub::DPCtrlButton {
  using daub::DPCtrlButton::DPCtrlButton;
  using daub::DPCtrlButton::DoGetBestSize;
};

TEST_F(PaletteControls, ControlButtonKeepsTheSizeMeasuredWithItsFirstFont) {
  const char* const icon[] = {"8 9 2 1", "  c #000000", ". c #0000ff", "........", "........", " .    ..",
                              "........", " .  ....", "........", " .    . ", "........", "........"};
  auto* b = new CtrlProbe(panel(), 1006, "Settings", icon, wxDefaultPosition, wxDefaultSize, 0);
  int w = 0, h = 0;
  b->GetTextExtent("Settings", &w, &h);
  const wxSize fixed(w + 15 + 8, 13);
  EXPECT_EQ(fixed, b->GetSize());
  EXPECT_EQ(fixed, b->GetMinSize());
  EXPECT_EQ(fixed, b->GetMaxSize());
  wxFont bigger = b->GetFont();
  bigger.SetPixelSize(wxSize(0, 20));
  b->SetFont(bigger);
  int w2 = 0;
  b->GetTextExtent("Settings", &w2, &h);
  ASSERT_NE(w, w2);
  EXPECT_EQ(wxSize(w2 + 23, 13), b->DoGetBestSize());
  EXPECT_EQ(fixed, b->GetMinSize());
  EXPECT_EQ(fixed, b->GetMaxSize());
  Show();
  const wxImage img = kittest::Paint(b);
  // The icon at (5, 2): its black pixels opaque, its blue ones showing the raised face.
  EXPECT_EQ((Rgb{237, 237, 235}), At(img, 5, 2));
  EXPECT_EQ((Rgb{0, 0, 0}), At(img, 5, 4));
  EXPECT_EQ((Rgb{237, 237, 235}), At(img, 6, 4));
  EXPECT_EQ((Rgb{0, 0, 0}), At(img, 7, 4));
}

TEST_F(PaletteControls, TabStripSelectsOnPressAndReleaseOverOneTab) {
  auto* notebook = new daub::NotebookPanelDP(panel(), 77);
  for (const char* label : {"One", "Two", "Favourites"}) {
    notebook->AddPage(new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxSize(100, 50)), label, true);
  }
  notebook->SetSize(300, 100);
  Show();
  daub::NotebookControlDP* strip = notebook->GetStrip();
  EXPECT_EQ(2, notebook->GetSelection());
  EXPECT_EQ(2, strip->GetSelectedTab());
  EXPECT_EQ(20, strip->GetBestSize().y);
  const wxRect last = strip->GetTabRect(2);
  EXPECT_EQ(strip->GetClientSize().x - 2, last.GetRight() + 1);
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_CHOICE_SELECTED});
  const wxRect first = strip->GetTabRect(0);
  const wxPoint inFirst(first.x + 3, 10), inSecond(strip->GetTabRect(1).x + 3, 10);
  // Released over another tab: nothing.
  kittest::Mouse(strip, wxEVT_MOTION, inFirst);
  kittest::Mouse(strip, wxEVT_LEFT_DOWN, inFirst);
  kittest::Mouse(strip, wxEVT_MOTION, inSecond);
  kittest::Mouse(strip, wxEVT_LEFT_UP, inSecond);
  EXPECT_EQ(2, notebook->GetSelection());
  EXPECT_TRUE(rec.events.empty());
  // Pressed and released over the first tab: selected, the page shown, one choice event.
  kittest::Mouse(strip, wxEVT_MOTION, inFirst);
  kittest::Mouse(strip, wxEVT_LEFT_DOWN, inFirst);
  kittest::Mouse(strip, wxEVT_LEFT_UP, inFirst);
  EXPECT_EQ(0, notebook->GetSelection());
  EXPECT_EQ(0, strip->GetSelectedTab());
  ASSERT_EQ(1u, rec.events.size());
  EXPECT_EQ(77, rec.events[0].id);
  EXPECT_EQ(0, rec.events[0].integer);
  // The selected tab reaches the top edge; the others start 2 pixels lower.
  EXPECT_EQ(0, strip->GetTabRect(0).y);
  EXPECT_EQ(2, strip->GetTabRect(2).y);
  // Out of range and the selected index change nothing.
  strip->SelectTab(-1);
  strip->SelectTab(3);
  strip->SelectTab(0);
  EXPECT_EQ(1u, rec.events.size());
}

TEST_F(PaletteControls, TabStripAsksForNoHeightBeforeItsFirstTab) {
  auto* strip = new daub::NotebookControlDP(panel(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
  EXPECT_EQ(0, strip->GetBestSize().y);
  strip->AddTab("One");
  EXPECT_EQ(20, strip->GetBestSize().y);
}

TEST_F(PaletteControls, PagePanelPaintsASunkenFrame) {
  auto* page = new daub::FilterBtnPanel(panel(), wxID_ANY);
  page->SetSize(10, 5);
  Show();
  const wxImage img = kittest::Paint(page, wxColour(9, 9, 9));
  const Rgb edge{190, 190, 189}, white{255, 255, 255}, corner{226, 226, 225}, inside{9, 9, 9};
  for (int x = 0; x <= 8; ++x) EXPECT_EQ(edge, At(img, x, 0)) << x;
  for (int y = 1; y <= 3; ++y) EXPECT_EQ(edge, At(img, 0, y)) << y;
  for (int y = 1; y <= 4; ++y) EXPECT_EQ(white, At(img, 9, y)) << y;
  for (int x = 1; x <= 8; ++x) EXPECT_EQ(white, At(img, x, 4)) << x;
  EXPECT_EQ(corner, At(img, 9, 0));
  EXPECT_EQ(corner, At(img, 0, 4));
  EXPECT_EQ(inside, At(img, 4, 2));
}

// ---- the palette window ----

namespace {

std::unique_ptr<daub::SectionRecord> MakeSection(const char* caption, const char* product,
                                                 const std::vector<std::pair<const char*, int>>& tabs,
                                                 const char* prefix) {
  auto s = std::make_unique<daub::SectionRecord>();
  s->caption = caption;
  s->productId = product;
  int n = 0;
  for (const auto& t : tabs) {
    s->tabCaptions.push_back(t.first);
    s->tabFilterCounts.push_back(t.second);
    for (int i = 0; i < t.second; ++i, ++n) {
      auto f = std::make_unique<daub::FilterEntry>();
      f->name = std::string(prefix) + " " + std::to_string(n);
      f->stringId = "lup3zurovivu";
      f->params = {wxString("str:SelectedFilter=lup3::") + prefix + std::to_string(n), "int:dummy=1"};
      s->filters.push_back(std::move(f));
    }
  }
  return s;
}

// What the fake host sequences were asked to do (the callback table holds plain functions).
struct FakeHost {
  std::vector<std::pair<int, int>> runs;
  std::vector<std::pair<bool, bool>> modes;
  int applies = 0, discards = 0;
  bool runPaints = true;
  int runResult = 0;
  // What happens while the filter runs (its dialog, shown by another process).
  std::function<void()> during;
};
FakeHost& Fakes() {
  static FakeHost fakes;
  return fakes;
}

class PaletteWindowTest : public PaletteUi {
 protected:
  void SetUp() override {
    PaletteUi::SetUp();
    root = fs::temp_directory_path() / ("daub_palette_ui_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "config");
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root / "system").c_str(), 1);
    prefs = new wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
    delete wxConfigBase::Set(prefs);
    Fakes() = {};
    callbacks = daub::PaletteHostCallbacks{};
    callbacks.runFilter = [](int32_t s, int32_t f, bool, bool* paint) {
      Fakes().runs.push_back({s, f});
      if (Fakes().during) Fakes().during();
      *paint = Fakes().runPaints;
      return Fakes().runResult;
    };
    callbacks.setMaskPaintMode = [](bool in, bool fill) {
      Fakes().modes.push_back({in, fill});
      return 0;
    };
    callbacks.applyEffect = [](bool, bool) {
      ++Fakes().applies;
      return 0;
    };
    callbacks.discardEffect = [](bool) {
      ++Fakes().discards;
      return 0;
    };
  }
  void TearDown() override {
    if (window) window->DestroyNow();
    window = nullptr;
    delete wxConfigBase::Set(nullptr);
    Pump();
    fs::remove_all(root);
    PaletteUi::TearDown();
  }
  void Favourites(const char* product, const char* value) {
    std::ofstream(root / "config" / (std::string(product) + ".favs")) << "FavoriteFilters=" << value << "\n";
  }
  void Build() {
    std::vector<daub::SectionRecord*> list;
    std::vector<int32_t> counts;
    for (auto& s : owned) {
      list.push_back(s.get());
      counts.push_back(int32_t(s->filters.size()));
    }
    window = new daub::DaubTool(nullptr, nullptr, &callbacks, list, counts);
  }
  daub::DPFilterButton* Button(int p) { return window->GetFilterButtons()[size_t(p)]; }

  fs::path root;
  wxFileConfig* prefs = nullptr;
  std::vector<std::unique_ptr<daub::SectionRecord>> owned;
  daub::PaletteHostCallbacks callbacks;
  daub::DaubTool* window = nullptr;
};

}  // namespace

TEST_F(PaletteWindowTest, EmptySectionListShowsOnlyTheTools) {
  pl::test::Calls::Clear();
  Build();
  EXPECT_FALSE(window->IsShown());
  EXPECT_TRUE(window->GetFilterButtons().empty());
  EXPECT_EQ(daub::kStateIdle, window->GetState());
  EXPECT_EQ("Select a filter from above", window->GetHintText());
  for (int id = daub::kIdPaint; id <= daub::kIdApply; ++id) EXPECT_FALSE(window->GetToolButton(id)->IsEnabled());
  EXPECT_FALSE(window->GetFoldPanel()->IsSectionExpanded(window->GetToolsPanel()));
  EXPECT_TRUE(window->GetToolButton(daub::kIdApply)->IsHighlighted());
  EXPECT_EQ(1u, pl::test::Calls::Count("SetFloatingLevel 5"));
  EXPECT_TRUE(window->HasFlag(wxSTAY_ON_TOP));
  // First opening: the default 200 x 350, widened to the window's minimum when that is larger.
  EXPECT_EQ(std::max(200, window->GetMinWidth()), window->GetSize().x);
  EXPECT_GE(window->GetSize().y, 350);
}

// Tab in every window of the palette goes through the kit, and stops only where the keyboard shows:
// the settings' lists, the buttons and the tabs stay out of it.
TEST_F(PaletteWindowTest, TabStopsOnlyWhereTheKeyboardShowsInEveryWindow) {
  owned.push_back(MakeSection("Effects", "com.test.fx", {{"A", 16}, {"B", 4}, {"Favourites", 0}}, "E"));
  Build();
  const std::vector<std::pair<const char*, wxWindow*>> windows = {
      {"palette", window},
      {"settings", new daub::SettingsDialog(window)},
      {"kit box", new daub::MessageDialog(window, "Warning", "Add this filter to the favourites?", 0)},
      {"warning box", new daub::MessageDialogDP(window, "The Favorites tab can only contain 16 filters.", 0)},
      {"about box", new daub::AboutBox(window, nullptr)}};
  for (const auto& [name, w] : windows) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(kitfocus::OwnsKeyboard(w));
    for (wxWindow* stop : kitfocus::Stops(w))
      EXPECT_TRUE(dynamic_cast<Slider*>(stop) || dynamic_cast<TextCtrl*>(stop))
          << "Tab stops on " << stop->GetName() << " (" << wxString(stop->GetClassInfo()->GetClassName())
          << "), which shows nothing";
    if (w != window) w->Destroy();
  }
  Pump();
}

TEST_F(PaletteWindowTest, SectionsPagesPositionsAndRefs) {
  owned.push_back(MakeSection("Tone", "com.test.tone", {{"Tone", 3}}, "T"));
  owned.push_back(MakeSection("Effects", "com.test.fx", {{"A", 16}, {"B", 4}, {"Favourites", 0}}, "E"));
  owned.push_back(MakeSection("Two tabs", "com.test.two", {{"A", 16}, {"B", 4}}, "W"));
  Favourites("com.test.fx", "lup3::E17,lup3::E2,lup3::Unknown,");
  Build();
  // 3 + 20 own + 2 favourites + 20 own buttons.
  ASSERT_EQ(45u, window->GetFilterButtons().size());
  const daub::SectionRecord& tone = *owned[0];
  const daub::SectionRecord& fx = *owned[1];
  const daub::SectionRecord& two = *owned[2];
  EXPECT_EQ(nullptr, tone.tabStrip);
  EXPECT_FALSE(tone.hasFavoritesPage);
  EXPECT_TRUE(fx.hasFavoritesPage);
  EXPECT_EQ(2, fx.favoriteCount);
  EXPECT_FALSE(two.hasFavoritesPage);
  EXPECT_EQ(0, two.favoriteCount);
  // A single tab of 3 filters: one column.
  auto* tonePage = Button(0)->GetParent();
  auto* toneGrid = dynamic_cast<wxGridSizer*>(tonePage->GetSizer()->GetItem(size_t(0))->GetSizer());
  ASSERT_NE(nullptr, toneGrid);
  EXPECT_EQ(1, toneGrid->GetCols());
  // The favourite buttons share the own buttons' ids; the ref designates the favourite button.
  const int id17 = Button(3 + 17)->GetId();
  EXPECT_EQ(id17, Button(23)->GetId());
  EXPECT_EQ("E 17", Button(23)->GetFullLabel());
  EXPECT_EQ((daub::ButtonRef{1, 17, 23, 0}), *window->FindRef(id17));
  EXPECT_EQ((daub::ButtonRef{1, 2, 24, 1}), *window->FindRef(Button(5)->GetId()));
  EXPECT_EQ((daub::ButtonRef{1, 3, 6, -1}), *window->FindRef(Button(6)->GetId()));
  // The third section starts behind the second's favourites.
  EXPECT_EQ((daub::ButtonRef{2, 0, 25, -1}), *window->FindRef(Button(25)->GetId()));
  // With favourites the section opens on its favourites tab; without, on its first.
  EXPECT_EQ(2, dynamic_cast<daub::NotebookPanelDP*>(fx.tabStrip)->GetSelection());
  EXPECT_EQ(0, dynamic_cast<daub::NotebookPanelDP*>(two.tabStrip)->GetSelection());
  // Every filter button has a 13-pixel font.
  for (daub::DPFilterButton* b : window->GetFilterButtons()) EXPECT_EQ(13, b->GetFont().GetPixelSize().y);
  // The favourites page: 2 columns, column-major.
  ASSERT_NE(nullptr, fx.favoritesGrid);
  EXPECT_EQ(2, fx.favoritesGrid->GetCols());
  EXPECT_EQ(Button(23), fx.favoritesGrid->GetItem(size_t(0))->GetWindow());
  window->Show();
  Shot(window, "palette_sections");
}

TEST_F(PaletteWindowTest, RunningAFilterFromItsButtonAndPainting) {
  owned.push_back(MakeSection("Tone", "com.test.tone", {{"Tone", 3}}, "T"));
  owned.push_back(MakeSection("Effects", "com.test.fx", {{"A", 16}, {"B", 4}, {"Favourites", 0}}, "E"));
  Build();
  window->Show();
  Pump();
  // Filter 17 of a section with a favourites page while tab 0 shows: the strip turns to tab 1.
  auto* strip = dynamic_cast<daub::NotebookPanelDP*>(owned[1]->tabStrip);
  EXPECT_EQ(0, strip->GetSelection());
  Press(Button(3 + 17));
  ASSERT_EQ(1u, Fakes().runs.size());
  EXPECT_EQ(std::make_pair(1, 17), Fakes().runs[0]);
  EXPECT_EQ(daub::kStatePainting, window->GetState());
  EXPECT_EQ(1, strip->GetSelection());
  EXPECT_TRUE(Button(20)->IsToggled());
  EXPECT_TRUE(Button(20)->IsEnabled());
  EXPECT_FALSE(Button(0)->IsEnabled());
  for (int id = daub::kIdPaint; id <= daub::kIdApply; ++id) EXPECT_TRUE(window->GetToolButton(id)->IsEnabled());
  EXPECT_TRUE(window->GetFoldPanel()->IsSectionExpanded(window->GetToolsPanel()));
  EXPECT_EQ(Localizer::Translate("@DaubKit.Hints.Brush"), window->GetHintText());
  Shot(window, "palette_painting");
  Press(window->GetToolButton(daub::kIdErase));
  ASSERT_EQ(1u, Fakes().modes.size());
  EXPECT_EQ(std::make_pair(false, false), Fakes().modes[0]);
  EXPECT_EQ(daub::kStatePainting, window->GetState());
  Press(window->GetToolButton(daub::kIdApply));
  EXPECT_EQ(1, Fakes().applies);
  EXPECT_EQ(daub::kStateIdle, window->GetState());
  EXPECT_FALSE(Button(20)->IsToggled());
  EXPECT_TRUE(Button(0)->IsEnabled());
  EXPECT_EQ(Localizer::Translate("@DaubKit.Hints.Apply"), window->GetHintText());
  Shot(window, "palette_idle_after_apply");
}

// The Brush hint is wrapped at the width it is shown at: on one line the first time painting
// starts in a new window, as every later time (the Tools section unfolds only then), and again
// when the window is made narrower.
TEST_F(PaletteWindowTest, TheBrushHintIsOneLineTheFirstTime) {
  owned.push_back(MakeSection("Tone", "com.test.tone", {{"Tone", 3}}, "T"));
  Build();
  window->SetSize(370, 350);  // wide enough for the hint on one line
  window->Show();
  Pump();
  ASSERT_FALSE(window->GetFoldPanel()->IsSectionExpanded(window->GetToolsPanel()));
  wxStaticText* hint = window->GetHintLabel();
  const wxString brush = Localizer::Translate("@DaubKit.Hints.Brush");
  for (int round = 1; round <= 2; ++round) {
    Press(Button(1));
    Pump();
    ASSERT_EQ(daub::kStatePainting, window->GetState());
    ASSERT_LT(hint->GetTextExtent(brush).x, hint->GetClientSize().x) << "the hint cannot fit on one line";
    EXPECT_EQ(brush, hint->GetLabel()) << "entry " << round << " shows the hint on more lines";
    if (round == 1) Shot(window, "palette_brush_hint_first");
    Press(window->GetToolButton(daub::kIdDiscard));
    Pump();
  }
  // A narrower window wraps the shown hint again to its new width.
  Press(Button(1));
  window->SetSize(200, 350);
  Pump();
  EXPECT_NE(brush, hint->GetLabel());
  for (const wxString& line : wxSplit(hint->GetLabel(), '\n', 0))
    EXPECT_LE(hint->GetTextExtent(line).x, hint->GetClientSize().x) << line.utf8_string();
}

// Filter names are UTF-8 in the section file: the buttons show them so whatever the process's
// locale (the tests run in the C locale).
TEST_F(PaletteWindowTest, ButtonsShowNonAsciiNamesInAnyLocale) {
  owned.push_back(MakeSection("Tone", "com.test.tone", {{"Tone", 3}}, "T"));
  const char* const names[] = {"Brillanz/W\xC3\xA4rme", "\xEB\x82\x98\xEB\xAD\x87\xEC\x9E\x8E",
                               "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAA\xE3\x83\x83\xE3\x82\xB8"};
  for (size_t i = 0; i < 3; ++i) owned[0]->filters[i]->name = names[i];
  Build();
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(wxString::FromUTF8(names[i]), Button(int(i))->GetFullLabel()) << i;
  window->Show();
  Pump();
  // A script clicks the button by the label it shows.
  EXPECT_EQ("state 2", window->ScriptCommand(std::string("click ") + names[1]));
  ASSERT_EQ(1u, Fakes().runs.size());
  EXPECT_EQ(std::make_pair(0, 1), Fakes().runs[0]);
}

// A script presses a filter button by its whole label or by the shortened one it shows, closes the
// window with its close box, and asks whether the window is still open.
TEST_F(PaletteWindowTest, ScriptClicksShownLabelsAndClosesTheWindow) {
  owned.push_back(MakeSection("Tone", "com.test.tone", {{"Tone", 3}}, "T"));
  owned[0]->filters[2]->name = "A filter whose name is far too long for its button to show whole";
  Build();
  window->Show();
  Pump();
  const wxString shown = Button(2)->GetDisplayText();
  ASSERT_TRUE(shown.EndsWith("...")) << shown;
  EXPECT_EQ("state 2", window->ScriptCommand("click " + shown.utf8_string()));
  ASSERT_EQ(1u, Fakes().runs.size());
  EXPECT_EQ(std::make_pair(0, 2), Fakes().runs[0]);
  Press(window->GetToolButton(daub::kIdApply));
  EXPECT_EQ("state 2", window->ScriptCommand("click T 1"));
  Press(window->GetToolButton(daub::kIdDiscard));
  EXPECT_EQ(0u, window->ScriptCommand("click T").find("error: no button")) << "a label's start is no label";

  EXPECT_EQ("shown", window->ScriptCommand("shown"));
  EXPECT_EQ("closed", window->ScriptCommand("close"));
  EXPECT_FALSE(window->IsShown());
  EXPECT_EQ("closed", window->ScriptCommand("shown"));
}

TEST_F(PaletteWindowTest, StatesAsATable) {
  owned.push_back(MakeSection("Tone", "com.test.tone", {{"Tone", 4}}, "T"));
  Build();
  // A run that leaves no paint mode returns to idle; tool buttons stay as they were (from 1).
  Fakes().runPaints = false;
  Press(Button(1));
  EXPECT_EQ(daub::kStateIdle, window->GetState());
  window->SelectFilterButton(1);
  EXPECT_EQ(daub::kStatePainting, window->GetState());
  window->SetState(3);
  window->SetState(-1);
  EXPECT_EQ(daub::kStatePainting, window->GetState());
  window->SetState(daub::kStateFilterRunning);
  EXPECT_EQ("T 1 selected", window->GetHintText());
  EXPECT_TRUE(window->GetToolButton(daub::kIdPaint)->IsEnabled());
  window->SetState(daub::kStateIdle);  // from 1: the tool buttons are left as they were
  EXPECT_TRUE(window->GetToolButton(daub::kIdPaint)->IsEnabled());
  window->SetState(daub::kStatePainting);
  window->SetState(daub::kStateIdle);  // from 2: disabled
  EXPECT_FALSE(window->GetToolButton(daub::kIdPaint)->IsEnabled());
}

// Counts the size events a window receives.
struct SizeEvents : wxEvtHandler {
  int seen = 0;
  void OnSize(wxSizeEvent& e) {
    ++seen;
    e.Skip();
  }
};

// Runs events until the window has the size expected, waiting for its size events rather than for
// a time. The display grants a resize after the window takes it, and under load the grant of an
// earlier resize (the collapse) can come after a later one (the expand) and set the window back to
// the earlier size, until the later grant follows: each grant arrives as a size event. False when
// the size never comes.
bool WaitForSize(wxWindow* w, const wxSize& expected) {
  SizeEvents events;
  w->Bind(wxEVT_SIZE, &SizeEvents::OnSize, &events);
  Pump();
  // Bounded only so that a size that never comes fails the test instead of hanging it.
  for (int wait = 0; w->GetSize() != expected && wait < 600; ++wait) {
    const int before = events.seen;
    for (int i = 0; i < 100 && events.seen == before; ++i) wxEventLoopBase::GetActive()->DispatchTimeout(100);
    Pump();
  }
  w->Unbind(wxEVT_SIZE, &SizeEvents::OnSize, &events);
  return w->GetSize() == expected;
}

TEST_F(PaletteWindowTest, SizeGripLimitsCollapseAndExpand) {
  owned.push_back(MakeSection("Tone", "com.test.tone", {{"Tone", 4}}, "T"));
  Build();
  window->Show();
  Pump();
  const wxSize minimum = window->GetSizer()->GetMinSize();
  window->SetSize(-1, -1, 10, 10, 0);
  EXPECT_EQ(std::max(window->GetMinWidth(), minimum.x), window->GetSize().x);
  EXPECT_EQ(minimum.y + 20, window->GetSize().y);
  window->SetSize(-1, -1, 300, 500, 0);
  ASSERT_EQ(wxSize(300, 500), window->GetSize());
  Shot(window, "palette_full");
  wxCommandEvent collapse(wxEVT_COMMAND_BUTTON_CLICKED, wxID_ICONIZE_FRAME);
  window->GetEventHandler()->ProcessEvent(collapse);
  EXPECT_TRUE(WaitForSize(window, wxSize(300, 22))) << window->GetSize().x << " x " << window->GetSize().y;
  EXPECT_TRUE(window->IsIconized());
  EXPECT_FALSE(window->FindWindowByName("sizebtn", window)->IsShown());
  EXPECT_TRUE(window->GetExpandButton()->IsShown());
  EXPECT_FALSE(window->GetCollapseButton()->IsShown());
  // The expand and close buttons stay at the right end of the title bar.
  EXPECT_EQ(wxRect(300 - 3 - 15 - 15, 1, 15, 15), window->GetExpandButton()->GetRect());
  EXPECT_EQ(wxRect(300 - 3 - 15, 1, 15, 15), window->GetCloseButton()->GetRect());
  Shot(window, "palette_collapsed");
  wxCommandEvent expand(wxEVT_COMMAND_BUTTON_CLICKED, wxID_RESTORE_FRAME);
  window->GetEventHandler()->ProcessEvent(expand);
  EXPECT_TRUE(WaitForSize(window, wxSize(300, 500))) << window->GetSize().x << " x " << window->GetSize().y;
  EXPECT_FALSE(window->IsIconized());
  EXPECT_TRUE(window->FindWindowByName("sizebtn", window)->IsShown());
  EXPECT_TRUE(window->GetCollapseButton()->IsShown());
  Shot(window, "palette_expanded_again");
}

TEST_F(PaletteWindowTest, GeometryCarriesOverToTheNextWindow) {
  owned.push_back(MakeSection("Tone", "com.test.tone", {{"Tone", 4}}, "T"));
  Build();
  window->SetSize(111, 122, 260, 420, 0);
  window->DestroyNow();
  window = nullptr;
  long x = 0, w = 0;
  EXPECT_TRUE(prefs->Read("DialogX", &x));
  EXPECT_TRUE(prefs->Read("DialogWidth", &w));
  EXPECT_EQ(111, x);
  EXPECT_EQ(260, w);
  Build();
  EXPECT_EQ(wxPoint(111, 122), window->GetPosition());
  EXPECT_EQ(wxSize(260, 420), window->GetSize());
}

// The window stands where the palette believes it stands, also on a display without a window
// manager (the suite's): centred when first opened, then where it was saved.
TEST_F(PaletteWindowTest, OpensCentredFirstAndWhereItWasSavedAfterwards) {
  owned.push_back(MakeSection("Tone", "com.test.tone", {{"Tone", 4}}, "T"));
  // Where the display shows the window's top left corner, once it has had time to get there.
  auto shownAt = [&](const wxPoint& expected) {
    wxPoint at = window->ClientToScreen(wxPoint(0, 0));
    for (int k = 0; k < 400 && at != expected; ++k) {
      Pump();
      wxMilliSleep(25);
      at = window->ClientToScreen(wxPoint(0, 0));
    }
    return at;
  };
  Build();
  window->ShowPalette();
  const wxSize display = wxGetDisplaySize();
  const wxPoint centred((display.x - 200) / 2, (display.y - 350) / 2);
  EXPECT_EQ(centred, window->GetPosition());
  EXPECT_EQ(centred, shownAt(centred));
  window->SetSize(111, 122, 260, 420, 0);
  EXPECT_EQ(wxPoint(111, 122), shownAt(wxPoint(111, 122)));
  window->DestroyNow();
  window = nullptr;
  Pump();

  Build();
  window->ShowPalette();
  EXPECT_EQ(wxPoint(111, 122), window->GetPosition());
  EXPECT_EQ(wxPoint(111, 122), shownAt(wxPoint(111, 122)));
  // Hidden (as its close box hides it) and opened again: still there.
  window->Hide();
  Pump();
  window->ShowPalette();
  EXPECT_EQ(wxPoint(111, 122), shownAt(wxPoint(111, 122)));
}

TEST_F(PaletteWindowTest, ClosingWhilePaintingWarnsAndStays) {
  owned.push_back(MakeSection("Tone", "com.test.tone", {{"Tone", 4}}, "T"));
  Build();
  window->Show();
  Pump();
  wxCommandEvent close(wxEVT_COMMAND_BUTTON_CLICKED, wxID_CANCEL);
  window->GetEventHandler()->ProcessEvent(close);
  Pump();
  EXPECT_FALSE(window->IsShown());
  window->Show();
  window->SelectFilterButton(0);
  // The warning box is answered by its OK button.
  wxTimer timer;
  bool answered = false;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* box = dynamic_cast<daub::MessageDialogDP*>(w))
        if (box->IsModal()) {
          Press(box->FindWindow(wxID_OK));
          answered = true;
        }
  });
  timer.Start(100);
  window->GetEventHandler()->ProcessEvent(close);
  timer.Stop();
  EXPECT_TRUE(answered);
  EXPECT_TRUE(window->IsShown());
  EXPECT_EQ(daub::kStatePainting, window->GetState());
}

namespace {

// A window of another client of the display, as the filter's dialog is (it runs in a process of
// its own): made on a connection of its own, so the palette's toolkit hears of it only what the
// display tells every client. The display's library is reached by name, as the kit's tests do.
class OtherClientWindow {
 public:
  explicit OtherClientWindow(const wxRect& r) {
    using Open = void* (*)(const char*);
    using Root = unsigned long (*)(void*);
    using Create = unsigned long (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned, unsigned long,
                                     unsigned long);
    using Map = int (*)(void*, unsigned long);
    const auto open = reinterpret_cast<Open>(dlsym(RTLD_DEFAULT, "XOpenDisplay"));
    const auto root = reinterpret_cast<Root>(dlsym(RTLD_DEFAULT, "XDefaultRootWindow"));
    const auto create = reinterpret_cast<Create>(dlsym(RTLD_DEFAULT, "XCreateSimpleWindow"));
    const auto map = reinterpret_cast<Map>(dlsym(RTLD_DEFAULT, "XMapRaised"));
    sync = reinterpret_cast<Sync>(dlsym(RTLD_DEFAULT, "XSync"));
    destroy = reinterpret_cast<Map>(dlsym(RTLD_DEFAULT, "XDestroyWindow"));
    close = reinterpret_cast<Close>(dlsym(RTLD_DEFAULT, "XCloseDisplay"));
    if (!open || !root || !create || !map || !sync || !destroy || !close) return;
    display = open(nullptr);
    if (!display) return;
    window = create(display, root(display), r.x, r.y, unsigned(r.width), unsigned(r.height), 0, 0, 0xffffff);
    map(display, window);
    sync(display, 0);
  }
  ~OtherClientWindow() {
    if (!display) return;
    destroy(display, window);
    sync(display, 0);
    close(display);
  }
  bool Made() const { return display && window; }

 private:
  using Sync = int (*)(void*, int);
  using Close = int (*)(void*);
  void* display = nullptr;
  unsigned long window = 0;
  Sync sync = nullptr;
  int (*destroy)(void*, unsigned long) = nullptr;
  Close close = nullptr;
};

// Moves the real pointer without running the toolkit's events, as while the palette waits for the
// filter's process: the display is asked where the pointer is until it is there (the move sent
// again every 2 s; 30 s only end a move that never arrives).
bool MoveWithoutEvents(wxUIActionSimulator& sim, const wxPoint& to) {
  for (int i = 0; i < 3000 && wxGetMousePosition() != to; ++i) {
    if (i % 200 == 0) sim.MouseMove(to);
    wxMilliSleep(10);
  }
  return wxGetMousePosition() == to;
}

}  // namespace

// The filter's dialog runs in another process while the palette waits for its answer: the person
// clicks a filter button, the dialog opens elsewhere, the pointer goes to its buttons and the
// dialog ends (OK, Brush, an error or the process gone alike). The palette's buttons then show
// the face of where the pointer really is: plain with it elsewhere, lit with it back on the button.
TEST_F(PaletteWindowTest, FilterButtonsAreLitAfterTheFiltersDialogOnlyWithThePointerOnThem) {
  owned.push_back(MakeSection("Tone", "com.test.tone", {{"Tone", 4}}, "T"));
  Build();
  window->SetSize(100, 100, 220, 400, 0);
  window->Show();
  Pump();
  // The dialog opens over the palette, under the pointer, as the filter's large dialog does; its OK
  // lies beyond the palette.
  const wxRect dialog(40, 40, 1100, 900);
  const wxPoint onDialog(1000, 880);
  wxUIActionSimulator sim;
  const struct {
    const char* name;
    bool paints;
    int result;
    bool backOnButton;
  } rows[] = {{"OK", false, 0, false},
              {"Brush", true, 0, false},
              {"Cancel, an error or the process gone", false, -128, false},
              {"OK, the pointer back on the button", false, 0, true}};
  int n = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    if (window->GetState() == daub::kStatePainting) window->SetState(daub::kStateIdle);
    Pump();
    // A button of its own for each row: two clicks on one would come as a double click.
    daub::DPFilterButton* b = Button(n++);
    const wxPoint onButton = b->ClientToScreen(wxPoint(b->GetSize().x / 2, b->GetSize().y / 2));
    bool moved = false;
    Fakes().runPaints = r.paints;
    Fakes().runResult = r.result;
    Fakes().during = [&] {
      OtherClientWindow shown(dialog);
      moved = shown.Made() && MoveWithoutEvents(sim, onDialog) &&
              (!r.backOnButton || MoveWithoutEvents(sim, onButton));
    };
    const size_t runs = Fakes().runs.size();
    ASSERT_TRUE(kittest::SimulateClick(b, wxPoint(b->GetSize().x / 2, b->GetSize().y / 2),
                                       [&] { return Fakes().runs.size() > runs; }));
    Fakes().during = nullptr;
    ASSERT_TRUE(moved);
    // Whatever the display reports of the pointer's way has arrived.
    Pump();
    kittest::WaitFor([] { return !kittest::PointerGrabbed(); });
    Pump();
    for (daub::DPFilterButton* f : window->GetFilterButtons()) {
      const bool lit = IsHoverStateCode(f->GetStateCode());
      EXPECT_EQ(r.backOnButton && f == b, lit) << f->GetFullLabel() << " shows state " << f->GetStateCode();
    }
  }
  kittest::MovePointer(wxPoint(1200, 1000));
}

namespace {

// The modal window now running and the code the last one ended with.
struct ModalWatch : wxModalDialogHook {
  ModalWatch() { Register(); }
  ~ModalWatch() override { Unregister(); }
  int Enter(wxDialog* d) override {
    current = d;
    return wxID_NONE;
  }
  void Exit(wxDialog* d) override {
    code = d->GetReturnCode();
    ++ended;
    current = nullptr;
  }
  wxDialog* current = nullptr;
  int code = 0, ended = 0;
};

// The palette's self-drawn buttons that show a hover face without the pointer on them, or a plain
// one with it.
std::vector<std::string> FacesNotWhereThePointerIs(wxWindow* root) {
  std::vector<std::string> wrong;
  const wxPoint pointer = wxGetMousePosition();
  std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
    for (wxWindow* child : w->GetChildren()) {
      if (auto* b = dynamic_cast<BaseButton*>(child)) {
        const bool on = b->IsShownOnScreen() && b->GetScreenRect().Contains(pointer);
        if (IsHoverStateCode(b->GetStateCode()) != on)
          wrong.push_back(b->GetLabel().utf8_string() + " (id " + std::to_string(b->GetId()) + ") shows state " +
                          std::to_string(b->GetStateCode()));
      }
      walk(child);
    }
  };
  walk(root);
  return wrong;
}

}  // namespace

// Every box the palette opens, opened as a person does (a real click on the palette) and ended by
// a real key with the pointer on the box, as a display without a window manager gives it the
// keyboard: the warning box on Return, keypad Enter (as OK) and Escape, the about box on Escape and
// space, the settings on Escape (Cancel: a changed choice is not stored) and Return (OK: it is),
// the favourites question on Return (Yes)
// and Escape (No). Afterwards every button of the palette shows the face of where the pointer is.
TEST_F(PaletteWindowTest, ItsBoxesEndOnTheKeysAPersonExpectsAndLeaveThePaletteButtonsPlain) {
  owned.push_back(MakeSection("Effects", "com.test.fx", {{"A", 4}, {"Favourites", 0}}, "E"));
  Build();
  window->SetSize(100, 100, 220, 400, 0);
  window->Show();
  Pump();
  wxWindow* closeBox = window->FindWindow(wxID_CANCEL);
  wxWindow* settings = window->FindWindow(daub::kIdSettings);
  ASSERT_TRUE(closeBox && settings);
  enum Opener { kCloseBox, kTitleIcon, kSettings, kRightClick };
  // The settings rows change the apply list before the key; the stored "Apply" preference after it
  // (9: nothing stored) tells whether the key wrote the choices.
  constexpr long kNoChange = -1;
  const struct {
    const char* name;
    bool painting;
    Opener opener;
    int key;
    int code;
    long apply;
  } rows[] = {{"warning box, Return", true, kCloseBox, WXK_RETURN, wxID_OK, kNoChange},
              {"warning box, keypad Enter", true, kCloseBox, WXK_NUMPAD_ENTER, wxID_OK, kNoChange},
              {"warning box, Escape", true, kCloseBox, WXK_ESCAPE, wxID_CANCEL, kNoChange},
              {"about box, Escape", false, kTitleIcon, WXK_ESCAPE, wxID_OK, kNoChange},
              {"about box, space", false, kTitleIcon, WXK_SPACE, wxID_OK, kNoChange},
              {"settings, Escape", false, kSettings, WXK_ESCAPE, wxID_CANCEL, 9},
              {"settings, Return", false, kSettings, WXK_RETURN, wxID_OK, 0},
              {"favourite question, Return", false, kRightClick, WXK_RETURN, wxID_YES, kNoChange},
              {"favourite question, Escape", false, kRightClick, WXK_ESCAPE, wxID_NO, kNoChange}};
  ASSERT_FALSE(prefs->HasEntry("Apply"));  // the settings open on a separate layer (1)
  ModalWatch watch;
  wxUIActionSimulator sim;
  int n = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    window->SetState(r.painting ? daub::kStatePainting : daub::kStateIdle);
    if (r.painting) window->SelectFilterButton(0);
    Pump();
    // Once the box is on the screen and settled, the pointer goes onto it and the key is pressed.
    enum Phase { kSettle, kMoving, kKey, kWaiting } phase = kSettle;
    int ticks = 0, sinceMove = 0;
    wxPoint target;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      wxDialog* box = watch.current;
      if (!box || !box->IsShownOnScreen()) return;
      switch (phase) {
        case kSettle:
          if (++ticks < 8) return;
          target = box->ClientToScreen(wxPoint(30, 10));
          sim.MouseMove(target);
          phase = kMoving;
          sinceMove = 0;
          return;
        case kMoving:
          if (wxGetMousePosition() != target) {
            if (++sinceMove % 33 == 0) sim.MouseMove(target);
            return;
          }
          phase = kKey;
          return;
        case kKey:
          if (r.apply != kNoChange) {
            auto* settingsBox = dynamic_cast<daub::SettingsDialog*>(box);
            if (!settingsBox) {
              ADD_FAILURE() << "not the settings";
              box->EndModal(-1);
              return;
            }
            daub::TavWXCocoaComboBox* apply = settingsBox->GetApplyCombo();
            apply->SetSelection(1 - apply->GetSelection());
          }
          sim.Char(r.key);
          phase = kWaiting;
          ticks = 0;
          return;
        case kWaiting:
          if (++ticks > 1000) box->EndModal(-1);  // about 30 s: the key did not end it
          return;
      }
    });
    timer.Start(30);
    // Clicks on one opener land apart: none is taken for the second press of a double click.
    const bool left = ++n % 2;
    const int ended = watch.ended;
    auto done = [&] { return watch.ended > ended; };
    switch (r.opener) {
      case kCloseBox:
        ASSERT_TRUE(kittest::SimulateClick(closeBox, wxPoint(left ? 3 : 11, 7), done));
        break;
      case kTitleIcon:
        ASSERT_TRUE(kittest::SimulateClick(window, wxPoint(left ? 12 : 30, 8), done));
        break;
      case kSettings:
        ASSERT_TRUE(kittest::SimulateClick(settings, wxPoint(left ? 4 : settings->GetSize().x - 4, 6), done));
        break;
      case kRightClick: {
        daub::DPFilterButton* b = Button(n % 4);
        ASSERT_TRUE(kittest::MovePointer(b->ClientToScreen(wxPoint(10, 9))));
        ASSERT_TRUE(kittest::WaitFor([] { return !kittest::PointerGrabbed(); }));
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        ASSERT_TRUE(kittest::WaitFor(done));
        break;
      }
    }
    timer.Stop();
    EXPECT_EQ(r.code, watch.code);
    if (r.apply != kNoChange) {
      EXPECT_EQ(r.apply, prefs->ReadLong("Apply", 9));
    }
    Pump();
    EXPECT_EQ(std::vector<std::string>(), FacesNotWhereThePointerIs(window));
  }
  EXPECT_EQ(1, owned[0]->favoriteCount);
  kittest::MovePointer(wxPoint(1200, 1000));
}

// ---- favourites, settings, the pop-up choice and the about box ----

namespace {

// Answers the next modal dialog by pressing the window of that id; false when none ran.
struct ModalAnswer {
  explicit ModalAnswer(int id_) : id(id_) {
    timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w))
          if (d->IsModal()) {
            // The message as one line, however the box wrapped it.
            if (auto* box = dynamic_cast<daub::MessageDialog*>(d)) {
              wxString text = box->GetMessageText()->GetLabel();
              text.Replace("\n", " ");
              messages.push_back(text);
            }
            if (before) before();
            // A box without that button (another box than the one expected) is closed all the same.
            if (wxWindow* b = d->FindWindow(id))
              Press(b);
            else
              d->EndModal(wxID_CANCEL);
            ++answered;
          }
    });
    timer.Start(100);
  }
  ~ModalAnswer() { timer.Stop(); }
  int id;
  int answered = 0;
  std::vector<wxString> messages;
  std::function<void()> before;  // run as the box is found, before it is answered
  wxTimer timer;
};

void RightClick(wxWindow* b) {
  wxCommandEvent click(wxEVT_COMMAND_BUTTON_RIGHT_CLICKED, b->GetId());
  click.SetEventObject(b);
  b->GetEventHandler()->ProcessEvent(click);
}

std::string FavsFile(const fs::path& root, const char* product) {
  std::ifstream in(root / "config" / (std::string(product) + ".favs"));
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(PaletteWindowTest, FavouriteToggleAddsRemovesAndKeepsOtherPositions) {
  owned.push_back(MakeSection("Effects", "com.test.fx", {{"A", 16}, {"B", 4}, {"Favourites", 0}}, "E"));
  owned.push_back(MakeSection("Tone", "com.test.tone", {{"Tone", 3}}, "T"));
  // The questions were silenced before ("do not show again" with Yes): both act as Yes.
  prefs->Write("@Common.DialogButtons.NotAgain.Label", false);
  Build();
  const int toneId = Button(20)->GetId();
  EXPECT_EQ((daub::ButtonRef{1, 0, 20, -1}), *window->FindRef(toneId));
  RightClick(Button(5));
  Pump();
  ASSERT_EQ(24u, window->GetFilterButtons().size());
  EXPECT_EQ(1, owned[0]->favoriteCount);
  EXPECT_NE(std::string::npos, FavsFile(root, "com.test.fx").find("FavoriteFilters=lup3::E5,"));
  EXPECT_EQ((daub::ButtonRef{0, 5, 20, 0}), *window->FindRef(Button(5)->GetId()));
  EXPECT_EQ((daub::ButtonRef{1, 0, 21, -1}), *window->FindRef(toneId));  // moved up by one
  RightClick(Button(17));
  Pump();
  EXPECT_NE(std::string::npos, FavsFile(root, "com.test.fx").find("FavoriteFilters=lup3::E5,lup3::E17,"));
  EXPECT_EQ((daub::ButtonRef{0, 17, 21, 1}), *window->FindRef(Button(17)->GetId()));
  EXPECT_EQ((daub::ButtonRef{1, 0, 22, -1}), *window->FindRef(toneId));
  // Removing by a right-click on the favourite button itself: the button goes once its event is
  // over, the own button's ref is back and the other section is back in place.
  daub::DPFilterButton* favourite = Button(20);
  EXPECT_EQ("E 5", favourite->GetFullLabel());
  wxWeakRef<daub::DPFilterButton> gone(favourite);
  RightClick(favourite);
  Pump();
  EXPECT_FALSE(gone);
  ASSERT_EQ(24u, window->GetFilterButtons().size());
  EXPECT_EQ(1, owned[0]->favoriteCount);
  EXPECT_EQ((daub::ButtonRef{0, 5, 5, -1}), *window->FindRef(Button(5)->GetId()));
  EXPECT_EQ((daub::ButtonRef{0, 17, 20, 0}), *window->FindRef(Button(17)->GetId()));
  EXPECT_EQ((daub::ButtonRef{1, 0, 21, -1}), *window->FindRef(toneId));
  EXPECT_NE(std::string::npos, FavsFile(root, "com.test.fx").find("FavoriteFilters=lup3::E17,"));
  // A right-click in a section without a favourites page does nothing.
  RightClick(Button(21));
  Pump();
  EXPECT_EQ(24u, window->GetFilterButtons().size());
  window->Show();
  Shot(window, "palette_favourites");
}

// The shared fixture that the filter dialog's test reads too: the palette finds the same
// favourites (the user's copy over the system copy, a last entry without its comma) and makes a
// button for each that names one of its filters.
TEST_F(PaletteWindowTest, FavouritesOfTheProductsFileAsTheFilterDialogReadsThem) {
  const std::string fixture = std::string(std::getenv("TAV_SOURCE_DIR")) + "/tests/daub_palette_ui/favorites_fixture";
  setenv("XDG_CONFIG_DIRS", (fixture + "/system").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (fixture + "/user").c_str(), 1);
  owned.push_back(MakeSection("Lumen", "com.tavsoftware.lup3zurovivu", {{"All", 3}, {"Favourites", 0}}, "X"));
  const char* names[] = {"Fog", "Foliage", "Vignette"};
  for (size_t i = 0; i < 3; ++i) {
    owned[0]->filters[i]->name = names[i];
    owned[0]->filters[i]->params = {wxString("str:SelectedFilter=lup3::") + names[i]};
  }
  Build();
  EXPECT_EQ((std::vector<wxString>{"str:SelectedFilter=lup3::Foliage", "str:SelectedFilter=",
                                   "str:SelectedFilter=lup3::Vignette"}),
            window->LoadFavorites(0));
  ASSERT_EQ(5u, window->GetFilterButtons().size());
  EXPECT_EQ(2, owned[0]->favoriteCount);
  EXPECT_EQ("Foliage", Button(3)->GetFullLabel());
  EXPECT_EQ("Vignette", Button(4)->GetFullLabel());
  EXPECT_EQ((daub::ButtonRef{0, 2, 4, 1}), *window->FindRef(Button(2)->GetId()));
}

// A list of sixteen entries takes no more: the limit counts the entries, those naming no filter
// (no button) too.
TEST_F(PaletteWindowTest, SeventeenthFavouriteIsRefusedWithAWarning) {
  struct Case {
    const char* name;
    const char* list;
    int buttons;
  } cases[] = {
      {"sixteen buttons",
       "lup3::E0,lup3::E1,lup3::E2,lup3::E3,lup3::E4,lup3::E5,lup3::E6,lup3::E7,lup3::E8,lup3::E9,"
       "lup3::E10,lup3::E11,lup3::E12,lup3::E13,lup3::E14,lup3::E15,",
       16},
      {"fifteen buttons, one entry naming none",
       "lup3::E0,lup3::E1,lup3::E2,lup3::E3,lup3::Gone,lup3::E5,lup3::E6,lup3::E7,lup3::E8,lup3::E9,"
       "lup3::E10,lup3::E11,lup3::E12,lup3::E13,lup3::E14,lup3::E15,",
       15},
  };
  prefs->Write("@Common.DialogButtons.NotAgain.Label", false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owned.clear();
    owned.push_back(MakeSection("Effects", "com.test.fx", {{"A", 16}, {"B", 4}, {"Favourites", 0}}, "E"));
    Favourites("com.test.fx", c.list);
    Build();
    ASSERT_EQ(c.buttons, owned[0]->favoriteCount);
    const std::string before = FavsFile(root, "com.test.fx");
    {
      ModalAnswer ok(wxID_OK);
      RightClick(Button(18));
      EXPECT_EQ(1, ok.answered);
    }
    EXPECT_EQ(before, FavsFile(root, "com.test.fx"));
    EXPECT_EQ(c.buttons, owned[0]->favoriteCount);
    EXPECT_EQ((daub::ButtonRef{0, 18, 18, -1}), *window->FindRef(Button(18)->GetId()));
    window->DestroyNow();
    window = nullptr;
    Pump();
  }
}

namespace {

// The product's section with two filters a person knows, Vignette and Fog, as its last two.
std::unique_ptr<daub::SectionRecord> LumenSection() {
  auto section = MakeSection("Lumen", "com.tavsoftware.lup3zurovivu", {{"A", 16}, {"B", 4}, {"Favourites", 0}}, "E");
  section->filters[18]->name = "Vignette";
  section->filters[18]->params = {"str:SelectedFilter=lup3::Vignette"};
  section->filters[19]->name = "Fog";
  section->filters[19]->params = {"str:SelectedFilter=lup3::Fog"};
  return section;
}

std::string FavouritesValue(const std::vector<std::string>& ids) {
  std::string value;
  for (const std::string& id : ids) value += "lup3::" + id + ",";
  return value;
}

}  // namespace

// A list written elsewhere is shown whole: a button for each entry that names a filter, in the
// file's order, in two columns of (count + 1) / 2 rows filled column by column, when the window is
// made and at every rebuild; the file keeps the list as it was.
TEST_F(PaletteWindowTest, AFavouritesPageShowsEveryEntryOfItsFile) {
  std::vector<std::string> sixteen, forty;
  for (int n = 0; n < 16; ++n) sixteen.push_back("E" + std::to_string(n));
  for (int n = 0; n < 40; ++n) forty.push_back(n % 20 == 18 ? "Vignette" : n % 20 == 19 ? "Fog" : "E" + std::to_string(n % 20));
  std::vector<std::string> eighteen = sixteen;
  eighteen.push_back("Vignette");
  eighteen.push_back("Fog");
  std::vector<std::string> withUnknown = forty;
  withUnknown.insert(withUnknown.begin() + 7, "Unknown");  // names no filter: no button
  struct Case {
    const char* name;
    std::vector<std::string> ids;
    size_t buttons;
  } cases[] = {
      {"five", {"E0", "E1", "E2", "E3", "E4"}, 5},
      {"sixteen", sixteen, 16},
      {"eighteen, Vignette and Fog last", eighteen, 18},
      {"forty, each filter twice, one naming none", withUnknown, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owned.clear();
    owned.push_back(LumenSection());
    const std::string value = FavouritesValue(c.ids);
    Favourites("com.tavsoftware.lup3zurovivu", value.c_str());
    Build();
    for (const bool rebuilt : {false, true}) {
      SCOPED_TRACE(rebuilt ? "rebuilt" : "made");
      if (rebuilt) {
        window->RebuildSectionButtons(0);
        Pump();
      }
      ASSERT_EQ(int(c.buttons), owned[0]->favoriteCount);
      ASSERT_EQ(20 + c.buttons, window->GetFilterButtons().size());
      size_t k = 0;
      for (const std::string& id : c.ids) {
        if (id == "Unknown") continue;
        EXPECT_EQ(id == "Vignette" || id == "Fog" ? id : "E " + id.substr(1), Button(int(20 + k))->GetFullLabel());
        // Lettered as the filters' own buttons.
        EXPECT_EQ(Button(0)->GetFont().GetNativeFontInfoDesc(), Button(int(20 + k))->GetFont().GetNativeFontInfoDesc());
        ++k;
      }
      // Column by column: row r holds favourite r and favourite rows + r.
      const size_t rows = (c.buttons + 1) / 2;
      wxGridSizer* grid = owned[0]->favoritesGrid;
      ASSERT_EQ(2 * rows, grid->GetItemCount());
      for (size_t r = 0; r < rows; ++r) {
        EXPECT_EQ(Button(int(20 + r)), grid->GetItem(2 * r)->GetWindow());
        EXPECT_EQ(rows + r < c.buttons ? Button(int(20 + rows + r)) : nullptr, grid->GetItem(2 * r + 1)->GetWindow());
      }
    }
    EXPECT_EQ("FavoriteFilters=" + value + "\n", FavsFile(root, "com.tavsoftware.lup3zurovivu"));
    window->DestroyNow();
    window = nullptr;
    Pump();
  }
}

// Eighteen favourites written elsewhere, Vignette and Fog last: the page shows all of them, and a
// right-click on Vignette's and then Fog's button there asks the delete question and removes each
// from the file, which keeps the others in their order; the page then differs from the one with
// eighteen. A filter added while the list holds sixteen or more is refused with the warning.
TEST_F(PaletteWindowTest, AFavouriteOnTheFavoritesPageIsRemovedByItsRightClick) {
  owned.push_back(LumenSection());
  std::vector<std::string> sixteen;
  for (int n = 0; n < 16; ++n) sixteen.push_back("E" + std::to_string(n));
  Favourites("com.tavsoftware.lup3zurovivu", (FavouritesValue(sixteen) + "lup3::Vignette,lup3::Fog,").c_str());
  Build();
  window->Show();
  ASSERT_EQ(18, owned[0]->favoriteCount);
  ASSERT_EQ(2, dynamic_cast<daub::NotebookPanelDP*>(owned[0]->tabStrip)->GetSelection());
  const wxImage eighteen = daub::PaintWindowPicture(window).ConvertToImage();
  const std::string before = FavsFile(root, "com.tavsoftware.lup3zurovivu");
  {
    ModalAnswer yes(wxID_YES);
    RightClick(Button(17));  // E 17, no favourite
    EXPECT_EQ(2, yes.answered);
    EXPECT_EQ((std::vector<wxString>{Localizer::Translate("@DaubKit.WarningsErrors.WarningAddToFav"),
                                     Localizer::Translate("@DaubKit.WarningsErrors.WarningTooManyFavsMAC")}),
              yes.messages);
  }
  EXPECT_EQ(before, FavsFile(root, "com.tavsoftware.lup3zurovivu"));
  EXPECT_EQ(18, owned[0]->favoriteCount);
  for (const char* name : {"Vignette", "Fog"}) {
    SCOPED_TRACE(name);
    // The favourite button of that name on the page.
    daub::DPFilterButton* favourite = nullptr;
    for (int p = 20; p < 20 + owned[0]->favoriteCount; ++p)
      if (Button(p)->GetFullLabel() == name) favourite = Button(p);
    ASSERT_NE(nullptr, favourite);
    ASSERT_NE(-1, window->FindRef(favourite->GetId())->favorite);
    ModalAnswer yes(wxID_YES);
    RightClick(favourite);
    EXPECT_EQ(1, yes.answered);
    EXPECT_EQ((std::vector<wxString>{Localizer::Translate("@DaubKit.WarningsErrors.WarningDelFromFav")}), yes.messages);
    Pump();
  }
  EXPECT_EQ("FavoriteFilters=" + FavouritesValue(sixteen) + "\n", FavsFile(root, "com.tavsoftware.lup3zurovivu"));
  EXPECT_EQ(16, owned[0]->favoriteCount);
  EXPECT_EQ((daub::ButtonRef{0, 18, 18, -1}), *window->FindRef(Button(18)->GetId()));
  EXPECT_EQ((daub::ButtonRef{0, 19, 19, -1}), *window->FindRef(Button(19)->GetId()));
  EXPECT_EQ("E 15", Button(35)->GetFullLabel());
  const wxImage sixteenShown = daub::PaintWindowPicture(window).ConvertToImage();
  ASSERT_EQ(eighteen.GetSize(), sixteenShown.GetSize());
  EXPECT_NE(0, memcmp(eighteen.GetData(), sixteenShown.GetData(), size_t(eighteen.GetWidth()) * eighteen.GetHeight() * 3))
      << "the page looks the same with sixteen favourites as with eighteen";
}

// An entry gives a button to each filter it names, in the section's order, and none where it names
// none; a right-click on a favourite's button, or on its filter's own, removes the entry that made
// it (every button it made goes) and keeps every other entry of the file, those naming nothing
// included, in their order.
TEST_F(PaletteWindowTest, AFavouriteIsTheEntryThatNamesIt) {
  const std::vector<std::string> ids = {"Gone", "E0", "Missing", "Vignette", "Fog", "E5"};
  struct Case {
    const char* clicked;  // the label of the button right-clicked
    bool onThePage;       // its favourite button, else its filter's own
    std::vector<std::string> kept;
    std::vector<wxString> shown;
  } cases[] = {
      {"Fog", true, {"Gone", "E0", "Missing", "Vignette", "E5"}, {"E 0", "E 1", "Vignette", "E 5"}},
      {"E 1", true, {"Gone", "Missing", "Vignette", "Fog", "E5"}, {"Vignette", "Fog", "E 5"}},
      {"E 5", false, {"Gone", "E0", "Missing", "Vignette", "Fog"}, {"E 0", "E 1", "Vignette", "Fog"}},
  };
  prefs->Write("@Common.DialogButtons.NotAgain.Label", false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicked);
    owned.clear();
    owned.push_back(LumenSection());
    owned[0]->filters[1]->params.push_back("str:SelectedFilter=lup3::E0");  // lup3::E0 names E 0 and E 1
    Favourites("com.tavsoftware.lup3zurovivu", FavouritesValue(ids).c_str());
    Build();
    const auto Shown = [&] {
      std::vector<wxString> labels;
      for (int p = 20; p < 20 + owned[0]->favoriteCount; ++p) labels.push_back(Button(p)->GetFullLabel());
      return labels;
    };
    ASSERT_EQ((std::vector<wxString>{"E 0", "E 1", "Vignette", "Fog", "E 5"}), Shown());
    ASSERT_EQ(6u, owned[0]->favoritesGrid->GetItemCount());  // three rows
    daub::DPFilterButton* clicked = nullptr;
    for (int p = c.onThePage ? 20 : 0; p < (c.onThePage ? 20 + owned[0]->favoriteCount : 20); ++p)
      if (Button(p)->GetFullLabel() == c.clicked) clicked = Button(p);
    ASSERT_NE(nullptr, clicked);
    RightClick(clicked);
    Pump();
    EXPECT_EQ("FavoriteFilters=" + FavouritesValue(c.kept) + "\n", FavsFile(root, "com.tavsoftware.lup3zurovivu"));
    EXPECT_EQ(c.shown, Shown());
    window->DestroyNow();
    window = nullptr;
    Pump();
  }
}

// The bound counts the buttons a list makes, not its entries: 128 entries naming a filter each
// are all shown, and nothing is said; 100 naming two filters each are cut at the 128th button.
// The line names the copy the list was read from (the system's, where the user has none), and is
// said for each file past the bound: two sections' lists are both said.
TEST_F(PaletteWindowTest, TheBoundCountsButtonsAndIsSaidForEachFile) {
  struct Case {
    const char* name;
    std::vector<const char*> products;  // a section each, with the same list
    size_t entries;
    bool paired;  // the entries name two filters each
    bool systemCopy;
    bool said;
  } cases[] = {
      {"128 entries naming a filter each", {"com.test.exact"}, 128, false, false, false},
      {"100 entries naming two filters each", {"com.test.pairs"}, 100, true, false, true},
      {"the system's copy", {"com.test.system"}, 1030, false, true, true},
      {"two sections' files", {"com.test.first", "com.test.second"}, 1030, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owned.clear();
    std::string expected;
    for (const char* product : c.products) {
      owned.push_back(MakeSection(product, product, {{"A", 16}, {"B", 4}, {"Favourites", 0}}, "E"));
      // lup3::E0 names E 0 and E 1, lup3::E2 names E 2 and E 3, and so on.
      if (c.paired)
        for (size_t f = 1; f < 20; f += 2)
          owned.back()->filters[f]->params.push_back("str:SelectedFilter=lup3::E" + std::to_string(f - 1));
      std::string list;
      for (size_t n = 0; n < c.entries; ++n) list += "lup3::E" + std::to_string(c.paired ? 2 * n % 20 : n % 20) + ",";
      const fs::path file = root / (c.systemCopy ? "system" : "config") / (std::string(product) + ".favs");
      fs::create_directories(file.parent_path());
      std::ofstream(file) << "FavoriteFilters=" << list << "\n";
      if (c.said)
        expected += "favourites " + file.string() +
                    " name more filters than a Favorites page shows (128): the first 128 are shown, and the file "
                    "keeps them all\n";
    }
    EXPECT_EQ(expected, tavtest::StandardErrorOf([&] { Build(); }));
    for (const auto& section : owned) EXPECT_EQ(128, section->favoriteCount) << section->caption;
    window->DestroyNow();
    window = nullptr;
    Pump();
  }
}

// A list longer than a page holds (written elsewhere, or hostile): the page shows the first 128
// buttons, eight times as many as the palette adds, and says so once on standard error, naming the
// file; the file keeps the whole list, and a favourite past the ones shown is removed by a
// right-click on its filter's own button, the others kept in their order.
TEST_F(PaletteWindowTest, AListLongerThanAPageHoldsShowsItsFirstOnesAndKeepsTheRest) {
  owned.push_back(LumenSection());
  std::vector<std::string> ids;
  for (int n = 0; n < 1030; ++n) ids.push_back(n % 19 == 18 ? "Vignette" : "E" + std::to_string(n % 19));
  const std::string shown = FavouritesValue(ids);
  Favourites("com.tavsoftware.lup3zurovivu", (shown + "lup3::Fog,").c_str());
  prefs->Write("@Common.DialogButtons.NotAgain.Label", false);
  const std::string said = tavtest::StandardErrorOf([&] { Build(); });
  const std::string file = (root / "config" / "com.tavsoftware.lup3zurovivu.favs").string();
  EXPECT_EQ("favourites " + file +
                " name more filters than a Favorites page shows (128): the first 128 are shown, and the file keeps "
                "them all\n",
            said);
  ASSERT_EQ(128, owned[0]->favoriteCount);
  EXPECT_EQ("E 0", Button(20)->GetFullLabel());
  EXPECT_EQ("Vignette", Button(20 + 18)->GetFullLabel());
  EXPECT_EQ(64u * 2, owned[0]->favoritesGrid->GetItemCount());
  EXPECT_EQ("", tavtest::StandardErrorOf([&] { window->RebuildSectionButtons(0); }));
  EXPECT_EQ(128, owned[0]->favoriteCount);
  // Fog is a favourite without a button on the page.
  EXPECT_EQ((daub::ButtonRef{0, 19, 19, -1}), *window->FindRef(Button(19)->GetId()));
  RightClick(Button(19));
  Pump();
  EXPECT_EQ("FavoriteFilters=" + shown + "\n", FavsFile(root, "com.tavsoftware.lup3zurovivu"));
  EXPECT_EQ(128, owned[0]->favoriteCount);
}

// A favourite added while another program holds the favourites file past the bound is not saved:
// the list the palette had was not the file's, though the file is let go before the question is
// answered. One added after it is saved with the file's own list. Each change made under a hold
// says its own outcome, also one in the same hold, which is not waited for again; a later hold is.
TEST_F(PaletteWindowTest, AFavouriteAddedWhileTheFileIsHeldIsNotSavedAndALaterOneIs) {
  owned.push_back(MakeSection("Effects", "com.test.fx", {{"A", 16}, {"B", 4}, {"Favourites", 0}}, "E"));
  Favourites("com.test.fx", "lup3::E1,");
  Build();
  const std::string file = (root / "config" / "com.test.fx.favs").string();
  const std::string notRead = "favourites " + file + " not read: another program held it for 5 seconds; the "
                              "defaults are used in its place and never written over it\n";
  const std::string notSaved = "favourites " + file + " not written: another program held it for ";
  const auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  const auto hold = [&file] {
    const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(0, flock(fd, LOCK_EX));
    return fd;
  };
  const auto add = [this](int button, std::function<void()> before = nullptr) {
    ModalAnswer yes(wxID_YES);
    yes.before = std::move(before);
    const std::string said = tavtest::StandardErrorOf([&] { RightClick(Button(button)); });
    EXPECT_EQ(1, yes.answered);
    return said;
  };
  int held = hold();
  std::string said = add(3, [&held] {
    close(held);  // the palette has read the file in vain by now
    held = -1;
  });
  if (held >= 0) close(held);
  EXPECT_EQ(1u, count(said, notRead)) << said;
  EXPECT_EQ(1u, count(said, notSaved)) << said;
  EXPECT_EQ("FavoriteFilters=lup3::E1,\n", FavsFile(root, "com.test.fx"));
  said = add(5);
  EXPECT_EQ(0u, count(said, "favourites ")) << said;  // the toolkit's debug lines aside
  EXPECT_EQ("FavoriteFilters=lup3::E1,lup3::E5,\n", FavsFile(root, "com.test.fx"));

  // A second hold: waited for again (its line said again), and a second change in it is said too.
  held = hold();
  said = add(6);
  EXPECT_EQ(1u, count(said, notRead)) << said;
  EXPECT_EQ(1u, count(said, notSaved)) << said;
  said = add(7);
  EXPECT_EQ(0u, count(said, notRead)) << said;
  EXPECT_EQ(1u, count(said, notSaved)) << said;
  close(held);
  EXPECT_EQ("FavoriteFilters=lup3::E1,lup3::E5,\n", FavsFile(root, "com.test.fx"));
  said = add(8);
  EXPECT_EQ(0u, count(said, "favourites ")) << said;
  EXPECT_EQ("FavoriteFilters=lup3::E1,lup3::E5,lup3::E8,\n", FavsFile(root, "com.test.fx"));
}

TEST_F(PaletteWindowTest, FavouriteQuestionAnsweredNoChangesNothing) {
  owned.push_back(MakeSection("Effects", "com.test.fx", {{"A", 16}, {"B", 4}, {"Favourites", 0}}, "E"));
  Build();
  {
    ModalAnswer no(wxID_NO);
    RightClick(Button(3));
    EXPECT_EQ(1, no.answered);
  }
  EXPECT_EQ(0, owned[0]->favoriteCount);
  EXPECT_EQ("", FavsFile(root, "com.test.fx"));
  {
    ModalAnswer yes(wxID_YES);
    RightClick(Button(3));
    EXPECT_EQ(1, yes.answered);
  }
  EXPECT_EQ(1, owned[0]->favoriteCount);
}

TEST_F(PaletteWindowTest, SettingsResetThenOkWritesTheDefaults) {
  prefs->Write("PSLaunch", 0L);
  prefs->Write("Apply", 0L);
  prefs->Write("StampVisible", 1L);
  {
    daub::SettingsDialog dialog(nullptr);
    EXPECT_EQ(1, dialog.GetLaunchCombo()->GetSelection());
    EXPECT_EQ(0, dialog.GetApplyCombo()->GetSelection());
    EXPECT_EQ(1, dialog.GetStampCombo()->GetSelection());
    dialog.GetApplyCombo()->PickEntry(1);
    ModalAnswer cancel(wxID_CANCEL);
    EXPECT_EQ(wxID_CANCEL, dialog.ShowModal());
  }
  long apply = -1;
  prefs->Read("Apply", &apply);
  EXPECT_EQ(0, apply);
  {
    daub::SettingsDialog dialog(nullptr);
    Press(dialog.FindWindow(1000));  // Reset
    dialog.Show();
    Shot(&dialog, "palette_settings");
    dialog.Hide();
    ModalAnswer ok(wxID_OK);
    EXPECT_EQ(wxID_OK, dialog.ShowModal());
  }
  long launch = -1, stamp = -1;
  prefs->Read("PSLaunch", &launch);
  prefs->Read("Apply", &apply);
  prefs->Read("StampVisible", &stamp);
  EXPECT_EQ(1, launch);
  EXPECT_EQ(1, apply);
  EXPECT_EQ(0, stamp);
}

TEST_F(PaletteControls, PopupChoiceEntriesSelectionAndEvents) {
  wxArrayString choices;
  choices.Add("A");
  choices.Add("");
  choices.Add("B");
  auto* c = new daub::TavWXCocoaComboBox();
  ASSERT_TRUE(c->Create(panel(), 55, choices, -1, 1, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                        "tavwxcocoacombobox"));
  kittest::Recorder rec(panel(), {wxEVT_COMMAND_COMBOBOX_SELECTED});
  EXPECT_EQ(3u, c->GetCount());
  EXPECT_EQ(-1, c->GetSelection());
  c->SetSelection(2);
  EXPECT_EQ("B", c->GetStringSelection());
  EXPECT_TRUE(rec.events.empty());
  wxCommandEvent command(wxEVT_COMMAND_COMBOBOX_SELECTED, 55);
  command.SetInt(0);
  c->Command(command);
  EXPECT_EQ(0, c->GetSelection());
  ASSERT_EQ(1u, rec.events.size());
  c->PickEntry(0);  // the entry already selected still sends the event
  ASSERT_EQ(2u, rec.events.size());
  EXPECT_EQ(0, rec.events[1].integer);
  EXPECT_EQ("A", rec.events[1].text);
  c->PickEntry(1);  // a separator cannot be picked
  EXPECT_EQ(2u, rec.events.size());
  // The best width: the widest entry (at least 18), an "X" and twice the face height.
  int wx = 0, wa = 0, h = 0;
  c->GetTextExtent("X", &wx, &h);
  c->GetTextExtent("B", &wa, &h);
  EXPECT_EQ(wxSize(std::max(18, wa) + wx + 2 * 19, 19), c->GetBestSize());
  auto* empty = new daub::TavWXCocoaComboBox();
  empty->Create(panel(), wxID_ANY, wxArrayString(), 0, 0, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                "tavwxcocoacombobox");
  EXPECT_EQ(-1, empty->GetSelection());
  EXPECT_EQ(wxSize(72 + wx + 2 * 18, 18), empty->GetBestSize());
}

TEST_F(PaletteUi, AboutBoxEndsWithEscapeOrClose) {
  {
    daub::AboutBox box(nullptr, nullptr);
    box.Show();
    Shot(&box, "palette_about");
    box.Hide();
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (!box.IsModal()) return;
      wxKeyEvent key(wxEVT_CHAR_HOOK);
      key.m_keyCode = WXK_ESCAPE;
      key.SetEventObject(&box);
      box.GetEventHandler()->ProcessEvent(key);
    });
    timer.Start(100);
    EXPECT_EQ(wxID_OK, box.ShowModal());
  }
  {
    daub::AboutBox box(nullptr, nullptr);
    ModalAnswer close(wxID_CANCEL);
    EXPECT_EQ(wxID_CANCEL, box.ShowModal());
  }
  static std::vector<wxString> opened;
  daub::AboutBox::SetLinkOpener([](const wxString& a) { opened.push_back(a); });
  {
    daub::AboutBox box(nullptr, nullptr);
    kittest::Mouse(&box, wxEVT_LEFT_DOWN, wxPoint(20, 20));
    kittest::Mouse(&box, wxEVT_LEFT_DOWN, wxPoint(400, 20));
    kittest::Mouse(&box, wxEVT_LEFT_DOWN, wxPoint(300, 20));
  }
  daub::AboutBox::SetLinkOpener(nullptr);
  ASSERT_EQ(2u, opened.size());
  EXPECT_TRUE(opened[0].EndsWith("/daubtool.php?lc=" + Localizer::GetLocaleTag() + "&version=2.006&os=mac"));
  EXPECT_NE(wxNOT_FOUND, opened[1].Find("get=home&lc="));
}

// In every language the palette, painting, fits the screen with its buttons inside it, its hint
// wraps within the window (Japanese has no blanks to break at) and Close hides it.
TEST_F(PaletteWindowTest, FitsTheScreenInEveryLanguageAndCloses) {
  const char* const codes[] = {"de:de", "en:us", "es:es", "fr:fr", "it:it", "ja:jp", "ko:kr"};
  for (const std::string code : codes) {
    Localizer::Destroy();
    Localizer::CreateWithTag(code.substr(0, 2), code.substr(3, 2), code.substr(3, 2), true);
    Localizer::LoadText(daub::BuiltInDaubKitTable(), "@DaubKit");
    Localizer::LoadText(std::string(tav::BuiltInLocalizationText("CommonCtrl")), "@CommonCtrl");
    owned.clear();
    owned.push_back(MakeSection("Tone", "com.test.tone", {{"Tone", 4}}, "T"));
    Build();
    window->Show();
    Pump();
    window->SelectFilterButton(0);
    Pump();
    ASSERT_EQ(daub::kStatePainting, window->GetState()) << code;
    const wxRect screen(0, 0, 1280, 1024);
    EXPECT_TRUE(screen.Contains(wxRect(wxPoint(0, 0), window->GetSize()))) << code;
    // Across the window: the tools and the hint lie within its width (the fold panel scrolls them
    // into view from below).
    auto across = [&](wxWindow* w) {
      int x = 0;
      for (wxWindow* p = w; p && p != window; p = p->GetParent()) x += p->GetPosition().x;
      return x >= 0 && x + w->GetSize().x <= window->GetClientSize().x;
    };
    for (int id = daub::kIdPaint; id <= daub::kIdApply; ++id)
      EXPECT_TRUE(across(window->GetToolButton(id))) << code << " tool " << id;
    wxStaticText* hint = window->GetHintLabel();
    EXPECT_EQ(Localizer::Translate("@DaubKit.Hints.Brush"), window->GetHintText()) << code;
    EXPECT_TRUE(across(hint)) << code << " hint";
    for (const wxString& line : wxSplit(hint->GetLabel(), '\n', 0))
      EXPECT_LE(hint->GetTextExtent(line).x, hint->GetClientSize().x) << code << " " << line.utf8_string();
    if (code == "de:de" || code == "ja:jp") Shot(window, "palette_painting_" + code.substr(0, 2));
    {
      // The settings dialog's OK reads as the product's OK in every language.
      daub::SettingsDialog settings(nullptr);
      wxWindow* ok = settings.FindWindow(wxID_OK);
      ASSERT_NE(nullptr, ok) << code;
      EXPECT_EQ(Localizer::Translate("@CommonCtrl.DialogButtons.OK.Label"), ok->GetLabel()) << code;
      if (code == "de:de" || code == "ko:kr") {
        settings.Show();
        Shot(&settings, "palette_settings_" + code.substr(0, 2));
        settings.Hide();
      }
    }
    Press(window->GetToolButton(daub::kIdApply));
    wxCommandEvent close(wxEVT_COMMAND_BUTTON_CLICKED, wxID_CANCEL);
    window->GetEventHandler()->ProcessEvent(close);
    Pump();
    EXPECT_FALSE(window->IsShown()) << code;
    window->DestroyNow();
    window = nullptr;
    Pump();
  }
}
