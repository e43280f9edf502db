// The small skinned icon button of the preview's tool row: a 24 x 18 face chosen by the state
// code with an icon centred on it.
#pragma once

#include "BaseButton.h"

class ToolBarButton : public BaseButton {
 public:
  ToolBarButton(wxWindow* parent, wxWindowID id, const wxBitmap& icon, const wxBitmap& highlightedIcon,
                const wxString& tooltip, const wxPoint& pos = wxDefaultPosition);

  void PaintTo(wxDC& dc) override;
  // The face picture shown for a state code.
  static const wxBitmap& Face(int stateCode);

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);

  wxBitmap icon;
  wxBitmap highlightedIcon;

  wxDECLARE_EVENT_TABLE();
};
