#include "WindowPlacement.h"

#include <wx/toplevel.h>

namespace {

// Placement ends at the first paint once shown; without one (nothing of the window exposed) it
// ends after this long, in milliseconds.
constexpr int kPlacementFallback = 5000;

}  // namespace

WindowPlacement::WindowPlacement(wxTopLevelWindow* window_, std::function<void(const wxRect&)> apply_)
    : window(window_), apply(std::move(apply_)) {
  fallback.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Finish(); });
  // The toolkit may settle a window's size a moment after it is on the screen (text measured for
  // good, a fit done again): a window its program centred is centred again for that size. Moved
  // by the person, it stays where they put it.
  window->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (event.GetEventObject() != window || !Centred() || recentreQueued) return;
    recentreQueued = true;
    window->CallAfter([this] {
      recentreQueued = false;
      if (Centred() && window->GetSize() != centredAt.GetSize()) Centre();
    });
  });
  window->Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
    event.Skip();
    if (event.GetEventObject() == window && Centred() && window->GetSize() == centredAt.GetSize() &&
        window->GetPosition() != centredAt.GetPosition())
      centreDirection = 0;
  });
}

bool WindowPlacement::Centred() const { return centreDirection != 0 && !placing && window->IsShown(); }

void WindowPlacement::Centre() {
  window->Centre(centreDirection);
  centredAt = window->GetRect();
}

void WindowPlacement::BeforeShow(bool show) {
  if (show && !window->IsShown()) {
    placing = true;
    finishQueued = false;
    // What the program gave while the window was hidden: the toolkit keeps it as asked.
    wanted = window->GetRect();
  } else if (!show) {
    placing = false;
    fallback.Stop();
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
  const bool anyCoord = (sizeFlags & wxSIZE_ALLOW_MINUS_ONE) != 0;
  const bool xAsked = x != wxDefaultCoord || anyCoord, yAsked = y != wxDefaultCoord || anyCoord;
  if (centring == 0 && (xAsked || yAsked)) {
    centreDirection = 0;
    positionAsked = true;
  }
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
    if (sizeAsked && now.GetSize() != wanted.GetSize()) apply(wxRect(now.GetPosition(), wanted.GetSize()));
    Centre();
    return;
  }
  wxRect target = now;
  if (sizeAsked) target.SetSize(wanted.GetSize());
  if (positionAsked) target.SetPosition(wanted.GetPosition());
  if (target != now) apply(target);
}
