// Every place a top-level window of an X display has stood while mapped, as the X server told it:
// the server reports each window made, moved, resized, mapped and unmapped at the top of the window
// tree to a client that asks, in order and at once, however busy the program that owns the window
// is. Nothing is sampled, so a window shown for a moment somewhere before it is moved is heard of
// all the same. Under a window manager the windows at the top are its frames.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Status, Bool) must not meet the other headers.
#include <X11/Xlib.h>

namespace tavtest {

struct XRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const XRect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
  bool operator!=(const XRect& o) const { return !(*this == o); }
};

inline std::string Text(const XRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}
inline void PrintTo(const XRect& r, std::ostream* os) { *os << Text(r); }

// Listens from its construction on a connection of its own to the display DISPLAY names (or the one
// given); what the server said meanwhile is read at each question.
class MappedPlaces {
 public:
  explicit MappedPlaces(const char* display = nullptr) : x_(XOpenDisplay(display)) {
    if (!x_) return;
    XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
    // Windows already there: where they stand now (what happens to them from here on is heard).
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(Ignore);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count))
      for (unsigned k = 0; k < count; ++k) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(x_, children[k], &a)) continue;
        State& s = windows_[children[k]];
        s.at = XRect{a.x, a.y, a.width, a.height};
        s.mapped = a.map_state != IsUnmapped;
        if (s.mapped) s.places.push_back(s.at);
      }
    if (children) XFree(children);
    XSync(x_, False);
    XSetErrorHandler(previous);
  }
  ~MappedPlaces() {
    if (x_) XCloseDisplay(x_);
  }
  MappedPlaces(const MappedPlaces&) = delete;
  MappedPlaces& operator=(const MappedPlaces&) = delete;

  bool Listening() const { return x_ != nullptr; }

  // The child of the root window that holds w (w itself where no window manager framed it), and
  // where it stands now; 0 when w is gone.
  Window OuterOf(Window w, XRect* at = nullptr) {
    if (!x_ || !w) return 0;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(Ignore);
    Window outer = w;
    for (;;) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      const bool asked = XQueryTree(x_, outer, &root, &parent, &children, &count);
      if (children) XFree(children);
      if (!asked) {
        outer = 0;
        break;
      }
      if (parent == root) break;
      outer = parent;
    }
    XWindowAttributes a;
    if (outer && at) *at = XGetWindowAttributes(x_, outer, &a) ? XRect{a.x, a.y, a.width, a.height} : XRect{};
    XSync(x_, False);
    XSetErrorHandler(previous);
    return outer;
  }

  // Where the top-level window `outer` (a child of the root window: a window manager's frame, or a
  // window itself where none runs) has stood while mapped, oldest first, each place once in a row.
  std::vector<XRect> PlacesOf(Window outer) {
    Read();
    const auto it = windows_.find(outer);
    return it == windows_.end() ? std::vector<XRect>() : it->second.places;
  }

 private:
  struct State {
    XRect at;
    bool mapped = false;
    std::vector<XRect> places;
    void Seen() {
      if (mapped && (places.empty() || places.back() != at)) places.push_back(at);
    }
  };

  static int Ignore(Display*, XErrorEvent*) { return 0; }

  void Read() {
    if (!x_) return;
    XSync(x_, False);
    while (XPending(x_)) {
      XEvent e;
      XNextEvent(x_, &e);
      switch (e.type) {
        case CreateNotify: {
          State& s = windows_[e.xcreatewindow.window];
          s = State{};
          s.at = XRect{e.xcreatewindow.x, e.xcreatewindow.y, e.xcreatewindow.width, e.xcreatewindow.height};
          break;
        }
        case ConfigureNotify: {
          State& s = windows_[e.xconfigure.window];
          s.at = XRect{e.xconfigure.x, e.xconfigure.y, e.xconfigure.width, e.xconfigure.height};
          s.Seen();
          break;
        }
        case ReparentNotify:
          // A window put back at the top (a window manager letting it go) keeps its size there.
          if (e.xreparent.parent == DefaultRootWindow(x_)) {
            State& s = windows_[e.xreparent.window];
            s.at.x = e.xreparent.x;
            s.at.y = e.xreparent.y;
            s.mapped = false;
          }
          break;
        case MapNotify: {
          State& s = windows_[e.xmap.window];
          s.mapped = true;
          s.Seen();
          break;
        }
        case UnmapNotify:
          windows_[e.xunmap.window].mapped = false;
          break;
        default:
          break;
      }
    }
  }

  Display* x_;
  std::map<Window, State> windows_;
};

}  // namespace tavtest
