// A fixed-size picture button: one of up to four pictures by state code, with a tooltip.
#pragma once

#include "BaseButton.h"

class IconicButton : public BaseButton {
 public:
  IconicButton(wxWindow* parent, wxWindowID id, const wxBitmap& p0, const wxBitmap& p1, const wxBitmap& p2,
               const wxBitmap& p3, const wxString& tooltip, const wxPoint& pos = wxDefaultPosition);
  // xpm0 is required; a missing xpm1 or xpm2 falls back to xpm0, a missing xpm3 to the second
  // picture when xpm2 was given, else to the hover picture.
  IconicButton(wxWindow* parent, wxWindowID id, const char* const* xpm0, const char* const* xpm1,
               const char* const* xpm2, const char* const* xpm3, const wxString& tooltip,
               const wxPoint& pos = wxDefaultPosition);

  void PaintTo(wxDC& dc) override;
  const wxBitmap& GetPicture(int stateCode) const { return images[stateCode >= 0 && stateCode <= 9 ? stateCode : 0]; }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void Fill(const wxBitmap& p0, const wxBitmap& p1, const wxBitmap& p2, const wxBitmap& p3, const wxString& tooltip);
  void OnPaint(wxPaintEvent& event);

  wxBitmap images[10];

  wxDECLARE_EVENT_TABLE();
};
