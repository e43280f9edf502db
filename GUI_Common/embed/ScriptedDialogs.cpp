#include "ScriptedDialogs.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/time.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "pl/dialog_script.h"

namespace {

// Timer ticks (50 ms): wait for an idle, shown dialog; give each answer time to end it (30 s, a
// bound only: an answer that works ends the dialog at once, and a loaded machine may take seconds;
// one that has not ended it by then ends the run as the script's fault).
constexpr int kTickMs = 50;
constexpr int kSettleTicks = 8;
constexpr int kStepTicks = 6;
constexpr int kAnswerTicks = 600;

using pl::test::ShownInMessages;

int KeyCode(const std::string& name) {
  if (name == "Return") return WXK_RETURN;
  if (name == "Enter") return WXK_NUMPAD_ENTER;
  if (name == "Escape") return WXK_ESCAPE;
  if (name == "Tab") return WXK_TAB;
  if (name == "Space") return WXK_SPACE;
  if (name.size() == 1) return static_cast<unsigned char>(name[0]);
  return 0;
}

std::function<bool(const wxDialog*)>& BusyCheck() {
  static std::function<bool(const wxDialog*)> check;
  return check;
}

// Ticks a busy dialog may hold its picture and answer back (20 s).
constexpr int kBusyTicks = 400;

static_assert(kEndlessAnswersExit == pl::test::DialogScript::kBadAnswerExit, "one code for a script's fault");

// The script keeps answering a dialog that keeps coming back: the run would never end. Nobody
// watches it, so it ends here, as an unattended run's toolkit assertion does, with only the host's
// own clean-up (its staged outputs).
[[noreturn]] void EndEndlessAnswers(const std::string& title) {
  pl::test::DialogScript::EndForBadAnswer("the dialog \"" + title + "\" came back after " +
                                          std::to_string(pl::test::DialogScript::kMaxAnswersToOneDialog) +
                                          " scripted answers: the answers never end it, so the run ends here (exit " +
                                          std::to_string(kEndlessAnswersExit) + ")");
}

using pl::test::DialogScript;

// The last scripted press through the display, from any dialog's script: where, and when (taken
// once the press has come back from the display, so never before the display's own time of it).
struct LastPress {
  bool made = false;
  wxPoint at;
  wxLongLong when;
};
LastPress& LastScriptedPress() {
  static LastPress last;
  return last;
}

// Whether a press at a point now would be taken as the second of a double click with the last
// scripted press: the toolkit makes one of two presses on one spot within its double-click time,
// and a button then sees no press of its own (a click on a colour swatch right after its chooser
// ended, with the pointer still there, opened nothing). Somewhat longer than that time, as the
// display's times of the two presses may lie closer together than ours.
bool WouldBeADoubleClick(const wxPoint& at) {
  const LastPress& last = LastScriptedPress();
  if (!last.made) return false;
  int near = std::max(wxSystemSettings::GetMetric(wxSYS_DCLICK_X), wxSystemSettings::GetMetric(wxSYS_DCLICK_Y));
  if (near < 5) near = 5;  // the toolkit's own distance where it gives none
  if (std::abs(at.x - last.at.x) > near || std::abs(at.y - last.at.y) > near) return false;
  int time = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
  if (time <= 0) time = 500;
  return wxGetUTCTimeMillis() - last.when < time + 100;
}

class DialogRunner : public wxTimer {
 public:
  explicit DialogRunner(wxDialog* d) : dialog(d) {}

  void Notify() override {
    if (!dialog || !dialog->IsModal()) {
      Finish();
      return;
    }
    if (!dialog->IsShownOnScreen()) return;
    // A dialog opened over this one takes the input meanwhile, as it does a person's: the rest of
    // this answer waits until it has ended.
    if (!Innermost()) return;
    // A window nobody can see (no larger than a pixel on the screen: the stand-in a plug-in holds
    // modal while a window of the host's own is up, the host's colour chooser) takes neither
    // picture nor answer; the host's window takes them.
    if (Invisible()) return;
    // The dialog's picture and answer are taken once it is on the screen: a dialog that ends by
    // itself before (the host's colour picker, which the host's own script answers) takes neither.
    if (!taken) TakeScript();
    if (BusyCheck() && BusyCheck()(dialog.get()) && busyTicks++ < kBusyTicks) return;
    ++ticks;
    if (ticks < kSettleTicks) return;
    if (!shot.empty()) {
      dialog->Update();
      std::string error;
      if (WriteWindowPicture(dialog, shot.c_str(), &error)) {
        pl::test::DialogScript::RecordWritten(shot);
      } else {
        // The host ends the run with an error once the dialog is answered, and says why.
        pl::test::DialogScript::RecordNotWritten(shot, error);
      }
      shot.clear();
    }
    if (steps.empty()) {
      Finish();
      return;
    }
    if ((ticks - kSettleTicks) % kStepTicks != 0) return;
    if (next < steps.size()) {
      if (Act(steps[next])) ++next;
      return;
    }
    // Every step was played and the dialog is still open: the script's mistake, once it has had a
    // while (a cancel here would read as a person's Cancel).
    if (++waited * kStepTicks >= kAnswerTicks)
      DialogScript::EndForAnswerNotEnding(answer, Title(), kAnswerTicks * kTickMs / 1000);
  }

