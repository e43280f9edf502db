// A text label rendered once into an anti-aliased 32-bit alpha bitmap in one colour, cut to its
// ink: drawn large in Arial, box-filtered down by two supersampling factors. Owners keep it and
// only recolour when the colour changes.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

class wxDC;

class TextBitmap {
 public:
  TextBitmap(const wxString& text, const wxColour& colour, const wxFont& font, bool bold, int letterSpacing,
             double pointSize, int supersampleX, int supersampleY, bool includeDescent);
  ~TextBitmap() = default;
  TextBitmap(const TextBitmap&) = delete;
  TextBitmap& operator=(const TextBitmap&) = delete;

  wxBitmap GetBitmap() const { return bitmap; }
  void SetText(const wxString& text);
  void SetLetterSpacing(int spacing);
  void SetSupersampling(int x, int y);
  // Recolours the existing pixels from their coverage; no new rendering.
  void SetColour(const wxColour& colour);

  // Rotates a bitmap by 90 degrees counter-clockwise, alpha kept.
  static void RotateCounterClockwise(wxBitmap& bitmap);

  // The rendering font's pixel height for a point size: trunc(7 x points + 0.5).
  static int PixelHeightFor(double pointSize) { return int(7.0 * pointSize + 0.5); }

 private:
  void Render();
  static void DrawTextSpaced(wxDC& dc, const wxString& text, const wxPoint& origin, int spacing);

  int letterSpacing;
  int supersampleX;
  int supersampleY;
  wxColour colour;
  wxString text;
  bool bold;
  double pointSize;
  bool includeDescent;
  wxBitmap bitmap;
  wxFont font;
};
