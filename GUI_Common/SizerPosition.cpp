/*
 * Keeps a marker with no thickness along one axis in a sizer and, whenever it is placed, asks the
 * parent to repaint the reserved area there together with the area it came from.
 */
#include "SizerPosition.h"

#include <wx/dcclient.h>

wxBEGIN_EVENT_TABLE(SizerPosition, wxControl)
  EVT_PAINT(SizerPosition::OnPaint)
wxEND_EVENT_TABLE()

SizerPosition::SizerPosition(wxWindow* parent, const wxSize& reserved, bool horizontal_)
    : reservedSize(reserved), horizontal(horizontal_) {
  wxControl::Create(parent, wxID_ANY, wxDefaultPosition, wxSize(0, 0), wxBORDER_NONE, wxDefaultValidator, "control");
  SetInitialSize(horizontal ? wxSize(0, reserved.y) : wxSize(reserved.x, 0));
}

void SizerPosition::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  const wxPoint old = GetPosition();
  wxControl::DoSetSize(x, y, width, height, sizeFlags);
  // Coordinates the caller left to the toolkit (-1 with "use existing") are where the marker is.
  const wxPoint now = GetPosition();
  if (x == wxDefaultCoord) x = now.x;
  if (y == wxDefaultCoord) y = now.y;
  wxRect r(x, y, reservedSize.x, reservedSize.y);
  // The rectangle spans both places along the marker's axis: moving from x = 10 to 30 with 100
  // reserved gives x = 10 and width 120. A negative old coordinate counts as no earlier place, so
  // only the new one is repainted.
  if (horizontal && old.x >= 0) {
    if (x > old.x) {
      r.x = old.x;
      r.width = reservedSize.x + x - old.x;
    } else {
      r.width = reservedSize.x + old.x - x;
    }
  } else if (!horizontal && old.y >= 0) {
    if (y > old.y) {
      r.y = old.y;
      r.height = reservedSize.y + y - old.y;
    } else {
      r.height = reservedSize.y + old.y - y;
    }
  }
  lastRepaint = r;
  if (GetParent()) GetParent()->RefreshRect(r, true);
}

void SizerPosition::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetPen(*wxRED_PEN);
  const wxSize s = GetSize();
  dc.DrawRectangle(0, 0, s.x, s.y);
}