 private:

  // The first window of that name under root that is shown on screen (hidden panels may hold
  // windows of the same name).
  static wxWindow* FindShown(wxWindow* root, const wxString& name) {
    for (wxWindow* child : root->GetChildren()) {
      if (child->GetName() == name && child->IsShownOnScreen()) return child;
      if (wxWindow* found = FindShown(child, name)) return found;
    }
    return nullptr;
  }

  // A window's client point of a step: the window of that name inside the dialog and the
  // point "XxY" after the '@'. False when the step does not name a window and a point.
  bool PointOf(const std::string& text, wxWindow** window, wxPoint* at) {
    const size_t atSign = text.rfind('@');
    if (atSign == std::string::npos) return false;
    *window = FindShown(dialog, wxString::FromUTF8(text.substr(0, atSign)));
    if (!*window) return false;
    // Each coordinate is pixels, or with '%' a share of the window's client width or height.
    const wxSize client = (*window)->GetClientSize();
    int x = 0, y = 0;
    if (!pl::test::AnswerPoint(text.substr(atSign + 1), client.x, client.y, &x, &y)) return false;
    *at = (*window)->ClientToScreen(wxPoint(x, y));
    return true;
  }

  // The names of the windows the dialog shows, each once, as a step may name them.
  static void AddShownNames(wxWindow* root, std::vector<std::string>* names) {
    for (wxWindow* child : root->GetChildren()) {
      if (!child->IsShownOnScreen()) continue;
      const std::string name(child->GetName().utf8_str());
      if (!name.empty() && std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
      AddShownNames(child, names);
    }
  }
  std::string WindowsShown() {
    std::vector<std::string> names;
    AddShownNames(dialog, &names);
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + ShownInMessages(n);
    return names.empty() ? "it shows none" : "its windows are " + text;
  }
  std::string Title() {
    const wxString title = dialog->GetTitle().empty() ? dialog->GetName() : dialog->GetTitle();
    return std::string(title.utf8_str());
  }

  void TakeScript() {
    taken = true;
    answer = pl::test::DialogScript::NextAnswer();
    if (!answer.empty()) {
      const std::string text = Title();
      if (!pl::test::DialogScript::CountAnswerTo(text)) EndEndlessAnswers(ShownInMessages(text));
    }
    shot = pl::test::DialogScript::NextScreenshotFile();
    size_t from = 0;
    while (from <= answer.size() && !answer.empty()) {
      const size_t comma = answer.find(',', from);
      steps.push_back(answer.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }

  // Made on first use, from the dialog's own loop: making one yields to the toolkit, which must
  // not happen while the dialog is still entering its modal loop (its pending events would run
  // before the loop that they may end).
  wxUIActionSimulator& Sim() {
    if (!simulator) simulator.reset(new wxUIActionSimulator);
    return *simulator;
  }

  void MoveTo(const wxPoint& screen) {
    for (int i = 0; i < 100 && wxGetMousePosition() != screen; ++i) {
      Sim().MouseMove(screen);
      wxYield();
    }
  }

  // Whether the display has the dialog's own window, or one inside it, under a point of the screen
  // (a press there goes to the dialog). The popups this program shows over its windows (the
  // dialog's open list, a menu) count as the dialog: they are its own. True for a point beside the
  // dialog's client area (the dialog never comes there), and where the display cannot be asked (not
  // an X display).
  bool ShowsAt(const wxPoint& at) const {
    if (!wxRect(dialog->ClientToScreen(wxPoint(0, 0)), dialog->GetClientSize()).Contains(at)) return true;
#ifdef __WXGTK3__
    const wxDisplayInfo display = wxGetDisplayInfo();
    using WidgetWindow = void* (*)(void*);
    using Xid = unsigned long (*)(void*);
    using RootOf = unsigned long (*)(void*);
    using Translate = int (*)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*);
    using Trap = void (*)(void*);
    static const auto window = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto displayOf = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gdk_window_get_display"));
    static const auto xid = reinterpret_cast<Xid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    static const auto root = reinterpret_cast<RootOf>(dlsym(RTLD_DEFAULT, "XDefaultRootWindow"));
    static const auto translate = reinterpret_cast<Translate>(dlsym(RTLD_DEFAULT, "XTranslateCoordinates"));
    static const auto trap = reinterpret_cast<Trap>(dlsym(RTLD_DEFAULT, "gdk_x11_display_error_trap_push"));
    static const auto untrap = reinterpret_cast<Trap>(dlsym(RTLD_DEFAULT, "gdk_x11_display_error_trap_pop_ignored"));
    using Lookup = void* (*)(void*, unsigned long);
    using TypeOf = int (*)(void*);
    static const auto lookup = reinterpret_cast<Lookup>(dlsym(RTLD_DEFAULT, "gdk_x11_window_lookup_for_display"));
    static const auto typeOf = reinterpret_cast<TypeOf>(dlsym(RTLD_DEFAULT, "gdk_window_get_window_type"));
    constexpr int kPopup = 3;  // GDK_WINDOW_TEMP: a menu's, a list's or another popup's window
    if (display.type != wxDisplayX11 || !display.dpy || !window || !displayOf || !xid || !root || !translate ||
        !trap || !untrap || !lookup || !typeOf || !dialog->GetHandle())
      return true;
    void* made = window(dialog->GetHandle());
    if (!made) return true;
    const unsigned long own = xid(made);
    // From the root down through the windows that hold the point, as the server picks the one a
    // press goes to; errors trapped, as a window on the way may go meanwhile.
    trap(displayOf(made));
    const unsigned long top = root(display.dpy);
    unsigned long holder = top, child = 0;
    bool shows = false;
    int x = 0, y = 0;
    for (int depth = 0; depth < 32 && !shows; ++depth) {
      if (!translate(display.dpy, top, holder, at.x, at.y, &x, &y, &child) || !child) break;
      holder = child;
      // A window this process's toolkit knows is one of its own.
      void* known = lookup(displayOf(made), holder);
      shows = holder == own || (known && typeOf(known) == kPopup);
    }
    untrap(displayOf(made));
    return shows;
#else
    return true;
#endif
  }

  // "click:NAME@XxY" and "drag:NAME@XxY-XxY": the pointer as a person moves it, through the
  // display, on a point of the named window. False when the step is neither; *held when it was not
  // played yet, to be tried again on a later tick.
  bool ActPointer(const std::string& step, bool* held) {
    const bool click = step.rfind("click:", 0) == 0, drag = step.rfind("drag:", 0) == 0;
    if (!click && !drag) return false;
    const std::string rest = step.substr(click ? 6 : 5);
    wxWindow* window = nullptr;
    wxPoint from, to;
    const size_t dash = rest.rfind('-');
    bool ok = false;
    if (click) {
      ok = PointOf(rest, &window, &from);
    } else if (dash != std::string::npos && PointOf(rest.substr(0, dash), &window, &from)) {
      const size_t atSign = rest.rfind('@', dash);
      ok = PointOf(rest.substr(0, atSign + 1) + rest.substr(dash + 1), &window, &to);
    }
    if (!ok) DialogScript::EndForAnswerOfNothing(step, Title(), "window", WindowsShown());
    MoveTo(from);
    // A person presses once they see the dialog there: another window at the point (the frame of
    // one just ended, which a window manager may take away a moment late) would take the press.
    // Within the answer's bound; after it, the press goes as it is. The dialog is raised only then
    // (raised over its own open list, it would take the press meant for the list), and once, as a
    // person brings a window forward once: raised on every tick against a window that keeps itself
    // on top, the dialog would show there for moments, and a press meant for a moment would land
    // on that window.
    if (!ShowsAt(from) && ++heldSteps * kStepTicks < kAnswerTicks) {
      if (heldSteps == 1) dialog->Raise();
      *held = true;
      return true;
    }
    // Nor would a press taken as the second half of a double click: it waits until it is a press
    // of its own, as a person's next click on the spot is (a step tick or two).
    if (WouldBeADoubleClick(from)) {
      *held = true;
      return true;
    }
    heldSteps = 0;
    Sim().MouseDown();
    wxYield();
    LastScriptedPress() = {true, from, wxGetUTCTimeMillis()};
    if (drag) {
      // In small steps, so that the control follows the pointer as it would a hand.
      const wxPoint start = from;
      for (int k = 1; k <= 10; ++k) {
        MoveTo(start + wxPoint((to.x - start.x) * k / 10, (to.y - start.y) * k / 10));
        wxMilliSleep(10);
      }
    }
    Sim().MouseUp();
    wxYield();
    return true;
  }

  // One step of an answer. A button gets a left press and release at its centre, sent to the
  // control as the pointer would (no shared pointer, so parallel runs on one display cannot
  // disturb it); a key goes through the display like a person's, to the dialog under the pointer.
  // False when the step waits for a later tick.
  bool Act(const std::string& step) {
    bool held = false;
    if (ActPointer(step, &held)) return !held;
    wxWindow* target = nullptr;
    int key = 0;
    if (step == "default") {
      target = dialog->GetDefaultItem();
      if (!target) key = WXK_ESCAPE;
    } else if (step.rfind("button:", 0) == 0) {
      target = wxWindow::FindWindowByName(wxString::FromUTF8(step.substr(7)), dialog);
      if (!target) DialogScript::EndForAnswerOfNothing(step, Title(), "window", WindowsShown());
    } else if (step.rfind("key:", 0) == 0) {
      key = KeyCode(step.substr(4));
      if (!key) DialogScript::EndForAnswerOfNothing(step, Title(), "key", "a key is Return, Enter, Escape, Tab, Space or one character");
    } else {
      DialogScript::EndForAnswerOfNothing(step, Title(), "step",
                              "a step is default, button:NAME, key:NAME, click:NAME@XxY or drag:NAME@XxY-XxY");
    }
    if (target) {
      const wxPoint centre(target->GetSize().x / 2, target->GetSize().y / 2);
      for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent e(type);
        e.SetPosition(centre);
        e.SetEventObject(target);
        e.SetId(target->GetId());
        e.m_leftDown = type == wxEVT_LEFT_DOWN;
        target->GetEventHandler()->ProcessEvent(e);
        if (!dialog) return true;  // the click ended and destroyed it
      }
    } else if (key) {
      const wxPoint inside = dialog->ClientToScreen(wxPoint(4, 4));
      for (int i = 0; i < 100 && wxGetMousePosition() != inside; ++i) Sim().MouseMove(inside);
      // Raised only where another window is over it, once, as a pointer step's dialog is: raised
      // over its own open list, the list would stay open under it, holding the pointer, and the
      // next click would land on the dialog instead of the item meant.
      if (!ShowsAt(inside) && ++heldSteps * kStepTicks < kAnswerTicks) {
        if (heldSteps == 1) dialog->Raise();
        return false;
      }
      heldSteps = 0;
      Sim().Char(key);
    }
    return true;
  }

  // Whether this dialog is the last to have entered its modal loop of those still in it.
  bool Innermost() const;

  // At most a pixel each way as the display shows it (the toolkit's own dialogs, such as its colour
  // dialog, have no size of the program's).
  bool Invisible() const {
#ifdef __WXGTK3__
    using Allocated = int (*)(GtkWidget*);
    static const Allocated width = reinterpret_cast<Allocated>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
    static const Allocated height = reinterpret_cast<Allocated>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
    if (width && height && dialog->GetHandle()) return width(dialog->GetHandle()) <= 1 && height(dialog->GetHandle()) <= 1;
#endif
    const wxSize client = dialog->GetClientSize();
    return client.x <= 1 && client.y <= 1;
  }

  // Done with the dialog: no more ticks. The runner itself goes when the dialog leaves its modal
  // loop (DetachDialogScript), which also covers a run that ends before another tick comes.
  void Finish() { Stop(); }

  wxWeakRef<wxDialog> dialog;
  std::string answer;
  std::string shot;
  std::vector<std::string> steps;
  bool taken = false;
  size_t next = 0;
  std::unique_ptr<wxUIActionSimulator> simulator;
  int ticks = 0;
  int waited = 0;
  int heldSteps = 0;  // step ticks the pointer or key step now due has waited for the dialog at its point
  int busyTicks = 0;
};

// The runners of the dialogs now in their modal loops, innermost last.
std::vector<std::pair<const wxDialog*, DialogRunner*>>& Runners() {
  static std::vector<std::pair<const wxDialog*, DialogRunner*>> runners;
  return runners;
}

bool DialogRunner::Innermost() const { return !Runners().empty() && Runners().back().second == this; }

}  // namespace

namespace {

// The dialog's client area as its own painting draws it: the toolkit renders the window's widget
// tree (every child through its paint handler) into our picture, so neither another window on the
// screen nor a frame the display has not drawn yet can show in it. False when the toolkit has no
// such rendering.
bool PaintClientArea(wxDialog* dialog, wxBitmap* picture) {
#ifdef __WXGTK3__
  using DrawFn = void (*)(GtkWidget* widget, void* cairo);
  static const DrawFn draw = reinterpret_cast<DrawFn>(dlsym(RTLD_DEFAULT, "gtk_widget_draw"));
  GtkWidget* client = dialog->m_wxwindow ? dialog->m_wxwindow : dialog->m_widget;
  if (!draw || !client) return false;
  wxMemoryDC memory(*picture);
  memory.SetBackground(wxBrush(dialog->GetBackgroundColour()));
  memory.Clear();
  wxGraphicsContext* context = memory.GetGraphicsContext();
  void* cairo = context ? context->GetNativeContext() : nullptr;
  if (!cairo) return false;
  context->Flush();
  draw(client, cairo);
  context->Flush();
  return true;
#else
  (void)dialog;
  (void)picture;
  return false;
#endif
}

// What the screen shows of the client area: right only when nothing covers the dialog and the
// display has drawn it.
bool GrabClientArea(wxDialog* dialog, wxBitmap* picture) {
  wxMemoryDC memory(*picture);
  wxScreenDC screen;
  const wxPoint at = dialog->ClientToScreen(wxPoint(0, 0));
  return memory.Blit(0, 0, picture->GetWidth(), picture->GetHeight(), &screen, at.x, at.y);
}

}  // namespace

bool WriteWindowPicture(wxDialog* dialog, const char* file, std::string* error) {
  wxSize size = dialog->GetClientSize();
#ifdef __WXGTK3__
  // A dialog the toolkit makes whole (its own colour dialog) has no client area of the program's:
  // its window is pictured as the toolkit laid it out.
  if ((size.x <= 0 || size.y <= 0) && !dialog->m_wxwindow && dialog->m_widget) {
    using Allocated = int (*)(GtkWidget*);
    static const Allocated width = reinterpret_cast<Allocated>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
    static const Allocated height = reinterpret_cast<Allocated>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
    if (width && height) size = wxSize(width(dialog->m_widget), height(dialog->m_widget));
  }
#endif
  if (size.x <= 0 || size.y <= 0) {
    if (error) *error = "the window has no size";
    return false;
  }
  wxBitmap picture(size.x, size.y, 24);
  if (!PaintClientArea(dialog, &picture) && !GrabClientArea(dialog, &picture)) {
    if (error) *error = "the window could not be drawn";
    return false;
  }
  return WritePicture(picture.ConvertToImage(), file, error);
}

bool EncodePicture(const wxImage& image, std::vector<uint8_t>* bytes, std::string* error) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxMemoryOutputStream png;
  if (!image.IsOk() || !image.SaveFile(png, wxBITMAP_TYPE_PNG)) {
    if (error) *error = "the picture could not be encoded";
    return false;
  }
  bytes->assign(png.GetLength(), 0);
  if (!bytes->empty() && png.CopyTo(bytes->data(), bytes->size()) != bytes->size()) {
    if (error) *error = "the picture could not be encoded";
    return false;
  }
  return true;
}

