// What a window manager tells a window after it placed it: a synthetic ConfigureNotify (ICCCM),
// here sent by the test on a connection of its own to a shown window of its process. A window
// manager sends one for every move it makes or grants, so a window hears of its place late and
// out of order, and again where nothing moved.
#pragma once

#include <dlfcn.h>

#include <wx/gdicmn.h>
#include <wx/window.h>

#include <X11/Xlib.h>

namespace tavtest {

// The X window of a shown top-level toolkit window; 0 when it has none.
inline Window XWindowOf(wxWindow* w) {
  using WidgetWindow = void* (*)(void*);
  using Xid = unsigned long (*)(void*);
  const auto window = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  const auto xid = reinterpret_cast<Xid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
  if (!window || !xid || !w || !w->GetHandle()) return 0;
  void* gdk = window(w->GetHandle());
  return gdk ? Window(xid(gdk)) : 0;
}

// Where the display has the window's client area (its top left corner on the screen).
inline bool ClientOrigin(Display* x, wxWindow* w, wxPoint* at) {
  const Window id = XWindowOf(w);
  Window child = 0;
  int rx = 0, ry = 0;
  if (!id || !XTranslateCoordinates(x, id, DefaultRootWindow(x), 0, 0, &rx, &ry, &child)) return false;
  *at = wxPoint(rx, ry);
  return true;
}

// Tells the window that its client area stands at clientAt, with the size it has, as a window
// manager does. False when it could not be sent.
inline bool ReportPlace(Display* x, wxWindow* w, const wxPoint& clientAt) {
  const Window id = XWindowOf(w);
  XWindowAttributes a;
  if (!id || !XGetWindowAttributes(x, id, &a)) return false;
  XEvent e{};
  e.xconfigure.type = ConfigureNotify;
  e.xconfigure.display = x;
  e.xconfigure.event = id;
  e.xconfigure.window = id;
  e.xconfigure.x = clientAt.x;
  e.xconfigure.y = clientAt.y;
  e.xconfigure.width = a.width;
  e.xconfigure.height = a.height;
  e.xconfigure.above = 0;
  e.xconfigure.override_redirect = False;
  const bool sent = XSendEvent(x, id, False, StructureNotifyMask, &e) != 0;
  XSync(x, False);
  return sent;
}

}  // namespace tavtest
