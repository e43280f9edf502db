// A small colour swatch that acts as a button and describes its colour in a tooltip, in the
// document's colour model (RGB, CMYK, grey or Lab).
#pragma once

#include <cstdint>

#include "BaseButton.h"

struct ExtColor;

// The tooltip text for a colour in a model: 0 RGB, 1 CMYK (inks stored inverted), 2 grey,
// 3 Lab; any other model gives the empty text.
wxString ColourToolTipText(const uint16_t preview[4], const uint16_t components[4], int model);

class ColourButton : public BaseButton {
 public:
  ColourButton(wxWindow* parent, wxWindowID id, const wxColour& colour, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
  ColourButton(wxWindow* parent, wxWindowID id, const ExtColor& value, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);

  void SetValue(const wxString& name, int type, const void* value) override;
  void UpdateToolTip();
  void PaintTo(wxDC& dc) override;
  const wxColour& GetColour() const { return colour; }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void SetFromColour(const wxColour& c);
  void SetFromExt(const ExtColor& v);
  void OnPaint(wxPaintEvent& event);

  wxColour colour;
  uint16_t preview[4] = {0, 0, 0, 0};
  uint16_t components[4] = {0, 0, 0, 0};
  int model = 0;

  wxDECLARE_EVENT_TABLE();
};
