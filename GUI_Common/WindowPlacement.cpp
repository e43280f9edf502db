#include "WindowPlacement.h"

#include <algorithm>

#include <wx/toplevel.h>

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace {

// Placement ends at the first paint once shown; without one (nothing of the window exposed) it
// ends after this long, in milliseconds.
constexpr int kPlacementFallback = 5000;
// The longest a window waits for the window manager to tell the frame it will draw, in
// microseconds (it answers at once; a busy one in a few milliseconds).
constexpr gint64 kFrameAnswerBound = 2000000;

// The frame (left, right, top, bottom) the window manager will draw around the window, asked of it
// now (it answers on the window itself); false where none answers: no window manager, one that
// takes no such question, or none within the bound.
bool AskFrame(GtkWidget* widget, long extents[4]) {
  GdkWindow* made = gtk_widget_get_window(widget);
  GdkDisplay* display = made ? gdk_window_get_display(made) : nullptr;
  if (!display || !GDK_IS_X11_DISPLAY(display) ||
      !gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(made),
                                           gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS")))
    return false;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const Window id = GDK_WINDOW_XID(made);
  const Atom answer = gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS");
  gdk_x11_display_error_trap_push(display);
  // An answer given before (to the toolkit, or while the window was shown) may be for other hints.
  XDeleteProperty(x, id, answer);
  XEvent question{};
  question.xclient.type = ClientMessage;
  question.xclient.window = id;
  question.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
  question.xclient.format = 32;
  XSendEvent(x, GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(made))), False,
             SubstructureNotifyMask | SubstructureRedirectMask, &question);
  bool answered = false;
  const gint64 end = g_get_monotonic_time() + kFrameAnswerBound;
  while (!answered && g_get_monotonic_time() < end) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, id, answer, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32 && count == 4) {
      for (int k = 0; k < 4; ++k) extents[k] = reinterpret_cast<const long*>(data)[k];
      answered = true;
    }
    if (data) XFree(data);
    if (!answered) g_usleep(500);
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  return answered;
}

}  // namespace

WindowPlacement::WindowPlacement(wxTopLevelWindow* window_, std::function<void(const wxRect&)> apply_,
                                 std::function<void()> fit_, std::function<void(const long*)> frame_)
    : window(window_), apply(std::move(apply_)), fit(std::move(fit_)), frame(std::move(frame_)) {
  fallback.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Finish(); });
  window->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (event.GetEventObject() != window) return;
    // A window held back until the window manager has told its frame is sized for that frame,
    // then shown, with this size event in between: its last moment off the screen.
    if (AboutToMap() && !gtk_widget_get_visible(window->GetHandle())) PlaceBeforeMap();
    // The toolkit may settle a window's size a moment after it is on the screen (a size it sends
    // the display late).
    if (!Centred() || recentreQueued) return;
    recentreQueued = true;
    window->CallAfter([this] {
      recentreQueued = false;
      Recentre();
    });
  });
}

WindowPlacement::~WindowPlacement() {
  GtkWidget* widget = window->GetHandle();
  if (widget && realizedHandler) g_signal_handler_disconnect(widget, realizedHandler);
}

bool WindowPlacement::Centred() const { return centreDirection != 0 && !placing && window->IsShown(); }

void WindowPlacement::Centre() {
  window->Centre(centreDirection);
  centredAt = window->GetRect();
  // The toolkit sends no move for a position it believes the window has already, while the
  // display may still show it where an earlier ask put it: sent all the same.
  GtkWidget* widget = window->GetHandle();
  if (widget && GTK_IS_WINDOW(widget) && gtk_widget_get_mapped(widget))
    gtk_window_move(GTK_WINDOW(widget), centredAt.x, centredAt.y);
}

void WindowPlacement::Recentre() {
  if (!Centred() || window->GetSize() == centredAt.GetSize()) return;
  // Standing anywhere but where the program or the window manager put it, it was moved by a
  // person: it stays there from now on.
  if (std::find(placedAt.begin(), placedAt.end(), OnTheDisplay()) == placedAt.end()) {
    centreDirection = 0;
    return;
  }
  Centre();
}

wxPoint WindowPlacement::OnTheDisplay() const {
  GtkWidget* widget = window->GetHandle();
  GdkWindow* shown = widget ? gtk_widget_get_window(widget) : nullptr;
  if (!shown) return window->GetPosition();
  GdkRectangle frame;
  gdk_window_get_frame_extents(shown, &frame);
  return wxPoint(frame.x, frame.y);
}

