#include "standin/automation/own_window.h"

#include <unistd.h>

#include <cstdlib>

// Last: Xlib's macros (None, Status, Bool) must not meet other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace standin {
namespace {

// Windows may vanish while they are looked at: their errors are expected. Xlib's handler is the
// process's, so the toolkit's own is put back at once.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// The items of a 32-bit property, or none.
template <typename Item>
bool ReadList(Display* x, Window w, Atom property, Atom type, Item** items, unsigned long* count) {
  Atom actual = 0;
  int format = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  *items = nullptr;
  *count = 0;
  if (XGetWindowProperty(x, w, property, 0, 1 << 16, False, type, &actual, &format, count, &after, &data) != Success ||
      !data || actual != type || format != 32) {
    if (data) XFree(data);
    *count = 0;
    return false;
  }
  *items = reinterpret_cast<Item*>(data);
  return true;
}

bool OfThisProcess(Display* x, Window w, Atom pidAtom) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(x, w, &a) || a.map_state != IsViewable) return false;
  unsigned long* pid = nullptr;
  unsigned long n = 0;
  const bool ours = ReadList(x, w, pidAtom, XA_CARDINAL, &pid, &n) && n == 1 && pid_t(pid[0]) == ::getpid();
  if (pid) XFree(pid);
  return ours;
}

}  // namespace

uint32_t OwnShownWindow() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return 0;
  Display* x = XOpenDisplay(name);
  if (!x) return 0;
  const auto previous = XSetErrorHandler(IgnoreError);
  const Window root = DefaultRootWindow(x);
  const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
  Window found = 0;
  // The window manager's list of the windows it manages, bottom first; without one, the root's
  // children, bottom first too.
  Window* list = nullptr;
  unsigned long count = 0;
  if (ReadList(x, root, XInternAtom(x, "_NET_CLIENT_LIST_STACKING", False), XA_WINDOW, &list, &count)) {
    for (unsigned long k = count; k-- > 0 && !found;)
      if (OfThisProcess(x, list[k], pidAtom)) found = list[k];
    XFree(list);
  } else {
    Window top = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(x, root, &top, &parent, &children, &n)) {
      for (unsigned k = n; k-- > 0 && !found;)
        if (OfThisProcess(x, children[k], pidAtom)) found = children[k];
    }
    if (children) XFree(children);
  }
  XSync(x, False);
  XSetErrorHandler(previous);
  XCloseDisplay(x);
  return uint32_t(found);
}

bool DisplayAnswers() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  // A server that is going refuses the connection, or drops it before its setup is answered.
  Display* x = XOpenDisplay(name);
  if (!x) return false;
  XCloseDisplay(x);
  return true;
}

}  // namespace standin
