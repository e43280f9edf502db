// The palette while a filter run is out, as a person meets it: the real filter's dialog shown by
// its own process (`tavhost filter-server`), the palette's real host sequences and the stand-in
// host, a window manager (openbox) on the test's display, and real pointer and key input.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/fileconf.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "../daub_actions/HostSuites.h"
#include "../gui_kit/KitTestSupport.h"
#include "BaseButton.h"
#include "TestProcess.h"
#include "BuiltInLocalization.h"
#include "DaubTool.h"
#include "FilterBtnPanel.h"
#include "HostEvents.h"
#include "Localizer/Localizer.h"
#include "PaletteButtons.h"
#include "PaletteHostState.h"
#include "PaletteTexts.h"
#include "WindowPicture.h"
#include "standin/automation/filter_server.h"
#include "standin/image_io.h"

// Last: Xlib's macros (None, Status, Bool) must not meet the other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "ScreenPixels.h"

namespace {

namespace fs = std::filesystem;
using standin::AutomationHost;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// ---- the display, asked on a connection of the test's own ----

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Windows come and go while they are looked at: their errors are expected. Xlib's handler is the
// process's, so the toolkit's is put back after each question.
class Desktop {
 public:
  Desktop() : x_(XOpenDisplay(nullptr)) {}
  ~Desktop() {
    if (x_) XCloseDisplay(x_);
  }
  bool Open() const { return x_ != nullptr; }