void WindowPlacement::PlacedAt(const wxPoint& p) {
  // A handful a showing (the centring before it is shown, its placement, each centring again); the
  // oldest go first should a program centre a window over and over.
  constexpr size_t kKept = 32;
  if (std::find(placedAt.begin(), placedAt.end(), p) != placedAt.end()) return;
  if (placedAt.size() == kKept) placedAt.erase(placedAt.begin());
  placedAt.push_back(p);
}

void WindowPlacement::BeforeShow(bool show) {
  if (show && !window->IsShown()) {
    placing = true;
    finishQueued = false;
    // What the program gave while the window was hidden: the toolkit keeps it as asked.
    wanted = window->GetRect();
    PlacedAt(wanted.GetPosition());
    GtkWidget* widget = window->GetHandle();
    // A place the program asked goes to the window manager as the program's (see PlaceBeforeMap)
    // already now: a window the toolkit makes on the display within its show, and maps at once,
    // is mapped before anything here runs again.
    if (widget && positionAsked && !gtk_widget_get_mapped(widget))
      gtk_window_move(GTK_WINDOW(widget), wanted.x, wanted.y);
    // Made on the display as it is shown, or before it is (held back for its frame): placed then,
    // before the map.
    if (widget && !realizedHandler)
      realizedHandler = g_signal_connect_after(widget, "realize", G_CALLBACK(&WindowPlacement::OnRealized), this);
    // Shown before and hidden since: the display still has it, and would map it where it stood,
    // at the size it had (the toolkit passes what the program asked meanwhile only after mapping
    // it), with the frame the toolkit counts lost as the window manager let the window go.
    if (widget && gtk_widget_get_realized(widget) && !gtk_widget_get_mapped(widget)) {
      long extents[4] = {0, 0, 0, 0};
      if (gtk_window_get_decorated(GTK_WINDOW(widget)) && AskFrame(widget, extents)) frame(extents);
      PlaceBeforeMap();
    }
  } else if (!show) {
    placing = false;
    fallback.Stop();
    placedAt.clear();
    // Centring is asked for one showing: shown again, the window stands where it was left.
    if (window->IsShown()) centreDirection = 0;
  }
}

void WindowPlacement::AfterShow() {
  if (placing && !fallback.IsRunning()) fallback.StartOnce(kPlacementFallback);
}

void WindowPlacement::BeginCentre(int direction) {
  if (centring++ == 0) {
    centreDirection = direction;
    positionAsked = true;
  }
}

void WindowPlacement::EndCentre() { --centring; }

void WindowPlacement::Asked(int x, int y, int width, int height, int sizeFlags) {
  if (reporting > 0) return;
  const bool anyCoord = (sizeFlags & wxSIZE_ALLOW_MINUS_ONE) != 0;
  const bool xAsked = x != wxDefaultCoord || anyCoord, yAsked = y != wxDefaultCoord || anyCoord;
  if (centring == 0 && (xAsked || yAsked)) {
    centreDirection = 0;
    positionAsked = true;
  }
  if (centreDirection != 0 && (xAsked || yAsked)) PlacedAt(window->GetPosition());
  if (clientSizing > 0)
    sizeAsked = false;
  else if (centring == 0 && (width >= 0 || height >= 0))
    sizeAsked = true;
  if (!placing) return;
  // While the window is placed, what the program asks is where it goes: a part it leaves out
  // keeps the part asked before, not a size the toolkit passes through.
  const wxRect now = window->GetRect();
  if (width >= 0) wanted.width = now.width;
  if (height >= 0) wanted.height = now.height;
  if (xAsked) wanted.x = now.x;
  if (yAsked) wanted.y = now.y;
}

void WindowPlacement::Painted() {
  if (placing && !finishQueued) {
    finishQueued = true;
    window->CallAfter([this] { Finish(); });
  }
}

void WindowPlacement::OnRealized(GtkWidget* widget, void* self) {
  auto* placement = static_cast<WindowPlacement*>(self);
  // The toolkit asks the window manager for the frame it will draw as soon as it has made the
  // window, before it gives the window's size limits: a window that cannot be resized is framed
  // without a resize handle, which the answer would otherwise count.
  if (!gtk_window_get_resizable(GTK_WINDOW(widget))) {
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    placement->TellFixedSize(width, height);
  }
  if (placement->AboutToMap()) placement->PlaceBeforeMap();
}

