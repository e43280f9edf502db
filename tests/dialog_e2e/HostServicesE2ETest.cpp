// The dialog's use of the host's services end to end through tavhost: a scripted click on a colour
// button whose picker the host's own script answers, and the pictures a host of version 12 draws.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "TestProcess.h"
#include "DialogEndToEnd.h"
#include "standin/image_io.h"

// Last: Xlib's macros (None, Status, Bool) must not meet the other headers.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include "ShownWindowOf.h"

namespace {

using namespace standin;

using tavtest::Env;
using tavtest::ReadText;
using Result = tavtest::ProcessResult;

class HostServices : public DialogEndToEnd {
 protected:
  HostServices() { watchdogSeconds = 180; }
};

// A click on Vignette's colour button opens the host's picker from inside the dialog; the host's
// queue answers it, and OK stores what it answered. Without colour services the toolkit's own
// dialog comes instead, and the next scripted answer closes it; pictured, it is the run's second
// picture (the toolkit's own dialog has no client area of the program's, yet is pictured whole).
TEST_F(HostServices, AScriptedClickOnAColourButtonIsAnsweredByThePickersScript) {
  const struct Case {
    std::vector<std::string> extra;
    const char* colour;
  } cases[] = {
      {{"--pick-colour", "10,20,30"}, "(10,20,30)"},
      {{"--pick-colour", "cancel"}, "(255,255,255)"},
      {{"--no-colour-services", "--answer", "key:Escape"}, "(255,255,255)"},
      {{"--no-colour-services", "--answer", "key:Escape", "--screenshot", P("shot.png")}, "(255,255,255)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra[0] + " " + c.extra[1]);
    std::vector<std::string> args = {"run", photo, P("out.png"), "--filter", "lup3::Vignette", "--show-dialog",
                                     "--answer", "click:advancedColor1@50%x50%,click:OK@50%x50%",
                                     "--save-descriptor", P("out.desc")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    for (const char* old : {"out.desc", "shot.png", "shot-2.png"}) std::remove(P(old).c_str());
    const Result r = Host(args);
    ASSERT_FALSE(r.hung) << "the dialog froze";
    EXPECT_EQ(0, r.code) << r.err;
    if (c.extra.size() > 3) {
      const Image colourDialog = ReadImageFile(P("shot-2.png")).layer;
      EXPECT_GT(colourDialog.width, 100);
      EXPECT_GT(colourDialog.height, 100);
      // Pictured to its own edges: its buttons show in the picture's last rows, no blank band below.
      const int32_t w = colourDialog.width, h = colourDialog.height;
      bool drawnAtTheFoot = false;
      for (int32_t y = std::max(0, h - 40); y < h && !drawnAtTheFoot; ++y)
        for (int32_t x = 0; x < w && !drawnAtTheFoot; ++x)
          for (size_t k = 0; k < 3; ++k)
            drawnAtTheFoot = drawnAtTheFoot || colourDialog.planes[k].At(x, y) != colourDialog.planes[k].At(w - 1, h - 1);
      EXPECT_TRUE(drawnAtTheFoot) << "a blank band below the colour dialog: " << w << "x" << h;
    }
    EXPECT_EQ(std::string::npos, r.err.find("assertion")) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("did not end the dialog")) << r.err;
    const std::string desc = ReadText(P("out.desc"));
    EXPECT_NE(std::string::npos, desc.find(std::string("col:lup3::Vignette.advancedColor1=") + c.colour)) << desc;
  }
}

// A click on Vignette's colour swatch with nothing in the host's queue opens the host's own colour
// chooser over the dialog (pictured as the run's second window), which takes the script's next
// answer as any dialog does: a click in its colour field and Return choose that colour, which the
// record names, the descriptor keeps and the filter paints; Escape cancels it, the record says so
// and the colour stays the default, as it does for a chooser with no answer left, pictured or not
// (the dialog's answer is never given to it again). OK at once (the default answer, or its button) answers the
// colour the chooser started at, each part as it was. However it ends, the toolkit has nothing to
// say on standard error (Escape once destroyed the chooser under its own loop).
TEST_F(HostServices, AClickOnAColourSwatchOpensTheHostsChooserWhoseOKSetsTheColour) {
  const struct Case {
    const char* chooser;
    bool chosen;
    const char* start;  // the swatch's colour (--set), else the default white
    const char* exact;  // the colour answered, else any but white
    const char* as;     // an answer before it that chose the same colour
    bool unpictured = false;  // no --screenshot: nothing holds the chooser up for its picture
  } cases[] = {{"click:GtkHSV@50%x50%,key:Return", true, nullptr, nullptr, nullptr},
               {"key:Escape", false, nullptr, nullptr, nullptr},
               {"key:Space,key:Escape", false, nullptr, nullptr, nullptr},
               {nullptr, false, nullptr, nullptr, nullptr},
               {nullptr, false, nullptr, nullptr, nullptr, true},
               {"default", true, "10,20,30", "(10,20,30)", nullptr},
               {"button:OK", true, "201,103,57", "(201,103,57)", nullptr},
               // A drag ends where a click there would choose.
               {"click:GtkHSV@50%x40%,key:Return", true, nullptr, nullptr, nullptr},
               {"drag:GtkHSV@50%x50%-50%x40%,key:Return", true, nullptr, nullptr, "click:GtkHSV@50%x40%,key:Return"}};
  std::map<std::string, std::string> chosenBy;
  std::vector<Image> painted;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chooser ? c.chooser : c.unpictured ? "no answer left, unpictured" : "no answer left");
    for (const char* old : {"out.desc", "record.txt", "shot.png", "shot-2.png"}) std::remove(P(old).c_str());
    const std::string out = P(std::string(c.chosen ? "chosen" : "cancelled") + ".png");
    std::vector<std::string> args = {"run", photo, out, "--filter", "lup3::Vignette", "--show-dialog", "--answer",
                                     "click:advancedColor1@50%x50%,click:OK@50%x50%",
                                     "--save-descriptor", P("out.desc"), "--record", P("record.txt")};
    if (!c.unpictured) args.insert(args.end(), {"--screenshot", P("shot.png")});
    if (c.chooser) args.insert(args.end(), {"--answer", c.chooser});
    if (c.start) args.insert(args.end(), {"--set", std::string("advancedColor1=") + c.start});
    const Result r = Host(args);
    ASSERT_FALSE(r.hung) << "the dialog froze";
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("did not end")) << r.err;
    for (const char* said : {"CRITICAL", "WARNING", "Gtk-"}) EXPECT_EQ(std::string::npos, r.err.find(said)) << r.err;
    struct stat chooserPicture {};
    if (!c.unpictured) {
      EXPECT_EQ(0, stat(P("shot-2.png").c_str(), &chooserPicture)) << "no chooser was shown";
    }
    const std::string record = ReadText(P("record.txt")), desc = ReadText(P("out.desc"));
    std::smatch m;
    if (c.chosen) {
      ASSERT_TRUE(std::regex_search(record, m, std::regex(R"(colour choose 0->0 \((\d+),(\d+),(\d+),0\) -> 0\n)")))
          << record;
      const std::string colour = "(" + m[1].str() + "," + m[2].str() + "," + m[3].str() + ")";
      if (c.exact) {
        EXPECT_EQ(c.exact, colour);
      } else {
        EXPECT_NE("(255,255,255)", colour);
      }
      chosenBy[c.chooser] = colour;
      if (c.as) {
        EXPECT_EQ(chosenBy[c.as], colour);
      }
      EXPECT_NE(std::string::npos, desc.find("col:lup3::Vignette.advancedColor1=" + colour)) << desc;
    } else {
      EXPECT_NE(std::string::npos, record.find("colour choose cancelled 0->0 (255,255,255,0) -> -128\n")) << record;
      EXPECT_NE(std::string::npos, desc.find("col:lup3::Vignette.advancedColor1=(255,255,255)")) << desc;
    }
    if (!c.start) painted.push_back(ReadImageFile(out).layer);
  }
  ASSERT_LE(2u, painted.size());
  ASSERT_EQ(painted[0].width, painted[1].width);
  bool differ = false;
  for (int32_t y = 0; y < painted[0].height && !differ; ++y)
    for (int32_t x = 0; x < painted[0].width && !differ; ++x)
      for (size_t k = 0; k < 3; ++k) differ = differ || painted[0].planes[k].At(x, y) != painted[1].planes[k].At(x, y);
  EXPECT_TRUE(differ) << "the chosen colour painted as the default";
}