  // Whether a window manager manages the screen (it says so on the root window).
  bool Managed() {
    const Quiet quiet(x_);
    return !List(DefaultRootWindow(x_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
  }
  // The windows the window manager manages, bottom first.
  std::vector<Window> Stacking() {
    const Quiet quiet(x_);
    std::vector<Window> out;
    for (unsigned long w : List(DefaultRootWindow(x_), "_NET_CLIENT_LIST_STACKING", XA_WINDOW)) out.push_back(w);
    return out;
  }
  pid_t PidOf(Window w) {
    const Quiet quiet(x_);
    const std::vector<unsigned long> pid = List(w, "_NET_WM_PID", XA_CARDINAL);
    return pid.size() == 1 ? pid_t(pid[0]) : 0;
  }
  Window TransientFor(Window w) {
    const Quiet quiet(x_);
    Window owner = 0;
    return XGetTransientForHint(x_, w, &owner) ? owner : 0;
  }
  Window Active() {
    const Quiet quiet(x_);
    const std::vector<unsigned long> w = List(DefaultRootWindow(x_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return w.size() == 1 ? Window(w[0]) : 0;
  }
  // The shown window of another process than this one (the filter's dialog), 0 when none.
  Window Foreign() {
    for (Window w : Stacking()) {
      XWindowAttributes a;
      const Quiet quiet(x_);
      if (XGetWindowAttributes(x_, w, &a) && a.map_state == IsViewable && PidOf(w) != getpid() && PidOf(w) != 0)
        return w;
    }
    return 0;
  }
  // The window's rectangle on the screen with the window manager's frame around it.
  wxRect FramedRect(Window w) {
    const Quiet quiet(x_);
    XWindowAttributes a;
    Window child = 0;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(x_, w, &a) || !XTranslateCoordinates(x_, w, DefaultRootWindow(x_), 0, 0, &x, &y, &child))
      return wxRect();
    const std::vector<unsigned long> e = List(w, "_NET_FRAME_EXTENTS", XA_CARDINAL);  // left, right, top, bottom
    wxRect r(x, y, a.width, a.height);
    if (e.size() == 4) r = wxRect(x - int(e[0]), y - int(e[2]), a.width + int(e[0] + e[1]), a.height + int(e[2] + e[3]));
    return r;
  }
  bool Viewable(Window w) {
    const Quiet quiet(x_);
    XWindowAttributes a;
    return XGetWindowAttributes(x_, w, &a) && a.map_state == IsViewable;
  }
  // Closes the connection of the client that made the window, as `xkill -id` does.
  void KillClient(Window w) {
    const Quiet quiet(x_);
    XKillClient(x_, w);
  }
  // Asks the window manager to move a window, as a person dragging its title bar does.
  void Move(Window w, int x, int y) {
    XMoveWindow(x_, w, x, y);
    XSync(x_, False);
  }
  // What the screen shows there.
  wxImage Grab(const wxRect& r) {
    const Quiet quiet(x_);
    return screenpixels::Grab(x_, r);
  }

 private:
  struct Quiet {
    explicit Quiet(Display* x) : x(x), previous(XSetErrorHandler(IgnoreXError)) {}
    ~Quiet() {
      XSync(x, False);
      XSetErrorHandler(previous);
    }
    Display* x;
    int (*previous)(Display*, XErrorEvent*);
  };
  std::vector<unsigned long> List(Window w, const char* name, Atom type) {
    std::vector<unsigned long> out;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x_, w, XInternAtom(x_, name, False), 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && actual == type && format == 32) {
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      out.assign(items, items + count);
    }
    if (data) XFree(data);
    return out;
  }

  Display* x_;
};

using screenpixels::Distance;

// The part of a screen rectangle right of another (where a dialog moved to the left leaves it).
wxRect RightOf(const wxRect& r, const wxRect& cover) {
  if (!r.Intersects(cover)) return r;
  const int left = std::max(r.x, cover.GetRight() + 1);
  return left > r.GetRight() ? wxRect() : wxRect(left, r.y, r.GetRight() + 1 - left, r.height);
}

// The filter processes this process started.
std::vector<pid_t> FilterProcesses() {
  std::vector<pid_t> found;
  for (const auto& [pid, state] : tavtest::ChildrenWith("filter-server"))
    if (state != 'Z') found.push_back(pid);
  return found;
}

// Ends the filter's dialog (its process) if the test has not ended it within the bound: a palette
// that never lets the test act (it waits deaf and blind) fails instead of waiting for a person.
class Watchdog {
 public:
  explicit Watchdog(int seconds)
      : thread_([this, seconds] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) return;
          fired_ = true;
          for (pid_t pid : FilterProcesses()) kill(pid, SIGKILL);
        }) {}
  ~Watchdog() { Stop(); }
  // Whether it had to end the dialog.
  bool Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false, fired_ = false;
  std::thread thread_;
};

constexpr uint32_t kFilterEvent = PL_FOURCC('l', 'u', 'p', '3');

class PaletteRun : public ::testing::Test {
 protected:
  void SetUp() override {
    Localizer::CreateWithTag("en", "us", "us", true);
    Localizer::LoadText(daub::BuiltInDaubKitTable(), "@DaubKit");
    // The user's folders of the test, which the filter's process inherits.
    root = fs::temp_directory_path() / ("daub_palette_run_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "config");
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root / "system").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    prefs = new wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
    delete wxConfigBase::Set(prefs);

    daub::HostState() = daub::PaletteHostState();
    daub::PaletteHostState& st = daub::HostState();
    const daub::ActionSuites s = daubtest::AcquireSuites(host);
    st.descriptorSuite = s.descriptor;
    st.referenceSuite = s.reference;
    st.controlSuite = s.control;
    st.basicSuite = host.Basic();
    auto section = std::make_unique<daub::SectionRecord>();
    section->caption = "Lumen";
    section->layerPrefix = "LU";
    section->tabCaptions = {"Effects"};
    section->tabFilterCounts = {3};
    for (const char* name : {"Foliage", "Fog", "Vignette"}) {
      auto f = std::make_unique<daub::FilterEntry>();
      f->name = name;
      f->stringId = "lup3zurovivu";
      f->eventId = int32_t(kFilterEvent);
      f->params = {wxString("str:SelectedFilter=lup3::") + name};
      section->filters.push_back(std::move(f));
    }
    st.sections.push_back(std::move(section));
    st.sectionFilterCounts.push_back(3);
    st.sectionCount = 1;
    host.OpenDocument(standin::ReadImageFile(Env("TAV_SOURCE_DIR") + "/resources/samples/coffee.png").layer, "coffee");
    host.SetFilter(kFilterEvent, standin::OutOfProcessFilter(Env("TAVHOST"), Env("TAV_PLUGINS_DIR") + "/lup3zurovivu.plugin",
                                                             {}, [this](const std::string& m) { said.push_back(m); }));
    window = new daub::DaubTool(nullptr, host.Basic(), daub::HostCallbacks(), {st.sections[0].get()}, {3});
    st.palette = window;
  }
  void TearDown() override {
    if (window) window->DestroyNow();
    window = nullptr;
    kittest::Pump();
    host.SetFilter(kFilterEvent, nullptr);  // the filter's process ends with its runner
    daub::HostState() = daub::PaletteHostState();
    delete wxConfigBase::Set(nullptr);
    fs::remove_all(root);
    Localizer::Destroy();
    kittest::Pump();
  }
  daub::DPFilterButton* Button(int p) { return window->GetFilterButtons()[size_t(p)]; }
  wxRect ScreenRect(wxWindow* w) { return wxRect(w->GetScreenPosition(), w->GetSize()); }
  // The plays of the filter's event the host saw, by the filter each one asked for.
  std::vector<std::string> FilterPlays() {
    std::vector<std::string> out;
    for (const std::string& line : recorder.Lines("play")) {
      const size_t at = line.find("lup3::");
      if (line.find("'lup3'") != std::string::npos && at != std::string::npos)
        out.push_back(line.substr(at + 6, line.find('"', at) - at - 6));
    }
    return out;
  }

