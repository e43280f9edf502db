/*
 * Gives the widget tests a fresh frame and panel each, ways to send input, and ways to look at the
 * result as pixels or recorded events. Input comes in two kinds: Mouse, Click and Key call a
 * window's handlers directly, while MovePointer and SimulateClick use the real pointer and have to
 * wait for the display. Pump underlies set-up, tear-down and WaitFor, so that queued events and
 * idle work are done before a test looks. X and GTK functions are looked up at run time, and
 * callers get false when they are absent.
 */
#include "KitTestSupport.h"

#include <dlfcn.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/timer.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

namespace kittest {

void Pump() {
  // A round that finds nothing to do ends the loop early. The cap stops idle handlers that keep
  // asking for more from hanging a test.
  for (int round = 0; round < 50; ++round) {
    wxTheApp->ProcessPendingEvents();
    bool more = false;
    while (wxTheApp->Pending()) {
      wxTheApp->Dispatch();
      more = true;
    }
    if (wxTheApp->ProcessIdle()) more = true;
    if (!more && !wxTheApp->HasPendingEvents()) break;
  }
}

void Mouse(wxWindow* w, wxEventType type, const wxPoint& p) {
  wxMouseEvent ev(type);
  ev.SetPosition(p);
  ev.SetEventObject(w);
  ev.SetId(w->GetId());
  // Motion counts as a drag with the left button held; a release carries no button.
  ev.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
  // Handled before the call returns, without moving the real pointer.
  w->GetEventHandler()->ProcessEvent(ev);
}

void Click(wxWindow* w, const wxPoint& p) {
  Mouse(w, wxEVT_LEFT_DOWN, p);
  Mouse(w, wxEVT_LEFT_UP, p);
}

void Key(wxWindow* w, int keyCode) {
  wxKeyEvent ev(wxEVT_KEY_DOWN);
  ev.m_keyCode = keyCode;
  ev.SetEventObject(w);
  ev.SetId(w->GetId());
  w->GetEventHandler()->ProcessEvent(ev);
}

wxImage Paint(wxWindow* w, const wxColour& background) {
  const wxSize s = w->GetSize();
  // A bitmap needs at least one pixel each way, even for a window of size zero.
  wxBitmap canvas(std::max(1, s.x), std::max(1, s.y), 24);
  {
    // The inner block ends the DC, which lets go of the bitmap before it is converted.
    wxMemoryDC dc(canvas);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    // Other windows give an image of plain background.
    if (auto* p = dynamic_cast<KitPaintable*>(w)) p->PaintTo(dc);
  }
  return canvas.ConvertToImage();
}

wxImage Over(const wxBitmap& b, const wxColour& background) {
  wxBitmap canvas(b.GetWidth(), b.GetHeight(), 24);
  {
    wxMemoryDC dc(canvas);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    dc.DrawBitmap(b, 0, 0, true);
  }
  return canvas.ConvertToImage();
}

Recorder::Recorder(wxWindow* on, std::initializer_list<wxEventType> types) : on_(on), types_(types) {
  for (wxEventType t : types_) on_->Bind(t, &Recorder::Handle, this);
}

// Needs the window still alive, so a recorder must go before the window it listens to.
Recorder::~Recorder() {
  for (wxEventType t : types_) on_->Unbind(t, &Recorder::Handle, this);
}

void Recorder::Handle(wxEvent& e) {
  Seen s{e.GetEventType(), e.GetId(), 0, {}};
  s.object = e.GetEventObject();
  if (auto* c = dynamic_cast<wxCommandEvent*>(&e)) {
    s.integer = c->GetInt();
    s.text = c->GetString().utf8_string();
  }
  if (auto* b = dynamic_cast<wxBookCtrlEvent*>(&e)) {
    s.selection = b->GetSelection();
    s.oldSelection = b->GetOldSelection();
    // Only the changing event is vetoed, as the page has already turned when the changed event
    // comes.
    if (veto && e.GetEventType() == wxEVT_NOTEBOOK_PAGE_CHANGING) b->Veto();
  }
  events.push_back(s);
  if (also) also(e);
  // Lets the event go on to the handlers it would have reached without the recorder.
  e.Skip();
}

void KitTest::SetUp() {
  // Away from the corner where other suites sharing the display open their windows.
  frame_ = new wxFrame(nullptr, wxID_ANY, "kit test", wxPoint(760, 560), wxSize(400, 300));
  panel_ = new wxPanel(frame_, wxID_ANY);
  panel_->SetBackgroundColour(kPanelColour);
  frame_->Show();
  Pump();
}

void KitTest::TearDown() {
  frame_->Destroy();
  // A frame is only queued for deletion by Destroy; the idle work in Pump deletes it.
  Pump();
}

void KitTest::Show() {
  panel_->Layout();
  frame_->Layout();
  frame_->Raise();
  Pump();
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
  const wxLongLong end = wxGetLocalTimeMillis() + 1000LL * seconds;
  // The condition is tested before the clock, so one that already holds succeeds even with zero
  // seconds.
  while (!done()) {
    if (wxGetLocalTimeMillis() > end) return false;
    Pump();
    wxMilliSleep(5);
  }
  return true;
}

bool MovePointer(const wxPoint& screen) {
  wxUIActionSimulator sim;
  // Zero makes the first poll send the move at once; after that it is repeated once a second until
  // the pointer arrives.
  wxLongLong resend = 0;
  return WaitFor([&] {
    if (wxGetMousePosition() == screen) return true;
    if (wxGetLocalTimeMillis() >= resend) {
      sim.MouseMove(screen);
      resend = wxGetLocalTimeMillis() + 1000;
    }
    return false;
  });
}

// The display's library, reached by name: the tests build without its headers.
namespace {
using OpenDisplay = void* (*)(const char*);
using RootOf = unsigned long (*)(void*);
using GrabPointer = int (*)(void*, unsigned long, int, unsigned, int, int, unsigned long, unsigned long,
                            unsigned long);
using UngrabPointer = int (*)(void*, unsigned long);
using Sync = int (*)(void*, int);
constexpr int kGrabModeAsync = 1, kGrabSuccess = 0, kGrabNotViewable = 3;
}  // namespace

bool PointerGrabbed() {
  // A connection of its own, opened once and kept. X refuses a grab only when another client holds
  // one, so asking on the toolkit's connection would miss the toolkit's own grabs.
  static void* display = nullptr;
  const auto open = reinterpret_cast<OpenDisplay>(dlsym(RTLD_DEFAULT, "XOpenDisplay"));
  const auto root = reinterpret_cast<RootOf>(dlsym(RTLD_DEFAULT, "XDefaultRootWindow"));
  const auto grab = reinterpret_cast<GrabPointer>(dlsym(RTLD_DEFAULT, "XGrabPointer"));
  const auto ungrab = reinterpret_cast<UngrabPointer>(dlsym(RTLD_DEFAULT, "XUngrabPointer"));
  const auto sync = reinterpret_cast<Sync>(dlsym(RTLD_DEFAULT, "XSync"));
  if (!open || !root || !grab || !ungrab || !sync) return false;
  if (!display) display = open(nullptr);
  if (!display) return false;
  // First the toolkit's own requests (a menu's unmapping), then the question.
  wxGetMousePosition();
  const int status = grab(display, root(display), 0, 0, kGrabModeAsync, kGrabModeAsync, 0, 0, 0);
  if (status == kGrabSuccess) {
    ungrab(display, 0);
    // Waits until the server has released the trial grab, so that it cannot swallow a click that
    // follows.
    sync(display, 0);
    return false;
  }
  return status != kGrabNotViewable;
}

bool SimulateClick(wxWindow* w, const wxPoint& clientPoint, const std::function<bool()>& done) {
  wxUIActionSimulator sim;
  wxGetTopLevelParent(w)->Raise();
  Pump();
  // A click sent during a grab, such as a closing menu's, would go to the grabbing window instead.
  if (!MovePointer(w->ClientToScreen(clientPoint)) || !WaitFor([] { return !PointerGrabbed(); })) return false;
  sim.MouseClick();
  return WaitFor(done);
}

// The port's functions are reached by name: the tests build without the port's headers.
bool DisplayOrigin(wxWindow* w, wxPoint* at) {
  using WidgetWindow = void* (*)(void*);
  using Viewable = int (*)(void*);
  using Origin = int (*)(void*, int*, int*);
  const auto window = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  const auto viewable = reinterpret_cast<Viewable>(dlsym(RTLD_DEFAULT, "gdk_window_is_viewable"));
  const auto origin = reinterpret_cast<Origin>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
  if (!window || !viewable || !origin || !w->GetHandle()) return false;
  void* gdk = window(w->GetHandle());
  if (!gdk || !viewable(gdk)) return false;
  origin(gdk, &at->x, &at->y);
  return true;
}

wxRect ShownRect(wxDialog* d, const std::function<bool(const wxRect&)>& done) {
  wxRect seen;
  int ticks = 0;
  wxTimer timer;
  // ShowModal blocks, so the checks run from a timer inside the modal loop. Ticks before the
  // dialog is modal do not count. After 400 unsuccessful ones, about 10 seconds at 25 ms, the next
  // ends the dialog and the last rectangle seen is returned, possibly empty.
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!d->IsModal()) return;
    wxPoint at;
    if (DisplayOrigin(d, &at)) seen = wxRect(at, d->GetSize());
    if ((!seen.IsEmpty() && done(seen)) || ++ticks > 400) d->EndModal(wxID_OK);
  });
  timer.Start(25);
  d->ShowModal();
  timer.Stop();
  return seen;
}

wxRect CentredOnScreen(const wxRect& r) {
  const wxRect screen = wxDisplay(0u).GetClientArea();
  // In a client area of 1280 x 1000 at 0, 0, a 400 x 200 rectangle lands at 440, 400.
  return wxRect(screen.x + (screen.width - r.width) / 2, screen.y + (screen.height - r.height) / 2, r.width,
                r.height);
}

}  // namespace kittest
