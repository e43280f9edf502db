// Where a top-level window of this process is seen from the moment the display maps it until it
// stands still (MappedPlaces.h hears every place; the window's own X window tells which frame is
// its).
#pragma once

#include <vector>

#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

// Last: Xlib's macros (None, Status, Bool) must not meet the other headers.
#include "MappedPlaces.h"
#include "WindowSystemReport.h"

namespace tavtest {

struct ShownPlaces {
  std::vector<XRect> seen;  // every place while mapped, oldest first
  XRect stays;              // where it stood still
};

// Shows w (a dialog modally, ended once looked at; any other window as it is shown, left shown)
// and looks until it has stood still for half a second; the bound only ends a window that never
// shows or never stops moving.
inline ShownPlaces ShowAndWatch(MappedPlaces& places, wxTopLevelWindow* w) {
  ShownPlaces result;
  auto* modal = dynamic_cast<wxDialog*>(w);
  XRect last;
  int still = 0;
  bool done = false;
  wxGUIEventLoop loop;
  const wxLongLong end = wxGetLocalTimeMillis() + 30000;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (done) return;
    const Window outer = places.OuterOf(XWindowOf(w), &result.stays);
    still = outer && result.stays.width > 0 && result.stays == last ? still + 1 : 0;
    last = result.stays;
    if (still < 20 && wxGetLocalTimeMillis() < end) return;
    result.seen = places.PlacesOf(outer);
    done = true;
    if (modal && modal->IsModal())
      modal->EndModal(wxID_CANCEL);
    else if (loop.IsRunning())
      loop.Exit();
  });
  timer.Start(25);
  if (modal) {
    modal->ShowModal();
  } else {
    w->Show();
    if (!done) loop.Run();
  }
  timer.Stop();
  return result;
}

}  // namespace tavtest
