#pragma once
// A slider whose shaft is a picture (gradient, spectrum or a picture parameter). Everything but
// the shaft is the slider's.
#include <wx/image.h>

#include "Slider.h"

class ImageSlider : public Slider {
 public:
  // Arguments in the slider's order: minimum, value, maximum. The layout style is always 4.
  ImageSlider(wxWindow* parent, wxWindowID id, const wxBitmap& shaft, int minValue, int value,
              int maxValue, const wxPoint& pos, const wxSize& size, const wxString& label,
              const wxBitmap& icon, const wxString& unit, bool showPlusSign, int thumbHeight);

  void DrawShaft(wxDC& dc) override;
  wxSize GetShaftSize() const override;
  const wxImage& GetShaftImage() const { return shaft_; }

 private:
  wxImage shaft_;
};
