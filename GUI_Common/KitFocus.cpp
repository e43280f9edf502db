#include "KitFocus.h"

#include <dlfcn.h>

#include <algorithm>
#include <set>
#include <utility>

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace kitfocus {

namespace {

// A self-drawn window may be made so that the platform's widget refuses the focus (the previews,
// the kit's buttons and scroll bars are): focus given to it stays where it was, while the toolkit
// reports it moved.
bool PlatformRefusesFocus(const wxWindow* w) {
#ifdef __WXGTK__
  using CanFocusFn = int (*)(GtkWidget*);
  static const auto canFocus = reinterpret_cast<CanFocusFn>(dlsym(RTLD_DEFAULT, "gtk_widget_get_can_focus"));
  return canFocus && w->m_wxwindow && !canFocus(w->m_wxwindow);
#else
  (void)w;
  return false;
#endif
}

// Whether the keys go to w: its platform widget is the focus of its window. The toolkit reports a
// window it was asked to focus as focused before the platform has moved the focus, and goes on
// doing so when the platform never does.
bool PlatformHasFocus(const wxWindow* w) {
#ifdef __WXGTK__
  using IsFocusFn = int (*)(GtkWidget*);
  static const auto isFocus = reinterpret_cast<IsFocusFn>(dlsym(RTLD_DEFAULT, "gtk_widget_is_focus"));
  GtkWidget* widget = w->m_wxwindow ? w->m_wxwindow : w->m_widget;
  return !isFocus || !widget || isFocus(widget);
#else
  (void)w;
  return true;
#endif
}

// Appends the windows under w (w itself first) in page order, each with whether Tab stops there,
// and returns whether a stop lies at or under w. Tab goes into a window only when the window
// accepts the focus from the keyboard, as the toolkit's own traversal does: a button that holds
// content (a twirler) or an area that refuses it keeps Tab out of everything inside. Those windows
// are still listed, so that a Tab pressed in one of them finds its place on the page.
bool Walk(wxWindow* w, bool reachable, bool isRoot, std::vector<std::pair<wxWindow*, bool>>* out) {
  const size_t at = out->size();
  out->push_back({w, false});
  bool below = false, holdsFocusable = false;
  for (wxWindow* child : w->GetChildren()) {
    if (child->IsTopLevel()) continue;
    holdsFocusable |= child->AcceptsFocusRecursively();
    if (child->IsShown() && child->IsEnabled())
      below |= Walk(child, reachable && child->AcceptsFocusFromKeyboard(), false, out);
  }
  // A window that holds focusable windows (kit buttons too, which only the mouse focuses) is a
  // container, never a stop itself, as in the toolkit's traversal.
  const bool stop = reachable && !isRoot && !holdsFocusable && w->AcceptsFocus() && !PlatformRefusesFocus(w);
  (*out)[at].second = stop;
  return stop || below;
}

std::vector<std::pair<wxWindow*, bool>> Page(wxWindow* top) {
  std::vector<std::pair<wxWindow*, bool>> all;
  Walk(top, true, true, &all);
  return all;
}

// Every panel that scrolls around w shows it, the innermost first.
void ShowInScrollingPanels(wxWindow* w) {
  for (wxWindow* p = w->GetParent(); p && !p->IsTopLevel(); p = p->GetParent())
    if (auto* scrolling = dynamic_cast<ScrollsIntoView*>(p)) scrolling->ScrollIntoView(w);
}

// The top-level window itself takes the keys: its platform widget is made to accept the focus,
// and the toolkit's container is passed by so that it does not hand the focus to a child.
void TakeKeyboard(wxWindow* top) {
  top->SetCanFocus(true);
  top->wxWindow::SetFocus();
}

std::set<const wxWindow*>& Owned() {
  static auto* owned = new std::set<const wxWindow*>;  // kept for windows destroyed at the very end
  return *owned;
}

// Whether a window other than top holds the pointer and the keys for itself (a menu or a list's
// drop-down that is open): the keyboard is that window's then, whatever the toolkit reports.
bool GrabbedElsewhere(const wxWindow* top) {
#ifdef __WXGTK__
  using GrabFn = GtkWidget* (*)();
  using ToplevelFn = GtkWidget* (*)(GtkWidget*);
  static const auto current = reinterpret_cast<GrabFn>(dlsym(RTLD_DEFAULT, "gtk_grab_get_current"));
  static const auto toplevel = reinterpret_cast<ToplevelFn>(dlsym(RTLD_DEFAULT, "gtk_widget_get_toplevel"));
  GtkWidget* grab = current ? current() : nullptr;
  return grab && toplevel && toplevel(grab) != top->m_widget;
#else
  (void)top;
  return false;
#endif
}

// Whether, after a press on `pressed`, the keyboard is where it belongs: really on the pressed
// window or on a window around it (or on the top-level window itself), or out of this window (a
// menu or a list's drop-down open, another window).
bool KeyboardFollowsPress(wxWindow* pressed, wxWindow* top) {
  // A window the person has left is not pulled back to the front for its keyboard.
  auto* window = dynamic_cast<wxTopLevelWindow*>(top);
  if (!top->IsShown() || (window && !window->IsActive()) || GrabbedElsewhere(top)) return true;
  wxWindow* focus = wxWindow::FindFocus();
  if (focus && wxGetTopLevelParent(focus) != top) return true;
  if (!focus || !PlatformHasFocus(focus)) return false;
  return focus == top || (pressed && (focus == pressed || focus->IsDescendant(pressed)));
}

// After a press in an owned window, unless the keyboard follows the press, the top-level window
// takes it: a value box or text field elsewhere stops editing, and the keys reach the window the
// toolkit reports as focused. The toolkit focuses the pressed window (also one whose platform
// widget refuses the focus) only once the press has been handled, so the look comes after that.
void AfterPress(wxWindow* pressed, wxWindow* top) {
  wxWeakRef<wxWindow> weak(pressed);
  top->CallAfter([weak, top] {
    if (!KeyboardFollowsPress(weak.get(), top)) TakeKeyboard(top);
  });
}

class PressWatch : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    const wxEventType t = event.GetEventType();
    if (t != wxEVT_LEFT_DOWN && t != wxEVT_RIGHT_DOWN && t != wxEVT_MIDDLE_DOWN && t != wxEVT_AUX1_DOWN &&
        t != wxEVT_AUX2_DOWN)
      return Event_Skip;
    auto* pressed = wxDynamicCast(event.GetEventObject(), wxWindow);
    // The platform's own controls take the focus themselves, after this.
    if (!pressed || pressed->IsOfStandardClass()) return Event_Skip;
    wxWindow* top = wxGetTopLevelParent(pressed);
    if (top && Owned().count(top)) AfterPress(pressed, top);
    return Event_Skip;
  }
};

