/*
 * Paints a colour ramp as solid one-pixel spans laid side by side, each mixed from the two end
 * colours. The constructor runs the horizontal form once into a bitmap it owns; the drawing itself
 * is static and works on any device context.
 */
#include "Gradient.h"

#include <wx/dcmemory.h>

#include "CrispDrawing.h"

Gradient::Gradient(const wxColour& start, const wxColour& end, const wxRect& rect) {
  bitmap = new wxBitmap(rect.width, rect.height, -1);
  wxMemoryDC dc(*bitmap);
  DrawGradient(dc, rect, start, end, false);
}

Gradient::~Gradient() { delete bitmap; }

uint8_t Gradient::Channel(int start, int end, int i, int n) {
  // The last step has t = 1 and lands on the end value: 0 to 255 in 3 steps gives 0, 127 (from
  // 127.5) and 255.
  const double t = n > 1 ? double(i) / double(n - 1) : 0.0;
  return uint8_t(int(double(start) + t * double(end - start)) & 0xFF);
}

void Gradient::DrawGradient(wxDC& dc, const wxRect& rect, const wxColour& start, const wxColour& end,
                            bool vertical) {
  UseCrispDrawing(dc);
  const int n = vertical ? rect.height : rect.width;
  for (int i = 0; i < n; ++i) {
    const wxColour c(Channel(start.Red(), end.Red(), i, n), Channel(start.Green(), end.Green(), i, n),
                     Channel(start.Blue(), end.Blue(), i, n), 255);
    if (vertical)
      DrawSpan(dc, c, rect.x, rect.y + i, rect.x + rect.width, rect.y + i);
    else
      DrawSpan(dc, c, rect.x + i, rect.y, rect.x + i, rect.y + rect.height);
  }
}
