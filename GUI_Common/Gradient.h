// A linear colour ramp painted into a bitmap of its own; the picture slider shows it as its shaft.
#pragma once

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>

class Gradient {
 public:
  Gradient(const wxColour& start, const wxColour& end, const wxRect& rect);
  virtual ~Gradient();
  Gradient(const Gradient&) = delete;
  Gradient& operator=(const Gradient&) = delete;

  // The ramp's bitmap; the gradient keeps ownership.
  wxBitmap* GetBitmap() { return bitmap; }

  // Draws the ramp over rect, left to right (or top to bottom when vertical).
  static void DrawGradient(wxDC& dc, const wxRect& rect, const wxColour& start, const wxColour& end, bool vertical);

  // One channel of step i of n: t = i / (n - 1) first, then start + t (end - start), truncated and
  // kept to its low 8 bits. A ramp of one step has no slope: it is the start value.
  static uint8_t Channel(int start, int end, int i, int n);

 private:
  wxBitmap* bitmap = nullptr;
};
