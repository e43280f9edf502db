// The palette at the two edges of a filter run, looked at on the display: when the filter is asked
// to run (its dialog, another process's window, is about to come up and nothing more of the
// palette's loop may run first), the screen already shows the palette's running state; and a click
// the person made just as the answer comes (already at the display, not yet taken by the toolkit)
// is dropped with the run's other input, not acted on after it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/utils.h>

#include "../gui_kit/KitTestSupport.h"
#include "BuiltInLocalization.h"
#include "DaubTool.h"
#include "HostEvents.h"
#include "FreshUser.h"
#include "Localizer/Localizer.h"
#include "PaletteButtons.h"
#include "WindowPicture.h"

// Last: Xlib's macros (None, Status, Bool) must not meet the other headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "ScreenPixels.h"

// Named, not anonymous: the suite compiles its sources as one unit, beside the run test's helpers.
namespace palette_edges {

namespace fs = std::filesystem;

// The toolkit's own connection to the display.
Display* ToolkitDisplay() { return static_cast<Display*>(wxGetDisplay()); }

using screenpixels::Distance;

// What the screen shows in r, asked on the toolkit's connection once everything it asked before is
// done (a round trip), so that whatever the palette painted is on the screen by then.
wxImage ScreenPart(const wxRect& r) {
  XSync(ToolkitDisplay(), False);
  return screenpixels::Grab(ToolkitDisplay(), r);
}

// The host's filter run (the callback table holds plain functions): counted, with what happens
// while it is out.
struct Runs {
  int count = 0;
  std::function<void()> during;
};
Runs& TheRuns() {
  static Runs runs;
  return runs;
}

class PaletteRunEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    root = daubtest::FreshEnglishUser("daub_palette_edges_");
    TheRuns() = {};
    callbacks = daub::PaletteHostCallbacks{};
    callbacks.runFilter = [](int32_t, int32_t, bool, bool* paint) {
      ++TheRuns().count;
      if (TheRuns().during) TheRuns().during();
      *paint = false;
      return 0;
    };
    section.caption = "Lumen";
    section.tabCaptions = {"Effects"};
    section.tabFilterCounts = {3};
    for (const char* name : {"Foliage", "Fog", "Vignette"}) {
      auto f = std::make_unique<daub::FilterEntry>();
      f->name = name;
      f->stringId = "lup3zurovivu";
      f->params = {wxString("str:SelectedFilter=lup3::") + name};
      section.filters.push_back(std::move(f));
    }
    window = new daub::DaubTool(nullptr, nullptr, &callbacks, {&section}, {3});
    const wxSize screen = wxGetDisplaySize();
    window->SetSize(screen.x - 300, 40, 260, 440, 0);
    window->ShowPalette();
  }
  void TearDown() override {
    TheRuns() = {};
    if (window) window->DestroyNow();
    window = nullptr;
    kittest::Pump();
    delete wxConfigBase::Set(nullptr);
    fs::remove_all(root);
    Localizer::Destroy();
    kittest::Pump();
  }
  daub::DPFilterButton* Button(int p) { return window->GetFilterButtons()[size_t(p)]; }
  wxRect ScreenRect(wxWindow* w) { return wxRect(w->GetScreenPosition(), w->GetSize()); }
  // Waits until the screen shows the palette as it draws itself now (the bound only ends a palette
  // that never appears).
  bool Shown() {
    return kittest::WaitFor([&] {
      wxPoint at;
      if (!kittest::DisplayOrigin(window, &at)) return false;
      const wxImage drawn = daub::PaintWindowPicture(window).ConvertToImage();
      return Distance(ScreenPart(wxRect(at, window->GetSize())), drawn) < 1.0;
    });
  }
  // The button's part of a picture of the whole palette.
  wxImage Part(const wxImage& palette, wxWindow* b) {
    return palette.GetSubImage(wxRect(b->GetScreenPosition() - window->GetScreenPosition(), b->GetSize()));
  }
  // A click on a filter button as the button reports it.
  void Press(wxWindow* b) {
    wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, b->GetId());
    click.SetEventObject(b);
    b->GetEventHandler()->ProcessEvent(click);
  }

  fs::path root;
  daub::SectionRecord section;
  daub::PaletteHostCallbacks callbacks;
  daub::DaubTool* window = nullptr;
};

