// Where the filter dialog and the palette are seen: from the moment the display maps them, only where
// they stay (the dialog centred for a fresh user, nothing stored yet; each at the place stored, the
// screen's corner too), never first elsewhere or at another size. Each opening is a run of its own,
// so the window is the first its process shows, as in the editor; the display has a window manager
// when the suite runs under one.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TestProcess.h"
#include "ToolkitComplaints.h"

// Last: Xlib's macros (None, Status, Bool) must not meet the other headers.
#include "MappedPlaces.h"
#include "ShownWindowOf.h"

namespace {

using tavtest::Env;
using tavtest::XRect;

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

std::string Places(const std::vector<XRect>& places) {
  std::string text;
  for (const XRect& r : places) text += " " + tavtest::Text(r);
  return text.empty() ? " none" : text;
}

TEST(FirstDialogPlace, AWindowIsSeenOnlyWhereItStays) {
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, x);
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(IgnoreXError);
  const int screenWidth = DisplayWidth(x, DefaultScreen(x)), screenHeight = DisplayHeight(x, DefaultScreen(x));
  const std::string screen =
      "DisplayWidth=" + std::to_string(screenWidth) + "\nDisplayHeight=" + std::to_string(screenHeight) + "\n";
  const std::string coffee = Env("TAV_SOURCE_DIR") + "/resources/samples/coffee.png";
  const std::vector<std::string> dialog = {"run", coffee, "out.png", "--filter", "lup3::Vignette", "--show-dialog"};
  // Where it was left, as a person leaves it (a place at the screen's corner is a place too).
  const struct Case {
    const char* what;
    std::vector<std::string> args;  // out.png: in the run's folder
    const char* prefsFile;
    std::string prefs;  // none: a fresh user's
    bool centred;       // else at the place stored
    int stored;         // DialogX and DialogY
    int code;           // once closed by its close box
  } cases[] = {
      {"a fresh user's dialog", dialog, "com.tavsoftware.lup3zurovivu.prefs", "", true, 0, 2},
      {"a dialog stored at the screen's corner", dialog, "com.tavsoftware.lup3zurovivu.prefs",
       "DialogX=0\nDialogY=0\nDialogWidth=900\nDialogHeight=700\n" + screen, false, 0, 2},
      {"a palette stored at 100,100", {"palette", coffee, "--show"}, "com.tavsoftware.DaubPalette.prefs",
       "DialogX=100\nDialogY=100\nDialogWidth=260\nDialogHeight=420\n" + screen, false, 100, 0},
      {"a palette stored at the screen's corner", {"palette", coffee, "--show"}, "com.tavsoftware.DaubPalette.prefs",
       "DialogX=0\nDialogY=0\nDialogWidth=260\nDialogHeight=420\n" + screen, false, 0, 0},
  };
  for (size_t run = 0; run < 3 * std::size(cases); ++run) {
    const Case& c = cases[run / 3];
    SCOPED_TRACE(std::string(c.what) + ", opening " + std::to_string(run % 3 + 1));
    char d[] = "/tmp/first_dialog_place_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(d));
    const std::string dir = d, config = dir + "/config", data = dir + "/data", log = dir + "/log.txt";
    if (!c.prefs.empty()) {
      mkdir(config.c_str(), 0700);
      std::ofstream(config + "/" + c.prefsFile) << c.prefs;
    }
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
      if (a == "out.png") a = dir + "/out.png";
    tavtest::MappedPlaces places;
    ASSERT_TRUE(places.Listening());
    const pid_t pid = tavtest::StartProgram(
        Env("TAVHOST"), args, log, log,
        {{"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_DATA_HOME", data.c_str()}});
    ASSERT_GT(pid, 0);
    // Once it has stood still for a second (the bound only ends a window that never shows or never
    // stops moving).
    Window outer = 0, client = 0;
    XRect now, last;
    int still = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (still < 20 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      XWindowAttributes a;
      if (!tavtest::FramedWindowOf(x, pid, &outer, &client) || !XGetWindowAttributes(x, outer, &a)) continue;
      now = XRect{a.x, a.y, a.width, a.height};
      still = now == last ? still + 1 : 0;
      last = now;
    }
    const std::vector<XRect> seen = places.PlacesOf(outer);
    if (client)
      tavtest::AskToClose(x, client);
    else
      kill(pid, SIGTERM);
    const tavtest::ProcessResult r = tavtest::WaitForProgram(pid, log, log, 60);
    EXPECT_EQ(c.code, r.code) << r.out;  // a dialog closed by its close box is cancelled
    EXPECT_TRUE(tavtest::NoToolkitComplaint(r.err));
    ASSERT_GT(now.width, 0) << "the window never showed";
    const XRect wanted = c.centred ? XRect{(screenWidth - now.width) / 2, (screenHeight - now.height) / 2, 0, 0}
                                   : XRect{c.stored, c.stored, 0, 0};
    EXPECT_LE(std::abs(now.x - wanted.x), 1) << "stays at " << tavtest::Text(now);
    EXPECT_LE(std::abs(now.y - wanted.y), 1) << "stays at " << tavtest::Text(now);
    EXPECT_EQ(std::vector<XRect>{now}, seen) << "seen at" << Places(seen);
    if (!HasFailure()) std::system(("rm -rf '" + dir + "'").c_str());
  }
  XSetErrorHandler(previous);
  XCloseDisplay(x);
}

}  // namespace