// The shown top-level window of pid titled title, or 0.
Window TitledWindowOf(Display* x, pid_t pid, const std::string& title) {
  Window root = 0, parent = 0, *children = nullptr, found = 0;
  unsigned count = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
  for (unsigned k = 0; k < count && !found; ++k) {
    const Window w = tavtest::WindowOfBelow(x, children[k], pid, 2);
    XWindowAttributes a;
    char* name = nullptr;
    if (w && XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable && XFetchName(x, w, &name) && name &&
        title == name)
      found = w;
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return found;
}

// The chooser's close box cancels it as its Cancel does: the dialog's own answer goes on (OK), the
// record says the chooser was cancelled, the colour stays, and the toolkit has nothing to say on
// standard error (the close once destroyed the chooser under its own loop).
TEST_F(HostServices, TheHostsChoosersCloseBoxCancelsItAsCancelDoes) {
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, x);
  const std::string config = dir + "/config", data = dir + "/data";
  // Space leaves the chooser up, so that its close box is what ends it.
  const pid_t pid = tavtest::StartProgram(
      Env("TAVHOST"),
      {"run", photo, P("out.png"), "--filter", "lup3::Vignette", "--show-dialog", "--answer",
       "click:advancedColor1@50%x50%,click:OK@50%x50%", "--answer", "key:Space", "--save-descriptor", P("out.desc"),
       "--record", P("record.txt")},
      P("stdout.txt"), P("stderr.txt"),
      {{"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_DATA_HOME", data.c_str()}});
  ASSERT_GT(pid, 0);
  // The bound only ends a chooser that never shows.
  Window chooser = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!chooser && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    chooser = TitledWindowOf(x, pid, "Color Picker");
  }
  if (chooser) tavtest::AskToClose(x, chooser);
  const Result r = tavtest::WaitForProgram(pid, P("stdout.txt"), P("stderr.txt"), 120);
  XCloseDisplay(x);
  ASSERT_NE(0u, chooser) << "no chooser was shown: " << r.err;
  ASSERT_FALSE(r.hung) << "the chooser froze";
  EXPECT_EQ(0, r.code) << r.err;
  for (const char* said : {"CRITICAL", "WARNING", "Gtk-", "did not end"})
    EXPECT_EQ(std::string::npos, r.err.find(said)) << r.err;
  EXPECT_NE(std::string::npos, ReadText(P("record.txt")).find("colour choose cancelled 0->0 (255,255,255,0) -> -128\n"));
  EXPECT_NE(std::string::npos, ReadText(P("out.desc")).find("col:lup3::Vignette.advancedColor1=(255,255,255)"));
}

// Whether cond() holds within the bound (which only ends a wait for something that never comes).
bool WaitFor(const std::function<bool()>& cond, int seconds = 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The box around the pixels of a picture for which is(r, g, b) (each 0-255) holds: false when none does.
bool BoxOf(const Image& picture, const std::function<bool(int, int, int)>& is, int* left, int* top, int* right,
           int* bottom) {
  if (picture.planes.size() < 3) return false;
  const int top8 = picture.MaxValue();
  *left = picture.width, *top = picture.height, *right = -1, *bottom = -1;
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x) {
      const int r = picture.planes[0].At(x, y) * 255 / top8, g = picture.planes[1].At(x, y) * 255 / top8,
                b = picture.planes[2].At(x, y) * 255 / top8;
      if (!is(r, g, b)) continue;
      *left = std::min(*left, int(x));
      *top = std::min(*top, int(y));
      *right = std::max(*right, int(x));
      *bottom = std::max(*bottom, int(y));
    }
  return *right >= 0;
}

// The swatch of a colour in a dialog's picture: the smallest area of that colour alone (each part
// within 2) that fills its box, at least 8 pixels a side (the preview shows the colour too, in
// larger areas). False when there is none.
bool SwatchOf(const Image& picture, const int colour[3], int* left, int* top, int* right, int* bottom) {
  if (picture.planes.size() < 3) return false;
  const int32_t w = picture.width, h = picture.height;
  const int most = picture.MaxValue();
  auto is = [&](int32_t x, int32_t y) {
    for (size_t k = 0; k < 3; ++k)
      if (std::abs(picture.planes[k].At(x, y) * 255 / most - colour[k]) > 2) return false;
    return true;
  };
  std::vector<char> seen(size_t(w) * size_t(h), 0);
  long best = -1;
  for (int32_t y0 = 0; y0 < h; ++y0)
    for (int32_t x0 = 0; x0 < w; ++x0) {
      if (seen[size_t(y0) * w + x0] || !is(x0, y0)) continue;
      // The area of that colour joined to this pixel.
      long area = 0;
      int l = x0, t = y0, r = x0, b = y0;
      std::vector<std::pair<int32_t, int32_t>> open{{x0, y0}};
      seen[size_t(y0) * w + x0] = 1;
      while (!open.empty()) {
        const auto [x, y] = open.back();
        open.pop_back();
        ++area;
        l = std::min(l, int(x)), t = std::min(t, int(y)), r = std::max(r, int(x)), b = std::max(b, int(y));
        const std::pair<int32_t, int32_t> next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto& [nx, ny] : next)
          if (nx >= 0 && ny >= 0 && nx < w && ny < h && !seen[size_t(ny) * w + nx] && is(nx, ny)) {
            seen[size_t(ny) * w + nx] = 1;
            open.push_back({nx, ny});
          }
      }
      const bool filled = area == long(r - l + 1) * (b - t + 1);
      if (filled && r - l >= 7 && b - t >= 7 && (best < 0 || area < best)) {
        best = area;
        *left = l, *top = t, *right = r, *bottom = b;
      }
    }
  return best > 0;
}