bool WritePicture(const wxImage& image, const std::string& file, std::string* error) {
  // Encoded in memory first: the toolkit's file writer checks no write (a full disk left a
  // truncated file behind, reported as written).
  std::vector<uint8_t> bytes;
  return EncodePicture(image, &bytes, error) && pl::test::DialogScript::WriteFile(file, bytes, error);
}

void SetScriptedDialogBusyCheck(std::function<bool(const wxDialog*)> busy) { BusyCheck() = std::move(busy); }

void AttachDialogScript(wxDialog* dialog) {
  if (!dialog || !wxTheApp) return;
  if (pl::test::DialogScript::ScreenshotPath().empty() && !pl::test::DialogScript::HasAnswers()) return;
  auto* runner = new DialogRunner(dialog);
  Runners().emplace_back(dialog, runner);
  runner->Start(kTickMs);
}

void DetachDialogScript(wxDialog* dialog) {
  // Only the pointer is compared: the dialog may be gone already. A runner's ticks come from
  // inside its dialog's modal loop, so none is running here.
  auto& runners = Runners();
  for (size_t i = runners.size(); i-- > 0;) {
    if (runners[i].first != dialog) continue;
    delete runners[i].second;
    runners.erase(runners.begin() + std::ptrdiff_t(i));
    return;
  }
}
