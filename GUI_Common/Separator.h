// A thin divider line, horizontal or vertical: two-tone looks 0, 1 and 3, a dotted look 2, or a
// line drawn from a picture (look 4).
#pragma once

#include <wx/control.h>
#include <wx/image.h>

#include "KitPaintable.h"

class Separator : public wxControl, public KitPaintable {
 public:
  Separator() = default;
  Separator(wxWindow* parent, wxWindowID id, int orientation, int look, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "separator");
  Separator(wxWindow* parent, wxWindowID id, int ignored, int orientation, const wxPoint& pos, const wxSize& size,
            const wxColour& colour, const wxImage& image, const wxString& name = "separator");

  bool AcceptsFocus() const override { return false; }
  void PaintTo(wxDC& dc) override;
  int GetLook() const { return look; }

 private:
  void FixThickness(int t, const wxSize& size);
  void OnPaint(wxPaintEvent& event);

  int orientation = wxHORIZONTAL;
  int look = 0;
  wxImage image;

  wxDECLARE_EVENT_TABLE();
};
