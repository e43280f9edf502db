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

// The window of pid below w, down to depth levels of children (w itself at depth 0), or 0.
inline Window WindowOfBelow(Display* x, Window w, pid_t pid, int depth) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const bool ours = XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                                       &format, &items, &after, &data) == Success &&
                    data && items == 1 && format == 32 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
  if (data) XFree(data);
  if (ours) return w;
  if (depth == 0) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, w, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned k = 0; k < count && !found; ++k) found = WindowOfBelow(x, children[k], pid, depth - 1);
  if (children) XFree(children);
  return found;
}

// The shown top-level window of pid as a person sees it: the child of the root window that holds it
// (its window manager's frame, or the window itself where none runs) in *outer, and the window
// itself in *client. False while there is none.
inline bool FramedWindowOf(Display* x, pid_t pid, Window* outer, Window* client) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  *outer = *client = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return false;
  for (unsigned k = 0; k < count && !*client; ++k) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, children[k], &a) || a.map_state != IsViewable) continue;
    if (const Window w = WindowOfBelow(x, children[k], pid, 2)) {
      *outer = children[k];
      *client = w;
    }
  }
  if (children) XFree(children);
  return *client != 0;
}

// Asks the window to close, as a click on its close box does (WM_DELETE_WINDOW).
inline void AskToClose(Display* x, Window w) {
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = w;
  close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, w, False, NoEventMask, &close);
  XFlush(x);
}

}  // namespace tavtest
