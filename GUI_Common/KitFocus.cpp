#include "KitFocus.h"

#include <dlfcn.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <wx/toplevel.h>
#include <wx/window.h>

namespace kitfocus {

namespace {

// A self-drawn window may be made so that the platform's widget refuses the focus (the previews
// are): focus given to it stays where it was, while the toolkit reports it moved. Tab would then
// come back to the control it just left, again and again.
bool PlatformRefusesFocus(wxWindow* w) {
#ifdef __WXGTK__
  using CanFocusFn = int (*)(GtkWidget*);
  static const auto canFocus = reinterpret_cast<CanFocusFn>(dlsym(RTLD_DEFAULT, "gtk_widget_get_can_focus"));
  return canFocus && w->m_wxwindow && !canFocus(w->m_wxwindow);
#else
  (void)w;
  return false;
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

}  // namespace

bool MoveFocus(wxWindow* from, bool forward) {
  wxWindow* top = from ? wxGetTopLevelParent(from) : nullptr;
  if (!top) return false;
  std::vector<std::pair<wxWindow*, bool>> all;
  Walk(top, true, true, &all);
  const auto here = std::find_if(all.begin(), all.end(), [from](const auto& w) { return w.first == from; });
  if (here == all.end()) return false;
  const long n = long(all.size()), start = long(here - all.begin());
  for (long step = 1; step <= n; ++step) {
    const long i = ((forward ? start + step : start - step) % n + n) % n;
    if (!all[size_t(i)].second) continue;
    all[size_t(i)].first->SetFocusFromKbd();
    return true;
  }
  return false;
}

}  // namespace kitfocus
