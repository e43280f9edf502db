#include "SizeButton.h"
#include "KitEvents.h"

#include <gtk/gtk.h>
#include <wx/dcclient.h>

#include <cmath>

#include "KitArt.h"
#include "KitArtData.h"

wxBEGIN_EVENT_TABLE(SizeButton, wxControl)
  EVT_KIT_MOUSE_GROUP(SizeButton::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(SizeButton::OnMouseCaptureLost)
  EVT_PAINT(SizeButton::OnPaint)
wxEND_EVENT_TABLE()

SizeButton::SizeButton(wxWindow* parent, wxWindowID id, wxWindow* target_, int kind, const wxPoint& pos,
                       const wxSize& size, const wxString& name)
    : target(target_) {
  wxControl::Create(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator, name);
  if (kind == 0 || kind == 1) gripImage = KitArt::Bitmap(kind == 0 ? kitart::gripDark : kitart::gripLight);
  const wxSize pic = gripImage.IsOk() ? gripImage.GetSize() : wxSize(0, 0);
  SetMinSize(pic);
  SetMaxSize(pic);
  SetSize(pic);
}

namespace {

// Where the pointer was on the screen when the event was made: the platform's record of it, since
// the grip may have moved with its target between the event and its handling; else (an event made
// by the program) the grip's place now.
wxPoint ScreenPointOf(wxWindow* w, const wxPoint& p) {
  if (GdkEvent* e = gtk_get_current_event()) {
    gdouble x = 0, y = 0;
    const bool known = gdk_event_get_root_coords(e, &x, &y);
    gdk_event_free(e);
    if (known) return wxPoint(int(std::lround(x)), int(std::lround(y)));
  }
  return w->ClientToScreen(p);
}

}  // namespace

SizeButton::~SizeButton() {
  if (HasCapture()) ReleaseMouse();
}

void SizeButton::OnMouse(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  const wxEventType t = event.GetEventType();
  if (t == wxEVT_LEFT_DOWN && !pressed) {
    CaptureMouse();
    pressed = true;
    pressPoint = p;
    pressScreenPoint = ScreenPointOf(this, p);
    if (target) sizeAtPress = target->GetSize();
  } else if (t == wxEVT_LEFT_UP && pressed) {
    if (HasCapture()) ReleaseMouse();
    pressed = false;
  } else if (t == wxEVT_MOTION && pressed && target) {
    // The size at the press plus the pointer's whole way since: a target that has not yet taken
    // the size asked before, or a grip not yet moved with it, never counts a move twice.
    const wxPoint moved = ScreenPointOf(this, p) - pressScreenPoint;
    target->SetSize(sizeAtPress.x + moved.x, sizeAtPress.y + moved.y);
  }
}

void SizeButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void SizeButton::PaintTo(wxDC& dc) {
  if (gripImage.IsOk()) dc.DrawBitmap(gripImage, 0, 0, false);
}
