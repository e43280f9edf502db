#include "SizeButton.h"
#include "KitEvents.h"

#include <wx/dcclient.h>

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
  } else if (t == wxEVT_LEFT_UP && pressed) {
    if (HasCapture()) ReleaseMouse();
    pressed = false;
  } else if (t == wxEVT_MOTION && pressed && target) {
    const wxSize s = target->GetSize();
    target->SetSize(s.x + p.x - pressPoint.x, s.y + p.y - pressPoint.y);
  }
}

void SizeButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void SizeButton::PaintTo(wxDC& dc) {
  if (gripImage.IsOk()) dc.DrawBitmap(gripImage, 0, 0, false);
}
