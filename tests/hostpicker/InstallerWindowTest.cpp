// Where the installer runner's window opens: centred on the screen, its frame included, as every
// window of the product, on a bare X server of either size as on the suite's display (which has a
// window manager when the suite runs under one).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "TestProcess.h"
#include "ToolkitComplaints.h"

// Last: Xlib's macros (None, Status, Bool) must not meet the other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "ShownWindowOf.h"

namespace {

using tavtest::Env;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

std::string Text(const Rect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// In the middle of a screen of that size, within a pixel each way (an odd difference of sizes has no
// middle pixel).
bool Centred(const Rect& r, int width, int height) {
  return std::abs(r.x - (width - r.width) / 2) <= 1 && std::abs(r.y - (height - r.height) / 2) <= 1;
}

::testing::AssertionResult CentredOn(const Rect& r, const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return ::testing::AssertionFailure() << "cannot open " << display;
  const int width = DisplayWidth(x, DefaultScreen(x)), height = DisplayHeight(x, DefaultScreen(x));
  XCloseDisplay(x);
  if (r.width > 0 && Centred(r, width, height)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "at " << Text(r) << " on " << width << "x" << height << ", centred would be "
                                       << Text(Rect{(width - r.width) / 2, (height - r.height) / 2, r.width, r.height});
}

// Windows come and go while they are looked at.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

class InstallerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tavinstaller-windowXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir = tmpl;
    ASSERT_EQ(0, mkdir((dir + "/hosts").c_str(), 0755));
    std::ofstream(dir + "/hosts/TAV_LUP3_Hosts.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>found</key><string>1</string>\n<key>Count</key><integer>0</integer>\n</dict>\n</plist>\n";
    previous = XSetErrorHandler(IgnoreXError);
  }
  void TearDown() override {
    XSetErrorHandler(previous);
    std::system(("rm -rf '" + dir + "'").c_str());
  }

  // Runs the installer on display as a person would meet it and looks where its window stands
  // until it has stood centred for half a second (a window manager may place a window a moment
  // before its program does; the bound only ends a wrong placement). Then closes it by its close
  // box. The rectangle last seen, empty when the window never showed.
  Rect Opened(const std::string& display) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return Rect();
    const int width = DisplayWidth(x, DefaultScreen(x)), height = DisplayHeight(x, DefaultScreen(x));
    const std::string out = dir + "/out.txt";
    const pid_t pid = tavtest::StartProgram(
        Env("TAVINSTALLER"),
        {"--pane", Env("TAV_PLUGINS_DIR") + "/HostPickerPane.plugin", "--hosts-dir", dir + "/hosts", "--instant-ticks"},
        out, out, {{"DISPLAY", display.c_str()}, {"PL_APPLICATION_DIRS", ""}, {"NO_AT_BRIDGE", "1"}});
    Rect seen;
    Window outer = 0, client = 0;
    int still = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pid > 0 && still < 10 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      XWindowAttributes a;
      if (tavtest::FramedWindowOf(x, pid, &outer, &client) && XGetWindowAttributes(x, outer, &a))
        seen = Rect{a.x, a.y, a.width, a.height};
      still = seen.width > 0 && Centred(seen, width, height) ? still + 1 : 0;
    }
    if (client) {
      tavtest::AskToClose(x, client);
    } else if (pid > 0) {
      kill(pid, SIGTERM);
    }
    XCloseDisplay(x);
    const tavtest::ProcessResult r = tavtest::WaitForProgram(pid, out, out, 60);
    EXPECT_EQ(0, r.code) << r.out;
    EXPECT_TRUE(tavtest::NoToolkitComplaint(r.out));
    return seen;
  }

  std::string dir;
  int (*previous)(Display*, XErrorEvent*) = nullptr;
};

// On a bare X server (no window manager) the toolkit leaves a window where it asks; the runner asks
// for the middle of the screen, at each screen size.
TEST_F(InstallerWindow, OpensCentredOnABareScreen) {
  for (const char* size : {"1600x1200x24", "1024x768x24"}) {
    SCOPED_TRACE(size);
    const tavtest::PrivateXServer screen(size);
    ASSERT_FALSE(screen.Name().empty()) << "no X server could be started (is Xvfb installed?)";
    const Rect shown = Opened(screen.Name());
    ASSERT_NE(0, shown.width) << "the window never showed";
    EXPECT_TRUE(CentredOn(shown, screen.Name()));
  }
}

// On the suite's display, beside another window in the middle of the screen, as a person's desktop
// has: under a window manager the whole window, its frame included, stands in the middle of the
// screen, not where the manager would put a window of its own accord (clear of the other).
TEST_F(InstallerWindow, OpensCentredOnThisDisplay) {
  const std::string display = Env("DISPLAY");
  if (display.empty()) GTEST_SKIP() << "no display of the suite's own";
  Display* x = XOpenDisplay(display.c_str());
  ASSERT_NE(nullptr, x);
  const int screenWidth = DisplayWidth(x, DefaultScreen(x)), screenHeight = DisplayHeight(x, DefaultScreen(x));
  const Window other = XCreateSimpleWindow(x, DefaultRootWindow(x), screenWidth / 4, screenHeight / 4,
                                           unsigned(screenWidth / 2), unsigned(screenHeight / 2), 0, 0, 0);
  XSelectInput(x, other, StructureNotifyMask);
  XMapWindow(x, other);
  for (XEvent e{}; e.type != MapNotify;) XNextEvent(x, &e);
  const Rect shown = Opened(display);
  XDestroyWindow(x, other);
  XCloseDisplay(x);
  ASSERT_NE(0, shown.width) << "the window never showed";
  EXPECT_TRUE(CentredOn(shown, display));
}

}  // namespace