// A person's click at a point of the screen, through the display.
void ClickAt(Display* x, int rx, int ry) {
  XTestFakeMotionEvent(x, -1, rx, ry, CurrentTime);
  XSync(x, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XSync(x, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XSync(x, False);
}

// A person's key, with the pointer over the point (the window there has the keyboard).
void KeyAt(Display* x, int rx, int ry, KeySym key) {
  XTestFakeMotionEvent(x, -1, rx, ry, CurrentTime);
  XSync(x, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const KeyCode code = XKeysymToKeycode(x, key);
  XTestFakeKeyEvent(x, code, True, CurrentTime);
  XTestFakeKeyEvent(x, code, False, CurrentTime);
  XSync(x, False);
}

// Where a window's top left corner stands on the screen.
bool OriginOf(Display* x, Window w, int* rx, int* ry) {
  Window child = 0;
  return XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, rx, ry, &child);
}

// A person's run on a display they watch (--show-dialog --screenshot, no --answer: nothing answers
// for them): the person clicks Vignette's colour swatch, and the host's chooser comes up, is
// pictured, and stays up until the person ends it: a click in its colour field and Return choose
// that colour, which the record names and the descriptor keeps, after Return in the dialog (its
// OK). Escape cancels it, as the record says. Only a run nobody watches cancels a chooser it has
// no answer for once it is pictured. The person finds the swatch and the colour field in the
// pictures the run writes (the swatch by the colour it was started at).
TEST_F(HostServices, APersonsPicturedChooserStaysUpUntilThePersonEndsIt) {
  const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  Display* x = display.get();
  ASSERT_NE(nullptr, x);
  int event = 0, error = 0, major = 0, minor = 0;
  ASSERT_TRUE(XTestQueryExtension(x, &event, &error, &major, &minor)) << "no XTest on the display";
  const std::string config = dir + "/config", data = dir + "/data";
  const int swatch[3] = {23, 201, 87};
  for (const bool choose : {true, false}) {
    SCOPED_TRACE(choose ? "a colour chosen" : "Escape");
    for (const char* old : {"out.png", "out.desc", "record.txt", "shot.png", "shot-2.png"}) std::remove(P(old).c_str());
    const pid_t pid = tavtest::StartProgram(
        Env("TAVHOST"),
        {"run", photo, P("out.png"), "--filter", "lup3::Vignette", "--show-dialog", "--screenshot", P("shot.png"),
         "--set",
         "advancedColor1=" + std::to_string(swatch[0]) + "," + std::to_string(swatch[1]) + "," +
             std::to_string(swatch[2]),
         "--save-descriptor", P("out.desc"), "--record", P("record.txt")},
        P("stdout.txt"), P("stderr.txt"),
        {{"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_DATA_HOME", data.c_str()}});
    ASSERT_GT(pid, 0);
    struct stat st {};
    // The dialog, pictured: its window's size is the picture's.
    Window outer = 0, client = 0;
    Image dialog;
    const bool shown = WaitFor([&] {
      if (stat(P("shot.png").c_str(), &st) != 0 || !tavtest::FramedWindowOf(x, pid, &outer, &client)) return false;
      dialog = ReadImageFile(P("shot.png")).layer;
      XWindowAttributes a;
      return XGetWindowAttributes(x, client, &a) && a.width == dialog.width && a.height == dialog.height;
    });
    int left = 0, top = 0, right = 0, bottom = 0, ox = 0, oy = 0;
    const bool found = shown && SwatchOf(dialog, swatch, &left, &top, &right, &bottom);
    if (found && OriginOf(x, client, &ox, &oy)) ClickAt(x, ox + (left + right) / 2, oy + (top + bottom) / 2);
    // The chooser, pictured; then the person looks at it (nothing ends it meanwhile) and ends it.
    Window chooser = 0;
    const bool pictured = found && WaitFor([&] { return stat(P("shot-2.png").c_str(), &st) == 0; });
    bool up = false, ended = false;
    if (pictured) {
      // Its picture is taken once it is on the screen: it is there still.
      chooser = TitledWindowOf(x, pid, "Color Picker");
      up = chooser != 0;
    }
    if (up) {
      int cx = 0, cy = 0;
      OriginOf(x, chooser, &cx, &cy);
      if (choose) {
        // Its colour field is the ring of every hue, drawn fully saturated: a click at its middle.
        const Image picture = ReadImageFile(P("shot-2.png")).layer;
        int l = 0, t = 0, r = 0, b = 0;
        if (BoxOf(
                picture,
                [](int red, int green, int blue) {
                  return std::max({red, green, blue}) - std::min({red, green, blue}) > 200;
                },
                &l, &t, &r, &b))
          ClickAt(x, cx + (l + r) / 2, cy + (t + b) / 2);
        KeyAt(x, cx + 4, cy + 4, XK_Return);
      } else {
        KeyAt(x, cx + 4, cy + 4, XK_Escape);
      }
      ended = WaitFor([&] { return TitledWindowOf(x, pid, "Color Picker") == 0; });
      // The dialog's OK.
      if (ended) KeyAt(x, ox + 4, oy + 4, XK_Return);
    }
    if (!ended) kill(pid, SIGTERM);  // nothing left for the person to end
    const Result r = tavtest::WaitForProgram(pid, P("stdout.txt"), P("stderr.txt"), 120);
    ASSERT_TRUE(shown) << "the dialog was never pictured: " << r.err;
    ASSERT_TRUE(found) << "no swatch of the colour it was started at in the dialog's picture";
    ASSERT_TRUE(pictured) << "the chooser was never pictured: " << r.err;
    ASSERT_TRUE(up) << "the chooser went away once pictured, before the person ended it";
    ASSERT_TRUE(ended) << "the chooser stayed up after the person ended it";
    ASSERT_FALSE(r.hung) << "the dialog froze";
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(tavtest::NoToolkitComplaint(r.err));
    const std::string record = ReadText(P("record.txt")), desc = ReadText(P("out.desc"));
    const std::string start = "(" + std::to_string(swatch[0]) + "," + std::to_string(swatch[1]) + "," +
                              std::to_string(swatch[2]) + ")";
    std::smatch m;
    if (choose) {
      ASSERT_TRUE(std::regex_search(record, m, std::regex(R"(colour choose 0->0 \((\d+),(\d+),(\d+),0\) -> 0\n)")))
          << "the person's choice is not recorded: " << record;
      const std::string colour = "(" + m[1].str() + "," + m[2].str() + "," + m[3].str() + ")";
      EXPECT_NE(start, colour) << "the colour the person clicked was not taken";
      EXPECT_NE(std::string::npos, desc.find("col:lup3::Vignette.advancedColor1=" + colour)) << desc;
    } else {
      EXPECT_NE(std::string::npos, record.find("colour choose cancelled 0->0 (" + start.substr(1, start.size() - 2) +
                                               ",0) -> -128\n"))
          << record;
      EXPECT_NE(std::string::npos, desc.find("col:lup3::Vignette.advancedColor1=" + start)) << desc;
    }
  }
}

// The window that has the keyboard as the window manager says it (_NET_ACTIVE_WINDOW), or 0.
Window ActiveWindow(Display* x) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, left = 0;
  unsigned char* data = nullptr;
  Window active = 0;
  if (XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                         XA_WINDOW, &type, &format, &n, &left, &data) == Success &&
      data && n == 1)
    active = *reinterpret_cast<Window*>(data);
  if (data) XFree(data);
  return active;
}

// Whether the window's _NET_WM_STATE (as its window manager keeps it) holds the state named.
bool HasWindowState(Display* x, Window w, const char* state) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, left = 0;
  unsigned char* data = nullptr;
  bool has = false;
  const Atom wanted = XInternAtom(x, state, False);
  if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format, &n,
                         &left, &data) == Success &&
      data)
    for (unsigned long k = 0; k < n && !has; ++k) has = reinterpret_cast<Atom*>(data)[k] == wanted;
  if (data) XFree(data);
  return has;
}