// Registered while owned windows exist: the toolkit may outlive this module.
PressWatch* pressWatch = nullptr;

void StopWatching() {
  if (!pressWatch) return;
  wxEvtHandler::RemoveFilter(pressWatch);
  delete pressWatch;
  pressWatch = nullptr;
}

struct WatchAtUnload {
  ~WatchAtUnload() { StopWatching(); }
} watchAtUnload;

void Release(const wxWindow* top) {
  Owned().erase(top);
  if (Owned().empty()) StopWatching();
}

void OnCharHook(wxKeyEvent& event) {
  const int modifiers = event.GetModifiers();
  if (event.GetKeyCode() != WXK_TAB || (modifiers != wxMOD_NONE && modifiers != wxMOD_SHIFT)) {
    event.Skip();
    return;
  }
  // The window the key came to is the one the platform gives the keys to: Tab goes on from there,
  // through the control's own rules when it takes Tab itself.
  auto* from = wxDynamicCast(event.GetEventObject(), wxWindow);
  const auto* taker = dynamic_cast<const TakesTab*>(from);
  if (taker && taker->TakesTabNow()) {
    event.Skip();
    return;
  }
  if (from) MoveFocus(from, modifiers == wxMOD_NONE);
}

}  // namespace

std::vector<wxWindow*> Stops(wxWindow* top) {
  std::vector<wxWindow*> stops;
  if (!top) return stops;
  for (const auto& w : Page(top))
    if (w.second) stops.push_back(w.first);
  return stops;
}

bool MoveFocus(wxWindow* from, bool forward) {
  wxWindow* top = from ? wxGetTopLevelParent(from) : nullptr;
  if (!top) return false;
  const std::vector<std::pair<wxWindow*, bool>> all = Page(top);
  const auto here = std::find_if(all.begin(), all.end(), [from](const auto& w) { return w.first == from; });
  if (here == all.end()) return false;
  const long n = long(all.size()), start = long(here - all.begin());
  for (long step = 1; step <= n; ++step) {
    const long i = ((forward ? start + step : start - step) % n + n) % n;
    if (!all[size_t(i)].second) continue;
    wxWindow* stop = all[size_t(i)].first;
    stop->SetFocusFromKbd();
    ShowInScrollingPanels(stop);
    return true;
  }
  return false;
}

void OwnKeyboard(wxWindow* w) {
  wxWindow* top = w ? wxGetTopLevelParent(w) : nullptr;
  if (!top || Owned().count(top)) return;
  Owned().insert(top);
  if (!pressWatch) {
    pressWatch = new PressWatch;
    wxEvtHandler::AddFilter(pressWatch);
  }
  top->Bind(wxEVT_CHAR_HOOK, &OnCharHook);
  top->Bind(wxEVT_DESTROY, [top](wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == top) Release(top);
    event.Skip();
  });
}

bool OwnsKeyboard(const wxWindow* top) { return top && Owned().count(top) != 0; }

void GiveFocus(wxWindow* w) {
  if (!w) return;
  if (w->IsTopLevel()) {
    TakeKeyboard(w);
    return;
  }
  w->SetFocus();
  if (PlatformHasFocus(w)) return;
  if (wxWindow* top = wxGetTopLevelParent(w)) TakeKeyboard(top);
}

}  // namespace kitfocus
