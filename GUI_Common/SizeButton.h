// A resize grip: dragging it resizes its target window by the distance the pointer moves.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>

#include "KitPaintable.h"

class SizeButton : public wxControl, public KitPaintable {
 public:
  // kind 0: dark 20 x 20 grip; 1: light 14 x 13 grip. The target must outlive the grip.
  SizeButton(wxWindow* parent, wxWindowID id, wxWindow* target, int kind, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, const wxString& name = "sizebtn");
  ~SizeButton() override;

  bool AcceptsFocus() const override { return false; }
  void PaintTo(wxDC& dc) override;
  bool IsPressed() const { return pressed; }

 private:
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent&) { pressed = false; }
  void OnPaint(wxPaintEvent& event);

  bool pressed = false;
  wxPoint pressPoint{0, 0};
  // The pointer on the screen and the target's size at the press: each move sets the size from them.
  wxPoint pressScreenPoint{0, 0};
  wxSize sizeAtPress{0, 0};
  wxWindow* target;
  wxBitmap gripImage;

  wxDECLARE_EVENT_TABLE();
};
