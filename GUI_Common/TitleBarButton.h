// The small picture button of a self-drawn title bar: normal, hover and pressed pictures over a
// strip of the title bar's background.
#pragma once

#include "BaseButton.h"

class TitleBarButton : public BaseButton {
 public:
  TitleBarButton(wxWindow* parent, wxWindowID id, const char* const* normal, const char* const* hover,
                 const char* const* pressed, const wxString& tooltip);

  void PaintTo(wxDC& dc) override;
  const wxBitmap& GetPicture(int code) const { return images[code >= 0 && code <= 9 ? code : 0]; }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);

  wxBitmap images[10];

  wxDECLARE_EVENT_TABLE();
};
