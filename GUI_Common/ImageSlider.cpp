/*
 * Keeps the shaft picture as an image and stretches it over the slider's shaft rectangle at each
 * paint.
 */
#include "ImageSlider.h"

#include <wx/dc.h>

ImageSlider::ImageSlider(wxWindow* parent, wxWindowID id, const wxBitmap& shaft, int minValue,
                         int value, int maxValue, const wxPoint& pos, const wxSize& size,
                         const wxString& label, const wxBitmap& icon, const wxString& unit,
                         bool showPlusSign, int thumbHeight) {
  if (shaft.IsOk()) shaft_ = shaft.ConvertToImage();
  Create(parent, id, minValue, value, maxValue, pos, size, label, icon, unit, 4, showPlusSign,
         thumbHeight);
}

// The height is that of shaft_, so it follows the last scaled copy once DrawShaft has run; without
// a picture it is 0.
wxSize ImageSlider::GetShaftSize() const {
  return wxSize(1, shaft_.IsOk() ? shaft_.GetHeight() : 0);
}

void ImageSlider::DrawShaft(wxDC& dc) {
  const wxRect& s = GetShaftRect();
  // Scale needs a positive width and height.
  if (!shaft_.IsOk() || s.width <= 0 || s.height <= 0) return;
  // Each paint scales the last scaled copy, not the original picture.
  shaft_ = shaft_.Scale(s.width, s.height, wxIMAGE_QUALITY_NORMAL);
  dc.DrawBitmap(wxBitmap(shaft_), s.x, s.y, false);
}
