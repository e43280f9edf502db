// Where the filter dialog is seen: from the moment the display maps it, only where it stays (centred
// for a fresh user, nothing stored yet; at the place stored, the screen's corner too), never first
// elsewhere or at another size. Each opening is a run of its own, so the dialog is the first window
// its process shows, as in the editor; the display has a window manager when the suite runs under
// one.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TestProcess.h"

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

TEST(FirstDialogPlace, ADialogIsSeenOnlyWhereItStays) {
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, x);
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(IgnoreXError);
  const int screenWidth = DisplayWidth(x, DefaultScreen(x)), screenHeight = DisplayHeight(x, DefaultScreen(x));
  const std::string screen =
      "DisplayWidth=" + std::to_string(screenWidth) + "\nDisplayHeight=" + std::to_string(screenHeight) + "\n";
  // Where it was left, as a person leaves it (a place at the screen's corner is a place too).
  const struct Case {
    const char* what;
    std::string prefs;  // none: a fresh user's
    bool centred;
  } cases[] = {
      {"a fresh user's", "", true},
      {"stored at the screen's corner", "DialogX=0\nDialogY=0\nDialogWidth=900\nDialogHeight=700\n" + screen, false},
  };
  for (int run = 0; run < 6; ++run) {
    const Case& c = cases[run / 3];
    SCOPED_TRACE(std::string(c.what) + ", opening " + std::to_string(run % 3 + 1));
    char d[] = "/tmp/first_dialog_place_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(d));
    const std::string dir = d, config = dir + "/config", data = dir + "/data", log = dir + "/log.txt";
    if (!c.prefs.empty()) {
      mkdir(config.c_str(), 0700);
      std::ofstream(config + "/com.tavsoftware.lup3zurovivu.prefs") << c.prefs;
    }
    tavtest::MappedPlaces places;
    ASSERT_TRUE(places.Listening());
    const pid_t pid = tavtest::StartProgram(
        Env("TAVHOST"),
        {"run", Env("TAV_SOURCE_DIR") + "/resources/samples/coffee.png", dir + "/out.png", "--filter", "lup3::Vignette",
         "--show-dialog"},
        log, log, {{"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_DATA_HOME", data.c_str()}});
    ASSERT_GT(pid, 0);
    // Once it has stood still for a second (the bound only ends a dialog that never shows or never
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
    EXPECT_EQ(2, r.code) << r.out;  // closed by its close box: cancelled
    ASSERT_GT(now.width, 0) << "the dialog never showed";
    const XRect wanted = c.centred ? XRect{(screenWidth - now.width) / 2, (screenHeight - now.height) / 2, 0, 0}
                                   : XRect{0, 0, 0, 0};
    EXPECT_LE(std::abs(now.x - wanted.x), 1) << "stays at " << tavtest::Text(now);
    EXPECT_LE(std::abs(now.y - wanted.y), 1) << "stays at " << tavtest::Text(now);
    EXPECT_EQ(std::vector<XRect>{now}, seen) << "seen at" << Places(seen);
    if (!HasFailure()) std::system(("rm -rf '" + dir + "'").c_str());
  }
  XSetErrorHandler(previous);
  XCloseDisplay(x);
}

}  // namespace