  standin::Recorder recorder;
  AutomationHost host{&recorder};
  fs::path root;
  wxFileConfig* prefs = nullptr;
  daub::DaubTool* window = nullptr;
  std::vector<std::string> said;
};

}  // namespace

// The person clicks Foliage; the filter's dialog comes up (another process's window, centred over
// the palette by the window manager) and the person drags it aside. Meanwhile the palette shows
// its running state on the screen (Foliage pushed in, Fog and Vignette disabled, the hint "Foliage
// selected") and stands under the dialog, whose owner it is. The person clicks Fog and the
// palette's close box, then Escape in the dialog: nothing of those clicks runs, then or after,
// no second dialog comes, the palette is open and idle, and the host saw one play, of Foliage.
TEST_F(PaletteRun, ClicksOnThePaletteWhileTheFiltersDialogIsUpStartNothingAndItShowsTheRun) {
  Desktop screen;
  ASSERT_TRUE(screen.Open());
  ASSERT_TRUE(screen.Managed()) << "no window manager runs on the display";
  // At the screen's right edge, so that a dialog dragged to the left leaves its buttons in view.
  const wxSize screenSize = wxGetDisplaySize();
  window->SetSize(screenSize.x - 270, screenSize.y - 470, 260, 440, 0);
  window->ShowPalette();
  ASSERT_TRUE(kittest::WaitFor([&] {
    wxPoint at;
    return kittest::DisplayOrigin(window, &at);
  }));
  kittest::Pump();
  daub::DPFilterButton* foliage = Button(0);
  daub::DPFilterButton* fog = Button(1);
  wxWindow* closeBox = window->FindWindow(wxID_CANCEL);
  ASSERT_NE(nullptr, closeBox);
  const wxImage idle = daub::PaintWindowPicture(window).ConvertToImage();

  // What the test saw while the dialog was up.
  struct Seen {
    Window dialog = 0, palette = 0;
    bool stackedAbove = false, ownedByPalette = false, running = false;
    std::string hint;
    double foliageToDrawn = 1e9, foliageToIdle = 0, fogToDrawn = 1e9, fogToIdle = 0, drawnToIdle = 0;
    bool clicked = false, escaped = false, secondDialog = false;
  } seen;
  int step = 0;
  wxUIActionSimulator sim;
  wxLongLong since = 0;
  // Where a button of the palette is on the screen, left of the moved dialog cut away; its part of
  // a picture of the palette.
  auto visible = [&](wxWindow* b, const wxRect& dialog) { return RightOf(ScreenRect(b), dialog); };
  auto part = [&](const wxImage& picture, const wxRect& onScreen) {
    const wxPoint origin = window->GetScreenPosition();
    return picture.GetSubImage(wxRect(onScreen.GetPosition() - origin, onScreen.GetSize()));
  };
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const wxLongLong now = wxGetLocalTimeMillis();
    if (step == 0) {  // the dialog is up: drag it to the screen's left edge
      seen.dialog = screen.Foreign();
      if (!seen.dialog || window->GetState() != daub::kStateFilterRunning) return;
      screen.Move(seen.dialog, 0, 0);
      step = 1;
      since = now;
      return;
    }
    if (step == 1) {  // the palette's buttons in view again, and painted there
      const wxRect dialog = screen.FramedRect(seen.dialog);
      const wxRect foliageAt = visible(foliage, dialog), fogAt = visible(fog, dialog);
      if (dialog.IsEmpty() || foliageAt.width < 20 || fogAt.width < 20) return;
      const wxImage drawn = daub::PaintWindowPicture(window).ConvertToImage();
      const wxImage foliageShown = screen.Grab(foliageAt), fogShown = screen.Grab(fogAt);
      seen.foliageToDrawn = Distance(foliageShown, part(drawn, foliageAt));
      seen.foliageToIdle = Distance(foliageShown, part(idle, foliageAt));
      seen.fogToDrawn = Distance(fogShown, part(drawn, fogAt));
      seen.fogToIdle = Distance(fogShown, part(idle, fogAt));
      seen.drawnToIdle = Distance(part(drawn, foliageAt), part(idle, foliageAt)) +
                         Distance(part(drawn, fogAt), part(idle, fogAt));
      const bool shown = seen.foliageToDrawn < seen.foliageToIdle && seen.fogToDrawn < seen.fogToIdle;
      // A repaint may take a moment on a loaded machine; the bound only ends a palette that never
      // repaints.
      if (!shown && now - since < 20000) return;
      const std::vector<Window> stack = screen.Stacking();
      for (size_t k = 0; k < stack.size(); ++k) {
        if (screen.PidOf(stack[k]) == getpid()) seen.palette = stack[k];
        if (stack[k] == seen.dialog) seen.stackedAbove = seen.palette != 0;
      }
      seen.ownedByPalette = seen.palette && screen.TransientFor(seen.dialog) == seen.palette;
      seen.running = window->GetState() == daub::kStateFilterRunning && foliage->IsToggled() && !fog->IsEnabled() &&
                     !Button(2)->IsEnabled();
      seen.hint = window->GetHintText().utf8_string();
      // The person clicks Fog, then the palette's close box.
      sim.MouseMove(fogAt.GetPosition() + wxPoint(fogAt.width / 2, fogAt.height / 2));
      step = 2;
      since = now;
      return;
    }
    if (step == 2 || step == 3) {
      const wxRect target = step == 2 ? visible(fog, screen.FramedRect(seen.dialog))
                                      : visible(closeBox, screen.FramedRect(seen.dialog));
      const wxPoint centre = target.GetPosition() + wxPoint(target.width / 2, target.height / 2);
      if (wxGetMousePosition() != centre) {
        if (now - since > 2000) {
          sim.MouseMove(centre);
          since = now;
        }
        return;
      }
      sim.MouseClick();
      if (step == 3) seen.clicked = true;
      else sim.MouseMove(visible(closeBox, screen.FramedRect(seen.dialog)).GetPosition() + wxPoint(2, 2));
      step += 1;
      since = now;
      return;
    }
    if (step == 4) {  // then Escape in the dialog, which the window manager gave the keyboard
      if (screen.Active() != seen.dialog && now - since < 20000) return;
      sim.Char(WXK_ESCAPE);
      seen.escaped = true;
      step = 5;
      return;
    }
    // Any dialog from now on is a second one: it is ended the same way.
    if (Window again = screen.Foreign(); again && again != seen.dialog && now - since > 500) {
      seen.secondDialog = true;
      since = now;
      sim.Char(WXK_ESCAPE);
    }
  });
  timer.Start(50);
  Watchdog watchdog(180);
  const wxSize size = foliage->GetSize();
  ASSERT_TRUE(kittest::SimulateClick(foliage, wxPoint(size.x / 2, size.y / 2),
                                     [&] { return step == 5 && window->GetState() == daub::kStateIdle; }))
      << "step " << step;
  // A second run would start from a click kept for after the first; give it the time to show.
  const wxLongLong end = wxGetLocalTimeMillis() + 3000;
  kittest::WaitFor([&] { return seen.secondDialog || wxGetLocalTimeMillis() > end; });
  kittest::WaitFor([&] { return screen.Foreign() == 0 && window->GetState() != daub::kStateFilterRunning; });
  timer.Stop();
  EXPECT_FALSE(watchdog.Stop()) << "the palette never let the test act while the dialog was up";

  EXPECT_NE(0u, seen.dialog) << "the filter's dialog never showed";
  EXPECT_TRUE(seen.running) << "the palette was not in its running state";
  EXPECT_EQ("Foliage selected", seen.hint);
  EXPECT_GT(seen.drawnToIdle, 1.0) << "the running state draws as the idle one";
  EXPECT_LT(seen.foliageToDrawn, seen.foliageToIdle) << "the screen showed Foliage as in the idle palette";
  EXPECT_LT(seen.fogToDrawn, seen.fogToIdle) << "the screen showed Fog as in the idle palette";
  EXPECT_TRUE(seen.stackedAbove) << "the dialog stood under the palette";
  EXPECT_TRUE(seen.ownedByPalette) << "the dialog does not belong to the palette";
  EXPECT_TRUE(seen.clicked && seen.escaped);
  EXPECT_FALSE(seen.secondDialog) << "a click made during the run started a second run";
  EXPECT_EQ(std::vector<std::string>{"Foliage"}, FilterPlays()) << recorder.Text();
  EXPECT_TRUE(window->IsShown()) << "the close box took a click made during the run";
  EXPECT_EQ(daub::kStateIdle, window->GetState());
  for (daub::DPFilterButton* b : window->GetFilterButtons()) {
    EXPECT_TRUE(b->IsEnabled());
    EXPECT_FALSE(b->IsToggled());
  }
  EXPECT_TRUE(said.empty()) << said.front();
  kittest::MovePointer(wxPoint(0, screenSize.y - 1));
}

