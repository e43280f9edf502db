#pragma once
// The kit's controls draw exact pixels: lines, frames and polygons without anti-aliasing, as
// their colours are part of their look. Device contexts backed by a graphics context (the
// toolkit's memory and paint contexts on GTK 3) smooth by default.
#include <wx/dc.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cstdlib>

inline void UseCrispDrawing(wxDC& dc) {
  if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
}

// A horizontal or vertical line from (x0, y0) up to, not including, (x1, y1), one pixel wide:
// the pixels a classic line call gives, whatever the back end does with end points.
inline void DrawSpan(wxDC& dc, const wxColour& colour, int x0, int y0, int x1, int y1) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(colour));
  if (y0 == y1) {
    if (x1 != x0) dc.DrawRectangle(std::min(x0, x1 + 1), y0, std::abs(x1 - x0), 1);
  } else if (x0 == x1) {
    dc.DrawRectangle(x0, std::min(y0, y1 + 1), 1, std::abs(y1 - y0));
  }
}
