// The shown top-level window of a process on an X display: toolkit windows carry their process id
// (_NET_WM_PID), so a test can tell its program's window from any other on the server.
#pragma once

#include <sys/types.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tavtest {

// The first viewable child of the root window that carries pid, or 0 when there is none.
inline Window ShownWindowOf(Display* x, pid_t pid) {
  const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window shown = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
  for (unsigned k = 0; k < count && !shown; ++k) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, children[k], &a) || a.map_state != IsViewable) continue;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, children[k], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && items == 1 && format == 32 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid)
      shown = children[k];
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return shown;
}

}  // namespace tavtest
