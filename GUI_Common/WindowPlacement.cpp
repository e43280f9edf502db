#include "WindowPlacement.h"

#include <algorithm>

#include <wx/toplevel.h>

#include <gtk/gtk.h>

namespace {

// Placement ends at the first paint once shown; without one (nothing of the window exposed) it
// ends after this long, in milliseconds.
constexpr int kPlacementFallback = 5000;

}  // namespace

WindowPlacement::WindowPlacement(wxTopLevelWindow* window_, std::function<void(const wxRect&)> apply_)
    : window(window_), apply(std::move(apply_)) {
  fallback.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Finish(); });
  // The toolkit may settle a window's size a moment after it is on the screen (text measured for
  // good, a fit done again, a size it sends the display late).
  window->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (event.GetEventObject() != window || !Centred() || recentreQueued) return;
    recentreQueued = true;
    window->CallAfter([this] {
      recentreQueued = false;
      Recentre();
    });
  });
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

void WindowPlacement::Finish() {
  fallback.Stop();
  if (!placing) return;
  placing = false;
  // The window manager has mapped the window where it chose, and the toolkit now knows the frame
  // it drew around it: asked again, the whole window lands where the program meant.
  const wxRect now = window->GetRect();
  if (centreDirection != 0) {
    // Where the window manager put it as it appeared, which it may still show for a moment.
    PlacedAt(OnTheDisplay());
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