// Whether a window manager may give the window the keyboard: its WM_HINTS ask for input (or say
// nothing, which counts as asking).
bool TakesKeyboard(Display* x, Window w) {
  XWMHints* hints = XGetWMHints(x, w);
  const bool takes = !hints || !(hints->flags & InputHint) || hints->input;
  if (hints) XFree(hints);
  return takes;
}

// A key as a person presses it: to whatever window has the keyboard, with Alt held when asked.
void PressKey(Display* x, KeySym key, bool alt) {
  const KeyCode altCode = XKeysymToKeycode(x, XK_Alt_L), code = XKeysymToKeycode(x, key);
  if (alt) XTestFakeKeyEvent(x, altCode, True, CurrentTime);
  XTestFakeKeyEvent(x, code, True, CurrentTime);
  XTestFakeKeyEvent(x, code, False, CurrentTime);
  if (alt) XTestFakeKeyEvent(x, altCode, False, CurrentTime);
  XSync(x, False);
}

// Whether a window manager runs on the display (it announces itself on the root window).
bool Managed(Display* x) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, left = 0;
  unsigned char* wm = nullptr;
  const bool managed = XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False),
                                          0, 1, False, XA_WINDOW, &type, &format, &n, &left, &wm) == Success &&
                       n == 1;
  if (wm) XFree(wm);
  return managed;
}