namespace {

// A palette run of tavhost's own on the test's display, its outputs in a folder of the test's.
class PaletteProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("daub_palette_process_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string P(const char* name) const { return (dir / name).string(); }

  // Starts `tavhost palette` with the test's folders as the user's; standard output and standard
  // error each to a file of the folder.
  pid_t Start(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int out = open(P("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(P("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", P("config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", P("system").c_str(), 1);
    setenv("XDG_DATA_HOME", P("data").c_str(), 1);
    const std::string program = Env("TAVHOST");
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("palette")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }

  fs::path dir;
};

}  // namespace

// The window system closes the filter's dialog (as a window manager kills the client of a window
// that does not answer, `xkill -id`): the filter's process loses its connection to the display,
// which lives on. Only that run fails, said in one line; the palette goes back to idle, a later
// filter runs in a new process and takes effect, and the palette's close box ends the run as
// usual, its outputs written.
TEST_F(PaletteProcess, AFilterDialogClosedByTheWindowSystemFailsOnlyItsRun) {
  Desktop screen;
  ASSERT_TRUE(screen.Open());
  ASSERT_TRUE(screen.Managed()) << "no window manager runs on the display";
  // The dialogs wait: a scripted key that does not end them keeps them up for the test (until the
  // scripted answers give up on them, half a minute of the toolkit's timer later).
  std::ofstream(P("events.txt")) << "palette click Foliage\npalette state\npalette click Foliage\npalette close\n";
  const pid_t palette = Start({tavtest::Coffee(), "--show", "--events", P("events.txt"), "--answer", "key:Tab",
                               "--save", P("saved.png"), "--record", P("record.txt"), "--plugins",
                               Env("TAV_PLUGINS_DIR")});
  ASSERT_GT(palette, 0);
  int status = 0;
  bool ended = false;
  // The shown window of a process other than the palette's (the filter's dialog) and other than
  // `other` (a window's id may come back in a later client); 0 when none (or the palette ended).
  auto dialogBesides = [&](pid_t other) {
    Window shown = 0;
    kittest::WaitFor([&] {
      ended = ended || waitpid(palette, &status, WNOHANG) == palette;
      if (ended) return true;
      for (Window w : screen.Stacking()) {
        const pid_t pid = screen.PidOf(w);
        if (pid != 0 && pid != palette && pid != getpid() && pid != other && screen.Viewable(w)) shown = w;
      }
      return shown != 0;
    }, 120);
    return shown;
  };
  // Whatever fails, no palette (nor its filter's process, which ends with it) outlives the test.
  struct Stop {
    std::function<void()> stop;
    ~Stop() { stop(); }
  } stop{[&] {
    if (!ended) kill(palette, SIGKILL);
    if (!ended) waitpid(palette, &status, 0);
    ended = true;
  }};

  const Window first = dialogBesides(0);
  ASSERT_NE(0u, first) << "the filter's dialog did not open: " << tavtest::ReadText(P("err.txt"));
  const pid_t firstProcess = screen.PidOf(first);
  screen.KillClient(first);
  // The next run's dialog, in a new process: the person presses Return there, which is OK.
  const Window second = dialogBesides(firstProcess);
  ASSERT_NE(0u, second) << "no later filter's dialog opened: " << tavtest::ReadText(P("out.txt"))
                        << tavtest::ReadText(P("err.txt"));
  ASSERT_TRUE(kittest::WaitFor([&] { return screen.Active() == second; }, 60)) << "the dialog never took the keyboard";
  wxUIActionSimulator sim;
  sim.Char(WXK_RETURN);
  // The bound only ends a palette that never ends.
  ended = ended || kittest::WaitFor([&] { return waitpid(palette, &status, WNOHANG) == palette; }, 120);
  const bool hung = !ended;
  stop.stop();
  const std::string out = tavtest::ReadText(P("out.txt")), err = tavtest::ReadText(P("err.txt"));
  ASSERT_FALSE(hung) << out << err;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << out << err;
  // One line, and only that one, says it.
  const std::string said = "tavhost: the filter's dialog was closed by the window system (its process lost its "
                           "connection to the display " + Env("DISPLAY") + ", which lives on); the run failed, "
                           "and the next one starts a new process\n";
  EXPECT_EQ(said, err);
  // Idle after the failed run, and the later run took effect.
  EXPECT_NE(std::string::npos, out.find("palette click Foliage -> state 0\npalette state -> state 0 ")) << out;
  EXPECT_NE(std::string::npos, out.find("palette close -> closed\n")) << out;
  const standin::Image original = standin::ReadImageFile(tavtest::Coffee()).layer;
  ASSERT_TRUE(fs::exists(P("saved.png"))) << "the image was not saved";
  const standin::Image saved = standin::ReadImageFile(P("saved.png")).layer;
  EXPECT_TRUE(saved.width == original.width && saved.height == original.height &&
              saved.planes[0].bytes() != original.planes[0].bytes())
      << "the later filter did not take effect";
  EXPECT_TRUE(fs::exists(P("record.txt"))) << "the record was not written";
}
