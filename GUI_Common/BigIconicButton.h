// A skinned push button with a centred icon: a three-piece face (standard 27 px or compact 19 px
// high) chosen by the state code, fixed at the icon's width plus 2.
#pragma once

#include <wx/image.h>

#include "BaseButton.h"

class BigIconicButton : public BaseButton {
 public:
  // Icons from XPM data: plain pictures when plainXpm is 1, else two-tone pictures. Standard skin.
  BigIconicButton(wxWindow* parent, wxWindowID id, const char* const* normal, const char* const* hover,
                  const char* const* disabled, const wxString& tooltip, int plainXpm);
  // Icons from image and mask pairs (hover and disabled only when both of their pair are given).
  BigIconicButton(wxWindow* parent, wxWindowID id, const char* const* normalImage, const char* const* normalMask,
                  const char* const* hoverImage, const char* const* hoverMask, const char* const* disabledImage,
                  const char* const* disabledMask, const wxString& tooltip);
  // Two-tone icons without a hover icon; the compact skin when compact is true.
  BigIconicButton(wxWindow* parent, wxWindowID id, const char* const* normal, const char* const* disabled,
                  const wxString& tooltip, bool compact);

  void PaintTo(wxDC& dc) override;
  const wxBitmap& GetIcon(int code) const { return icons[Code(code)]; }
  const wxBitmap& GetLeftCap(int code) const { return leftCaps[Code(code)]; }
  const wxBitmap& GetRightCap(int code) const { return rightCaps[Code(code)]; }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  static int Code(int c) { return c >= 0 && c <= 9 ? c : 0; }
  void Finish(const wxBitmap& n, const wxBitmap& h, const wxBitmap& d, bool compact, const wxString& tooltip);
  void OnPaint(wxPaintEvent& event);

  wxBitmap leftCaps[10];
  wxImage middles[10];
  wxBitmap rightCaps[10];
  wxBitmap icons[10];

  wxDECLARE_EVENT_TABLE();
};