bool WindowPlacement::AboutToMap() const {
  GtkWidget* widget = window->GetHandle();
  return placing && window->IsShown() && widget && gtk_widget_get_realized(widget) && !gtk_widget_get_mapped(widget);
}

void WindowPlacement::TellFixedSize(int width, int height) {
  GdkWindow* made = gtk_widget_get_window(window->GetHandle());
  if (!made || width <= 0 || height <= 0) return;
  GdkGeometry limits{};
  limits.min_width = limits.max_width = width;
  limits.min_height = limits.max_height = height;
  limits.win_gravity = GDK_GRAVITY_NORTH_WEST;
  // The toolkit's own hints, as it gives them itself later: the position is the program's.
  gdk_window_set_geometry_hints(
      made, &limits, GdkWindowHints(GDK_HINT_POS | GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE | GDK_HINT_WIN_GRAVITY));
}

void WindowPlacement::Place() {
  const wxRect now = window->GetRect();
  if (centreDirection != 0) {
    // The size put back is part of the centring, not a position of the program's own.
    ++centring;
    if (sizeAsked && now.GetSize() != wanted.GetSize()) apply(wxRect(now.GetPosition(), wanted.GetSize()));
    --centring;
    Centre();
    return;
  }
  wxRect target = now;
  if (sizeAsked) target.SetSize(wanted.GetSize());
  if (positionAsked) target.SetPosition(wanted.GetPosition());
  if (target != now) apply(target);
}

void WindowPlacement::PlaceBeforeMap() {
  // Fitting and sizing the window come back here through its size event.
  if (placingBeforeMap) return;
  placingBeforeMap = true;
  GtkWidget* widget = window->GetHandle();
  GtkWindow* made = GTK_WINDOW(widget);
  // Being shown (not held back for its frame): its contents are measured for good now, and the
  // toolkit's last fitting, which it would do only once it has mapped the window, is done. The
  // frame the toolkit counts is the last one it learnt, for another window (without a resize
  // handle, or with one): the window manager is asked for this window's.
  if (gtk_widget_get_visible(widget)) {
    fit();
    long extents[4] = {0, 0, 0, 0};
    if (gtk_window_get_decorated(made) && AskFrame(widget, extents)) frame(extents);
  }
  Place();
  // The size the toolkit gives the window: at least what its contents need, which may be more
  // than was asked. The toolkit is told, so that the place is counted for that size.
  int width = 0, height = 0;
  gtk_window_get_size(made, &width, &height);
  const wxSize client = window->GetClientSize();
  if (width > 0 && height > 0 && wxSize(width, height) != client) {
    ++centring;
    apply(wxRect(window->GetPosition(), window->GetSize() + wxSize(width, height) - client));
    --centring;
    Place();
    gtk_window_get_size(made, &width, &height);
  }
  if (!gtk_window_get_resizable(made)) TellFixedSize(width, height);
  // Sent to the display at once: the toolkit passes a place and a size asked of a window it made
  // earlier only after mapping it. The window manager frames the window where it stands, the
  // frame's corner on the position asked.
  const wxPoint at = window->GetPosition();
  if (GdkWindow* shown = gtk_widget_get_window(widget); shown && width > 0 && height > 0)
    gdk_window_move_resize(shown, at.x, at.y, width, height);
  // A window manager keeps a window where it stands at its map only when the size hints say the
  // program chose that place; else it places the window itself. The toolkit says so only for a
  // place it passed on, and it passes on only a place other than the one it believes the window
  // has: never for a window made at its place, nor for one put at 0,0, where it counts a new
  // window. Told here for every place the program asked, centred ones too.
  if (positionAsked && !gtk_widget_get_mapped(widget)) gtk_window_move(made, at.x, at.y);
  placingBeforeMap = false;
}

void WindowPlacement::Finish() {
  fallback.Stop();
  if (!placing) return;
  placing = false;
  // Asked again once the window is on the screen: where the window manager drew another frame
  // than the one it told, the toolkit knows it now, and the whole window stands where the program
  // meant.
  if (centreDirection != 0) PlacedAt(OnTheDisplay());
  Place();
}
