// Builders of the kit's 32-bit alpha bitmaps from embedded XPM pictures, and two small operations
// on alpha bitmaps. The per-pixel rules are in KitPixels.h; results are stored as the toolkit's
// straight-alpha pixels.
#pragma once

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/gdicmn.h>

// The preview's image-to-bitmap strategy; the base converts the whole image at the default depth.
class BitmapHelper {
 public:
  BitmapHelper() = default;
  virtual void ImageToBitmap(wxBitmap& out, const wxImage& image, const wxRect& area);

 protected:
  ~BitmapHelper() = default;  // never deleted through the base
};

// Two-tone picture (shape over black in red, over white in blue) to a grey alpha bitmap.
void CreateTwoToneAlphaBitmap(wxBitmap& target, const char* const* xpm, double opacity);
// Colour picture and mask picture (its red channel) to an alpha bitmap of the colour picture's size.
void CreateAlphaBitmapFromMask(wxBitmap& target, const char* const* imageXpm, const char* const* maskXpm);
// Left cap, stretched middle column and right cap, all through the two-tone rule. A width below
// the two caps together is raised to their sum.
void CreateStretchedTwoToneBitmap(wxBitmap& target, int width, const char* const* leftXpm,
                                  const char* const* middleXpm, const char* const* rightXpm);
// Sets alpha over a rectangle from a byte mask addressed in the bitmap's coordinates
// ((y + j) * stride + x + i), scaling the colour with it; without a mask the rectangle becomes
// opaque. The rectangle is clipped to the bitmap.
void ApplyAlphaMask(wxBitmap& bitmap, const unsigned char* mask, int x, int y, int width, int height, int stride);
// Every channel of every pixel to 0.
void ClearBitmap(wxBitmap& bitmap);