// Every end of the host's chooser a person makes is recorded. Under a window manager, as on a
// person's desktop, one run opens the chooser 20 times from Vignette's colour button, and each time a
// person ends it as soon as it has the keyboard: by Escape, or by the window manager's close
// (Alt+F4, as its close box does), each key going where the person's key goes. In a third run the
// plug-in's own stand-in behind the chooser (an invisible dialog that keeps the plug-in's dialog
// disabled; no taskbar offers it) is first asked to close, as a window list or a pager would ask it,
// then the chooser is ended by Escape: the stand-in stays, the chooser's end is recorded and nothing
// is said (the stand-in once ended its loop under the chooser, and the chooser's answer then ended
// the run as a toolkit assertion, exit 70, nothing recorded); the stand-in never takes the keyboard
// (mapped after the chooser, it once took the person's close). Every chooser is one record line.
TEST_F(HostServices, EveryEndOfTheChooserAPersonMakesIsRecorded) {
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, x);
  if (!Managed(x)) {
    XCloseDisplay(x);
    GTEST_SKIP() << "no window manager on this display (dialog_e2e_wm_tests runs this under one)";
  }
  const std::string config = dir + "/config", data = dir + "/data";
  const struct {
    const char* what;
    int choosers;
    bool alt;
    KeySym key;
    bool standInAskedToClose;
  } kCases[] = {
      {"Escape", 20, false, XK_Escape, false},
      {"the window manager's close", 20, true, XK_F4, false},
      {"the stand-in asked to close, then Escape", 3, false, XK_Escape, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each chooser gets Space from the script (it leaves the chooser up), so the person's key ends it.
    std::string clicks;
    for (int i = 0; i < c.choosers; ++i) clicks += "click:advancedColor1@50%x50%,";
    std::vector<std::string> args = {"run", photo, P("out.png"), "--filter", "lup3::Vignette", "--show-dialog",
                                     "--answer", clicks + "click:OK@50%x50%", "--record", P("record.txt")};
    for (int i = 0; i < c.choosers; ++i) args.insert(args.end(), {"--answer", "key:Space"});
    std::remove(P("record.txt").c_str());
    const pid_t pid = tavtest::StartProgram(
        Env("TAVHOST"), args, P("stdout.txt"), P("stderr.txt"),
        {{"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_DATA_HOME", data.c_str()}});
    ASSERT_GT(pid, 0);
    int ended = 0;
    for (int i = 0; i < c.choosers; ++i) {
      // The bound only ends a chooser that never shows or never gets the keyboard.
      Window chooser = 0;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (std::chrono::steady_clock::now() < end) {
        chooser = TitledWindowOf(x, pid, "Color Picker");
        if (chooser && ActiveWindow(x) == chooser) break;
        chooser = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (!chooser) break;
      if (c.standInAskedToClose) {
        const Window standIn = TitledWindowOf(x, pid, "Colorpicker");
        EXPECT_NE(0u, standIn) << "the stand-in is not shown";
        // A window list or taskbar never offers it to a person: only its request reaches it.
        if (standIn) {
          EXPECT_TRUE(HasWindowState(x, standIn, "_NET_WM_STATE_SKIP_TASKBAR")) << "the stand-in is in the taskbar";
          // Mapped after the chooser (as happens under load), it would otherwise take the person's key.
          EXPECT_FALSE(TakesKeyboard(x, standIn)) << "the stand-in takes the keyboard";
        }
        // Straight to it, as the window manager passes on a window list's request: it comes before the key.
        if (standIn) tavtest::AskToClose(x, standIn);
      }
      PressKey(x, c.key, c.alt);
      // Gone before the next one comes (the bound only ends a chooser the key never reaches).
      const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (TitledWindowOf(x, pid, "Color Picker") == chooser && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ++ended;
    }
    const Result r = tavtest::WaitForProgram(pid, P("stdout.txt"), P("stderr.txt"), 180);
    EXPECT_EQ(c.choosers, ended) << "a chooser never showed with the keyboard: " << r.err;
    ASSERT_FALSE(r.hung) << "the run froze";
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("", r.err);
    const std::string record = ReadText(P("record.txt"));
    const std::string line = "colour choose cancelled 0->0 (255,255,255,0) -> -128\n";
    int lines = 0;
    for (size_t at = record.find(line); at != std::string::npos; at = record.find(line, at + 1)) ++lines;
    EXPECT_EQ(c.choosers, lines) << record;
  }
  XCloseDisplay(x);
}

// Two scripted clicks on one spot are two clicks, never a double click (the toolkit makes one of two
// presses on a spot within its double-click time, and the swatch takes no press then): each opens
// the host's picker, whose queue answers them in turn, so the second colour is the one kept. The
// steps come 300 ms apart, within that time (the second press once opened nothing, in silence). A
// second press a few pixels from the first, up to the toolkit's double-click distance, is on the same
// spot for the toolkit.
TEST_F(HostServices, TwoScriptedClicksOnOneSpotAreTwoClicksNeverADoubleClick) {
  const struct {
    const char* what;
    const char* answer;
  } kCases[] = {
      {"the same point", "click:advancedColor1@50%x50%,click:advancedColor1@50%x50%,button:OK"},
      {"3 pixels apart", "click:advancedColor1@10x10,click:advancedColor1@13x10,button:OK"},
      // The toolkit's own distance (5 pixels here), which it still counts as the same spot.
      {"5 pixels across", "click:advancedColor1@10x10,click:advancedColor1@15x10,button:OK"},
      {"5 pixels down", "click:advancedColor1@10x10,click:advancedColor1@10x15,button:OK"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::remove(P("out.desc").c_str());
    const Result r = Host({"run", photo, P("out.png"), "--filter", "lup3::Vignette", "--show-dialog", "--answer",
                           c.answer, "--pick-colour", "10,20,30", "--pick-colour", "40,50,60", "--save-descriptor",
                           P("out.desc")});
    ASSERT_FALSE(r.hung) << "the dialog froze";
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("", r.err);
    const std::string desc = ReadText(P("out.desc"));
    EXPECT_NE(std::string::npos, desc.find("col:lup3::Vignette.advancedColor1=(40,50,60)")) << desc;
  }
}

// A scripted click on an item of the dialog's own open list picks it at once, with a window manager
// and without one: the list is the dialog's own (a click once waited there the whole 30-s bound for
// "another window" to go), and the dialog is never raised over it (a bare server once put the
// dialog over its list, and the click picked nothing), nor by a key step between (on a bare server
// and on the private one a run without DISPLAY starts, the key once raised the dialog over its list
// and the click after it kept the old value, in silence). A second click on the list's button closes
// the list as a person's does, and OK then ends the run. The time is bounded loosely against a run
// answered with OK alone on the same kind of server (a loaded or sanitized machine takes many
// seconds for either): a held click adds the answer's 30-s bound.
TEST_F(DialogEndToEnd, AScriptedClickPicksAnItemOfTheDialogsOwnOpenListAtOnce) {
  const struct {
    const char* what;
    const char* answer;
    const char* stored;
    bool privateServer;
  } kCases[] = {
      {"an item of the open list, then OK", "click:popup@50%x50%,click:popup@50%x250%,button:OK",
       "int:lup3::Vignette.popup=1\"", false},
      {"the list's button twice, then OK", "click:popup@50%x50%,click:popup@50%x50%,click:OK@50%x50%",
       "int:lup3::Vignette.popup=0\"", false},
      {"a letter key with the list open", "click:popup@50%x50%,key:a,click:popup@50%x350%,button:OK",
       "int:lup3::Vignette.popup=2\"", false},
      {"Space with the list open", "click:popup@50%x50%,key:Space,click:popup@50%x350%,button:OK",
       "int:lup3::Vignette.popup=2\"", false},
      {"a letter key with the list open, private server",
       "click:popup@50%x50%,key:a,click:popup@50%x350%,button:OK", "int:lup3::Vignette.popup=2\"", true},
      {"Space with the list open, private server",
       "click:popup@50%x50%,key:Space,click:popup@50%x350%,button:OK", "int:lup3::Vignette.popup=2\"", true},
  };
  const auto timedRun = [&](const char* answer, bool privateServer, std::chrono::seconds* took) {
    const auto start = std::chrono::steady_clock::now();
    const Result r = Host({"run", photo, P("out.png"), "--filter", "lup3::Vignette", "--show-dialog", "--answer",
                           answer, "--save-descriptor", P("out.desc")},
                          privateServer);
    *took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    return r;
  };
  std::chrono::seconds plain[2];
  for (const bool privateServer : {false, true}) {
    const Result r = timedRun("button:OK", privateServer, &plain[privateServer]);
    ASSERT_EQ(0, r.code) << r.err;
  }
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::remove(P("out.desc").c_str());
    std::chrono::seconds took;
    const Result r = timedRun(c.answer, c.privateServer, &took);
    ASSERT_FALSE(r.hung) << "the dialog froze";
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("", r.err);
    const std::string desc = ReadText(P("out.desc"));
    EXPECT_NE(std::string::npos, desc.find(c.stored)) << desc;
    EXPECT_LT(took.count(), plain[c.privateServer].count() + 20)
        << "a click on the dialog's own list was held (a run answered with OK alone took "
        << plain[c.privateServer].count() << " s)";
  }
}

// A scripted click presses once the dialog shows at its point, as a person's does: while another
// window is over the swatch (a frame the window manager has not yet taken away; here a window of
// the test's own, over the whole screen, which no frame the window manager stacks comes above) the
// pointer goes there but nothing is pressed, and once it is gone the click opens the chooser, whose
// end is recorded (the press once went to the window over it: no chooser, nothing recorded), and
// the run goes on at once (a click the dialog shows at is never held to the answer's 30 s bound).
// A window that stays over the point takes the press once that bound has passed, and the next click
// waits a bound of its own; once the window is gone, OK ends the dialog with no chooser opened.
TEST_F(HostServices, AScriptedClickWaitsUntilTheDialogShowsAtItsPoint) {
  const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  Display* x = display.get();
  ASSERT_NE(nullptr, x);
  if (!Managed(x)) GTEST_SKIP() << "no window manager on this display (dialog_e2e_wm_tests runs this under one)";
  const Window root = DefaultRootWindow(x);
  const struct {
    const char* what;
    bool staysPastTheBound;
  } kCases[] = {{"the window goes a while after the pointer came", false},
                {"the window stays until the click presses on it", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::remove(P("record.txt").c_str());
    // The pointer away from the swatch first: the script's coming is told by its motion over the
    // cover, and a pointer left on the swatch by an earlier run on this display (the dialog comes at
    // the same place) makes none; the press at the bound and the next step's motion were then taken
    // for an early press.
    XWarpPointer(x, None, root, 0, 0, 0, 0, 0, 0);
    XSync(x, False);
    XSetWindowAttributes cover{};
    cover.override_redirect = True;
    cover.background_pixel = BlackPixel(x, DefaultScreen(x));
    cover.event_mask = PointerMotionMask | ButtonPressMask;
    const Window over = XCreateWindow(x, root, 0, 0, unsigned(DisplayWidth(x, DefaultScreen(x))),
                                      unsigned(DisplayHeight(x, DefaultScreen(x))), 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &cover);
    XMapRaised(x, over);
    XSync(x, False);
    const std::string config = dir + "/config", data = dir + "/data";
    const pid_t pid = tavtest::StartProgram(
        Env("TAVHOST"),
        {"run", photo, P("out.png"), "--filter", "lup3::Vignette", "--show-dialog", "--answer",
         "click:advancedColor1@50%x50%,click:OK@50%x50%", "--answer", "key:Escape", "--record", P("record.txt")},
        P("stdout.txt"), P("stderr.txt"),
        {{"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_DATA_HOME", data.c_str()}});
    ASSERT_GT(pid, 0);
    XEvent e;
    const auto pressedOnIt = [&] {
      XRaiseWindow(x, over);
      XSync(x, False);
      return XCheckTypedWindowEvent(x, over, ButtonPress, &e) == True;
    };
    // Whether the script presses on the window over the dialog within a while (a press meanwhile
    // goes to it; the script's is to come once it is gone).
    const auto pressedWithin = [&](std::chrono::seconds wait) {
      const auto end = std::chrono::steady_clock::now() + wait;
      bool pressed = false;
      while (!pressed && std::chrono::steady_clock::now() < end) {
        pressed = pressedOnIt();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return pressed;
    };
    // The script's pointer reaching the swatch (the bound only ends a wait for a click that never comes).
    const bool reached = WaitFor([&] {
      XRaiseWindow(x, over);
      XSync(x, False);
      return XCheckTypedWindowEvent(x, over, MotionNotify, &e) == True;
    });
    bool covered = false, pressedEarly = false, pressedAtTheBound = false, nextPressedAtOnce = false;
    if (reached) {
      // Over the dialog there (the window the display has under the point is the cover).
      Window child = 0;
      int cx = 0, cy = 0;
      covered = XTranslateCoordinates(x, root, root, e.xmotion.x_root, e.xmotion.y_root, &cx, &cy, &child) &&
                child == over;
      pressedEarly = pressedWithin(std::chrono::seconds(2));
      if (c.staysPastTheBound && !pressedEarly) {
        // The bound (30 s of the script's ticks) is what ends this wait; the test's own only ends a wait
        // for a press that never comes.
        pressedAtTheBound = WaitFor(pressedOnIt, 180);
        if (pressedAtTheBound) nextPressedAtOnce = pressedWithin(std::chrono::seconds(2));
      }
    }
    XDestroyWindow(x, over);
    XSync(x, False);
    const auto gone = std::chrono::steady_clock::now();
    const Result r = tavtest::WaitForProgram(pid, P("stdout.txt"), P("stderr.txt"), 120);
    const auto ending = std::chrono::steady_clock::now() - gone;
    ASSERT_TRUE(reached) << "the script's pointer never came: " << r.err;
    ASSERT_TRUE(covered) << "the test's window was not over the point";
    EXPECT_FALSE(pressedEarly) << "the click pressed on the window over the dialog";
    ASSERT_FALSE(r.hung) << "the run froze";
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(tavtest::NoToolkitComplaint(r.err));
    const std::string record = ReadText(P("record.txt"));
    if (c.staysPastTheBound) {
      EXPECT_TRUE(pressedAtTheBound) << "the click never pressed while the window stayed";
      EXPECT_FALSE(nextPressedAtOnce) << "the next click pressed on the window without a wait of its own";
      EXPECT_EQ(std::string::npos, record.find("colour choose")) << record;
    } else {
      EXPECT_NE(std::string::npos, record.find("colour choose cancelled 0->0 (255,255,255,0) -> -128\n"))
          << "no chooser was ended";
      // Held to the bound where the dialog shows, the swatch's click would end some 28 s after the
      // window went and OK's 30 s after that; unheld, the run ends in a few seconds even under load.
      EXPECT_LT(ending, std::chrono::seconds(50)) << "a click was held where the dialog showed at its point";
    }
  }
}
// A scripted click on a point an ordinary window covers (one the window manager stacks, mapped over
// the dialog once it shows, as a person's other window may be) brings the dialog forward, as a person
// does, and presses at once: the chooser opens and its end is recorded within a while of the window
// coming (never raised, the click waited out the answer's 30-s bound and then pressed on the window).
TEST_F(HostServices, AScriptedClickBringsTheDialogOverAnOrdinaryWindowAtItsPoint) {
  const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  Display* x = display.get();
  ASSERT_NE(nullptr, x);
  if (!Managed(x)) GTEST_SKIP() << "no window manager on this display (dialog_e2e_wm_tests runs this under one)";
  const Window root = DefaultRootWindow(x);
  bool shown = false, covered = false, chosen = false;
  std::chrono::seconds took{0};
  Result r;
  // The window must come before the script's first step, a few ticks after the dialog shows: on a
  // busy machine it may come too late, and the run is then tried again (never judged on it).
  for (int attempt = 0; attempt < 3 && !(shown && covered); ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt + 1));
    std::remove(P("record.txt").c_str());
    // The pointer away from the swatch: the script's coming is told by its motion over the window.
    XWarpPointer(x, None, root, 0, 0, 0, 0, 0, 0);
    XSync(x, False);
    const std::string config = dir + "/config", data = dir + "/data";
    const pid_t pid = tavtest::StartProgram(
        Env("TAVHOST"),
        {"run", photo, P("out.png"), "--filter", "lup3::Vignette", "--show-dialog", "--answer",
         "click:advancedColor1@50%x50%,click:OK@50%x50%", "--answer", "key:Escape", "--record", P("record.txt")},
        P("stdout.txt"), P("stderr.txt"),
        {{"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_DATA_HOME", data.c_str()}});
    ASSERT_GT(pid, 0);
    // Over the whole screen once the dialog shows (the script's first step comes a few ticks later).
    Window frame = 0, client = 0;
    shown = WaitFor([&] { return tavtest::FramedWindowOf(x, pid, &frame, &client); });
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(x, DefaultScreen(x));
    attributes.event_mask = PointerMotionMask;
    const Window over = XCreateWindow(x, root, 0, 0, unsigned(DisplayWidth(x, DefaultScreen(x))),
                                      unsigned(DisplayHeight(x, DefaultScreen(x))), 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XMapRaised(x, over);
    XSync(x, False);
    const auto came = std::chrono::steady_clock::now();
    XEvent e;
    // The script's pointer reaching the swatch while the window is over it.
    covered = shown && WaitFor([&] { return XCheckTypedWindowEvent(x, over, MotionNotify, &e) == True; });
    // Held to the bound, the chooser would open some 30 s after the window came; raised, within a few
    // seconds even under load.
    chosen = covered && WaitFor([&] {
      return ReadText(P("record.txt")).find("colour choose cancelled 0->0 (255,255,255,0) -> -128\n") !=
             std::string::npos;
    }, 20);
    took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - came);
    XDestroyWindow(x, over);
    XSync(x, False);
    r = tavtest::WaitForProgram(pid, P("stdout.txt"), P("stderr.txt"), 120);
  }
  ASSERT_TRUE(shown) << "the dialog never showed: " << r.err;
  ASSERT_TRUE(covered) << "the script's pointer never came over the test's window: " << r.err;
  EXPECT_TRUE(chosen) << "the click did not open the chooser within " << took.count()
                      << " s of the window coming: " << ReadText(P("record.txt"));
  ASSERT_FALSE(r.hung) << "the run froze";
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(tavtest::NoToolkitComplaint(r.err));
}
// A scripted key is typed once the dialog shows at its corner, as a click presses once the dialog
// shows at its point; Escape cancels the dialog (exit 2), so the run's end tells when the key was
// typed. While a window kept over the corner is there nothing is typed, and once it goes the key is
// typed at once; one that stays holds the key only to the answer's 30-s bound, then it is typed all
// the same, and a click after it waits a bound of its own. Over an ordinary window (one the window
// manager stacks, mapped once the dialog shows) the dialog is brought forward and the key typed
// within a while, and so is a click after a key (not raised, either would wait out the bound).
TEST_F(HostServices, AScriptedKeyIsTypedOnceTheDialogShowsAtItsCorner) {
  const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  Display* x = display.get();
  ASSERT_NE(nullptr, x);
  if (!Managed(x)) GTEST_SKIP() << "no window manager on this display (dialog_e2e_wm_tests runs this under one)";
  const Window root = DefaultRootWindow(x);
  const unsigned width = unsigned(DisplayWidth(x, DefaultScreen(x)));
  const unsigned height = unsigned(DisplayHeight(x, DefaultScreen(x)));
  // Whether the run has ended, leaving it to be waited for.
  const auto ended = [](pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
  };
  const std::string config = dir + "/config", data = dir + "/data";
  const auto start = [&](const char* answer) {
    return tavtest::StartProgram(
        Env("TAVHOST"), {"run", photo, P("out.png"), "--filter", "lup3::Vignette", "--show-dialog", "--answer", answer},
        P("stdout.txt"), P("stderr.txt"),
        {{"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_DATA_HOME", data.c_str()}});
  };
  XEvent e;
  for (const bool stays : {false, true}) {
    SCOPED_TRACE(stays ? "a window kept over the corner stays" : "a window kept over the corner goes");
    XWarpPointer(x, None, root, 0, 0, 0, 0, 0, 0);
    XSync(x, False);
    XSetWindowAttributes cover{};
    cover.override_redirect = True;
    cover.background_pixel = BlackPixel(x, DefaultScreen(x));
    cover.event_mask = PointerMotionMask | ButtonPressMask;
    const Window over = XCreateWindow(x, root, 0, 0, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWOverrideRedirect | CWBackPixel | CWEventMask, &cover);
    XMapRaised(x, over);
    XSync(x, False);
    // Where the window stays, a click follows the key: the key's end is told by the click's pointer
    // coming elsewhere, and the click then waits a bound of its own (never pressing at once).
    const pid_t pid = start(stays ? "key:Tab,click:OK@50%x50%" : "key:Escape");
    ASSERT_GT(pid, 0);
    const auto kept = [&] {
      XRaiseWindow(x, over);
      XSync(x, False);
    };
    // The script's pointer reaching the corner over the test's window.
    const bool reached = WaitFor([&] {
      kept();
      return XCheckTypedWindowEvent(x, over, MotionNotify, &e) == True;
    });
    const int cornerX = e.xmotion.x_root, cornerY = e.xmotion.y_root;
    // The key typed: the run ended (Escape), or the click's pointer came away from the corner.
    const auto typed = [&] {
      kept();
      if (!stays) return ended(pid);
      bool away = false;
      while (!away && XCheckTypedWindowEvent(x, over, MotionNotify, &e) == True)
        away = e.xmotion.x_root != cornerX || e.xmotion.y_root != cornerY;
      return away;
    };
    bool typedEarly = false, typedAtTheBound = false, clickPressedAtOnce = false;
    if (reached) {
      typedEarly = WaitFor(typed, 2);
      // The bound (30 s of the script's ticks) is what ends this wait; the test's own only ends a wait
      // for a key that never comes.
      if (stays && !typedEarly) typedAtTheBound = WaitFor(typed, 180);
      if (typedAtTheBound) clickPressedAtOnce = WaitFor([&] {
        kept();
        return XCheckTypedWindowEvent(x, over, ButtonPress, &e) == True;
      }, 2);
    }
    XDestroyWindow(x, over);
    XSync(x, False);
    const auto gone = std::chrono::steady_clock::now();
    const Result r = tavtest::WaitForProgram(pid, P("stdout.txt"), P("stderr.txt"), 120);
    const auto ending = std::chrono::steady_clock::now() - gone;
    ASSERT_TRUE(reached) << "the script's pointer never came: " << r.err;
    EXPECT_FALSE(typedEarly) << "the key was typed while the test's window was over the dialog";
    if (stays) {
      EXPECT_TRUE(typedAtTheBound) << "the key was never typed while the window stayed";
      EXPECT_FALSE(clickPressedAtOnce) << "the click after the key pressed on the window without a wait of its own";
    } else {
      EXPECT_LT(ending, std::chrono::seconds(20)) << "the key was held where the dialog showed at its corner";
    }
    ASSERT_FALSE(r.hung) << "the run froze";
    EXPECT_EQ(stays ? 0 : 2, r.code) << r.err;
    EXPECT_TRUE(tavtest::NoToolkitComplaint(r.err));
  }
  {
    // The click after a key is brought forward too, as it is after none (a key that left its count
    // of held ticks behind would keep the click from ever raising the dialog).
    SCOPED_TRACE("a click after a key, on a point an ordinary window covers");
    XWarpPointer(x, None, root, 0, 0, 0, 0, 0, 0);
    XSync(x, False);
    XSetWindowAttributes cover{};
    cover.override_redirect = True;
    cover.background_pixel = BlackPixel(x, DefaultScreen(x));
    cover.event_mask = PointerMotionMask;
    const Window kept = XCreateWindow(x, root, 0, 0, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWOverrideRedirect | CWBackPixel | CWEventMask, &cover);
    XMapRaised(x, kept);
    XSync(x, False);
    const pid_t pid = start("key:Tab,click:OK@50%x50%");
    ASSERT_GT(pid, 0);
    const auto keep = [&] {
      XRaiseWindow(x, kept);
      XSync(x, False);
    };
    Window frame = 0, client = 0;
    const bool shown = WaitFor([&] {
      keep();
      return tavtest::FramedWindowOf(x, pid, &frame, &client);
    });
    // The key's pointer at the corner, held there by the kept window.
    const bool reached = shown && WaitFor([&] {
      keep();
      return XCheckTypedWindowEvent(x, kept, MotionNotify, &e) == True;
    });
    // An ordinary window over the dialog's lower half (its buttons), never over its corner; then the
    // kept window goes, and the key is typed.
    int left = 0, top = 0;
    XWindowAttributes dialog{};
    const bool placed = reached && OriginOf(x, client, &left, &top) && XGetWindowAttributes(x, client, &dialog);
    const int from = top + dialog.height / 2;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(x, DefaultScreen(x));
    attributes.event_mask = PointerMotionMask;
    const Window lower = XCreateWindow(x, root, 0, from, width, unsigned(std::max(1, int(height) - from)), 0,
                                       CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask,
                                       &attributes);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = 0;
    hints.y = from;
    hints.width = int(width);
    hints.height = std::max(1, int(height) - from);
    XSetWMNormalHints(x, lower, &hints);
    XMapRaised(x, lower);
    XSync(x, False);
    const bool lowerShown = placed && WaitFor([&] {
      keep();
      XWindowAttributes a{};
      return XGetWindowAttributes(x, lower, &a) && a.map_state == IsViewable;
    });
    XDestroyWindow(x, kept);
    XSync(x, False);
    const auto went = std::chrono::steady_clock::now();
    const bool covered =
        lowerShown && WaitFor([&] { return XCheckTypedWindowEvent(x, lower, MotionNotify, &e) == True; });
    const Result r = tavtest::WaitForProgram(pid, P("stdout.txt"), P("stderr.txt"), 120);
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - went);
    XDestroyWindow(x, lower);
    XSync(x, False);
    ASSERT_TRUE(reached) << "the script's pointer never came: " << r.err;
    ASSERT_TRUE(covered) << "the click's pointer never came over the test's window: " << r.err;
    ASSERT_FALSE(r.hung) << "the run froze";
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_LT(took.count(), 20) << "the click after the key was not brought forward";
    EXPECT_TRUE(tavtest::NoToolkitComplaint(r.err));
  }
  {
    SCOPED_TRACE("an ordinary window over the dialog");
    bool shown = false, covered = false, typed = false;
    std::chrono::seconds took{0};
    Result r;
    // The window must come before the key, a few ticks after the dialog shows: on a busy machine it
    // may come too late, and the run is then tried again.
    for (int attempt = 0; attempt < 3 && !(shown && covered); ++attempt) {
      SCOPED_TRACE("attempt " + std::to_string(attempt + 1));
      XWarpPointer(x, None, root, 0, 0, 0, 0, 0, 0);
      XSync(x, False);
      const pid_t pid = start("key:Escape");
      ASSERT_GT(pid, 0);
      Window frame = 0, client = 0;
      shown = WaitFor([&] { return tavtest::FramedWindowOf(x, pid, &frame, &client); });
      XSetWindowAttributes attributes{};
      attributes.background_pixel = BlackPixel(x, DefaultScreen(x));
      attributes.event_mask = PointerMotionMask;
      const Window over = XCreateWindow(x, root, 0, 0, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWBackPixel | CWEventMask, &attributes);
      XMapRaised(x, over);
      XSync(x, False);
      const auto came = std::chrono::steady_clock::now();
      covered = shown && WaitFor([&] { return XCheckTypedWindowEvent(x, over, MotionNotify, &e) == True; });
      typed = covered && WaitFor([&] { return ended(pid); }, 20);
      took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - came);
      XDestroyWindow(x, over);
      XSync(x, False);
      r = tavtest::WaitForProgram(pid, P("stdout.txt"), P("stderr.txt"), 120);
    }
    ASSERT_TRUE(shown) << "the dialog never showed: " << r.err;
    // A dialog raised before its key's pointer came (never under the window) fails here too.
    ASSERT_TRUE(covered) << "the script's pointer never came over the test's window: " << r.err;
    EXPECT_TRUE(typed) << "the key was not typed within " << took.count() << " s of the window coming";
    ASSERT_FALSE(r.hung) << "the run froze";
    EXPECT_EQ(2, r.code) << r.err;
    EXPECT_TRUE(tavtest::NoToolkitComplaint(r.err));
  }
}
// An answer to the host's chooser that names nothing it has is the script's fault, as in the
// plug-in's own dialogs: the run ends at once (exit 4) in one tavhost line saying what the chooser
// shows, writing none of its outputs, never a cancel after a while.
TEST_F(HostServices, AnAnswerThatNamesNothingInTheHostsChooserEndsTheRunAsBadInput) {
  for (const char* chooser : {"button:Nope", "click:Nope@1x1"}) {
    SCOPED_TRACE(chooser);
    const Result r = Host({"run", photo, P("out.png"), "--filter", "lup3::Vignette", "--show-dialog", "--answer",
                           "click:advancedColor1@50%x50%,click:OK@50%x50%", "--answer", chooser, "--record",
                           P("record.txt")});
    ASSERT_FALSE(r.hung) << "the chooser waited";
    EXPECT_EQ(4, r.code) << r.err;
    const size_t line = r.err.find(std::string("tavhost: the answer \"") + chooser + "\" names no window of the dialog \"");
    ASSERT_NE(std::string::npos, line) << r.err;
    const std::string said = r.err.substr(line, r.err.find('\n', line) - line);
    EXPECT_TRUE(said.find(" OK,") != std::string::npos || said.find(" OK)") != std::string::npos)
        << "the line names what the chooser shows: " << said;
    EXPECT_NE(std::string::npos, said.find("), so the run ends here (exit 4)")) << said;
    EXPECT_EQ(std::string::npos, r.err.find("did not end")) << r.err;
    struct stat out {};
    EXPECT_NE(0, stat(P("out.png").c_str(), &out)) << "the image was written";
  }
}