// Foliage pushed in, Fog and Vignette disabled: on the screen at the moment the filter is asked to
// run, before the palette's loop runs again.
TEST_F(PaletteRunEdges, TheRunningStateIsOnTheScreenWhenTheFilterIsAskedToRun) {
  ASSERT_TRUE(Shown());
  const wxImage idle = daub::PaintWindowPicture(window).ConvertToImage();
  double toRunning = 1e9, toIdle = 0, runningToIdle = 0;
  bool running = false;
  TheRuns().during = [&] {
    running = window->GetState() == daub::kStateFilterRunning;
    const wxImage drawn = daub::PaintWindowPicture(window).ConvertToImage();
    toRunning = toIdle = runningToIdle = 0;
    for (int p : {0, 1, 2}) {
      const wxImage shown = ScreenPart(ScreenRect(Button(p)));
      toRunning += Distance(shown, Part(drawn, Button(p)));
      toIdle += Distance(shown, Part(idle, Button(p)));
      runningToIdle += Distance(Part(drawn, Button(p)), Part(idle, Button(p)));
    }
  };
  Press(Button(0));
  EXPECT_EQ(1, TheRuns().count);
  EXPECT_TRUE(running);
  EXPECT_GT(runningToIdle, 3.0) << "the running state draws as the idle one";
  EXPECT_LT(toRunning * 4, toIdle) << "the screen did not show the running state";
  EXPECT_EQ(daub::kStateIdle, window->GetState());
}

// The person clicks Fog as the run's answer comes: the press and release are at the display (sent
// and flushed), not yet read by the toolkit, when the filter returns. Nothing runs after the run,
// however long the palette then serves its loop.
TEST_F(PaletteRunEdges, AClickAtTheDisplayAsTheAnswerReturnsIsNotActedOnAfterTheRun) {
  ASSERT_TRUE(Shown());
  daub::DPFilterButton* fog = Button(1);
  const wxRect at = ScreenRect(fog);
  ASSERT_TRUE(kittest::MovePointer(at.GetPosition() + wxPoint(at.width / 2, at.height / 2)));
  kittest::Pump();
  bool atTheToolkit = false;
  TheRuns().during = [&] {
    Display* x = XOpenDisplay(nullptr);  // a person's input comes from outside the toolkit
    ASSERT_NE(nullptr, x);
    // The display takes injected input in its own time: each half of the click is waited for until
    // the pointer's state shows it (it has then gone out to the toolkit's connection).
    auto held = [x] {
      Window root = 0, child = 0;
      int rx = 0, ry = 0, wx = 0, wy = 0;
      unsigned int mask = 0;
      XQueryPointer(x, DefaultRootWindow(x), &root, &child, &rx, &ry, &wx, &wy, &mask);
      return (mask & Button1Mask) != 0;
    };
    auto until = [](const std::function<bool()>& done) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!done() && std::chrono::steady_clock::now() < end) usleep(1000);
      return done();
    };
    XTestFakeButtonEvent(x, 1, True, 0);
    const bool pressed = until(held);
    XTestFakeButtonEvent(x, 1, False, 0);
    atTheToolkit = pressed && until([&] { return !held(); });
    XCloseDisplay(x);
    // What the display sent the toolkit before is read by the end of a round trip of its own.
    XSync(ToolkitDisplay(), False);
  };
  Press(Button(0));
  TheRuns().during = nullptr;
  ASSERT_EQ(1, TheRuns().count);
  ASSERT_TRUE(atTheToolkit) << "the display never took the click";
  // A click kept for later would start a run as soon as the loop runs: served for two seconds.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  kittest::WaitFor([&] { return TheRuns().count > 1 || std::chrono::steady_clock::now() > end; });
  EXPECT_EQ(1, TheRuns().count) << "the click made as the answer came started a run after it";
  EXPECT_EQ(daub::kStateIdle, window->GetState());
  // The palette takes clicks again: the same click now runs Fog.
  ASSERT_TRUE(kittest::SimulateClick(fog, wxPoint(at.width / 2, at.height / 2), [&] { return TheRuns().count > 1; }));
  EXPECT_EQ(2, TheRuns().count);
}

}  // namespace palette_edges
