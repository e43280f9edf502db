// The dark bar along the top of the preview: fixed at the height of its one-pixel-wide gradient
// picture, painted row by row across its width; never takes the focus.
#pragma once

#include <wx/image.h>
#include <wx/panel.h>

#include "KitPaintable.h"

class TopPanel : public wxPanel, public KitPaintable {
 public:
  TopPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, const wxString& name = "panel");
  ~TopPanel() override = default;

  bool AcceptsFocus() const override { return false; }
  void PaintTo(wxDC& dc) override;
  const wxImage& GetBackgroundPicture() const { return background; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}

  wxImage background;

  wxDECLARE_EVENT_TABLE();
};