// A host of version 12 draws the preview's pictures itself; the plug-in then lays the picture's
// transparency on what the host drew, multiplying the colours by it. A picture with an opaque, a
// half transparent and a transparent third, under a vignette of no opacity: the preview shows the
// colour, the colour over the preview's checkerboard, and the checkerboard alone, as a host of
// version 11 (the toolkit's own conversion) shows them.
TEST_F(HostServices, AVersion12HostDrawsThePictureAndItsTransparencyIsLaidOnIt) {
  constexpr int kW = 300, kH = 200;
  constexpr uint16_t kColour[3] = {200, 60, 40};
  Image picture = Image::Make(kW, kH, 8, kPlColourRGB, true);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      for (int k = 0; k < 3; ++k) picture.planes[size_t(k)].Set(x, y, kColour[k]);
      picture.alpha->Set(x, y, x < 100 ? 255 : x < 200 ? 128 : 0);
    }
  WriteImageFile(P("thirds.png"), picture);
  auto shot = [&](const char* version) {
    const std::string file = P(std::string("shot") + version + ".png");
    const Result r = Host({"run", P("thirds.png"), P("out.png"), "--filter", "lup3::Vignette", "--param",
                           "int:lup3::Vignette.slider1val=0", "--show-dialog", "--host-version", version, "--answer",
                           "button:Cancel", "--screenshot", file});
    EXPECT_EQ(2, r.code) << r.err;  // cancelled
    return ReadImageFile(file, ReadOptions()).layer;
  };
  const standin::Image drawn = shot("12"), own = shot("11");
  ASSERT_GT(drawn.width, kW);
  auto at = [&](const standin::Image& im, int32_t x, int32_t y, int k) { return int(im.planes[size_t(k)].At(x, y)); };
  auto is = [&](int32_t x, int32_t y, int r, int g, int b, int slack) {
    return std::abs(at(drawn, x, y, 0) - r) <= slack && std::abs(at(drawn, x, y, 1) - g) <= slack &&
           std::abs(at(drawn, x, y, 2) - b) <= slack;
  };
  // The picture's top-left corner: the first pixel of its colour (the preview lies above the loupe).
  int32_t x0 = -1, y0 = -1;
  for (int32_t y = 0; y < drawn.height && y0 < 0; ++y)
    for (int32_t x = 0; x < drawn.width; ++x)
      if (is(x, y, kColour[0], kColour[1], kColour[2], 0)) {
        x0 = x;
        y0 = y;
        break;
      }
  ASSERT_GE(y0, 0) << "the colour is nowhere in the picture of the dialog";
  ASSERT_LE(x0 + kW, drawn.width);
  ASSERT_LE(y0 + kH, drawn.height);
  // Colours multiplied by the transparency (truncated), over the checkerboard's two greys.
  auto over = [](int c, int a, int grey) { return c * a / 255 + grey * (255 - a) / 255.0; };
  int opaque = 0, half = 0, clear = 0;
  for (int32_t y = y0; y < y0 + kH; ++y)
    for (int32_t x = x0; x < x0 + kW; ++x) {
      const int i = x - x0;
      if (i < 100) {
        opaque += !is(x, y, kColour[0], kColour[1], kColour[2], 0);
      } else if (i < 200) {
        bool seen = false;
        for (int grey : {192, 255})
          seen = seen || is(x, y, int(over(kColour[0], 128, grey) + 0.5), int(over(kColour[1], 128, grey) + 0.5),
                            int(over(kColour[2], 128, grey) + 0.5), 1);
        half += !seen;
      } else {
        clear += !(is(x, y, 192, 192, 192, 0) || is(x, y, 255, 255, 255, 0));
      }
    }
  EXPECT_EQ(0, opaque);
  EXPECT_EQ(0, half);
  EXPECT_EQ(0, clear);
  // The whole dialog as the toolkit's own conversion shows it, but for rounding.
  ASSERT_EQ(own.width, drawn.width);
  ASSERT_EQ(own.height, drawn.height);
  int apart = 0;
  for (int32_t y = 0; y < drawn.height; ++y)
    for (int32_t x = 0; x < drawn.width; ++x)
      for (int k = 0; k < 3; ++k) apart += std::abs(at(drawn, x, y, k) - at(own, x, y, k)) > 1;
  EXPECT_EQ(0, apart);
}

}  // namespace
