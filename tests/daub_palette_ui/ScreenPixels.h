// What the display shows, as a picture, and how far two pictures are apart: the palette's run
// tests compare the screen with the palette's own drawing. Include it after Xlib's headers, last.
#pragma once

#include <cstdlib>

#include <wx/image.h>

#include <X11/Xlib.h>

namespace screenpixels {

// The mean difference of two pictures of one size, per sample (a large number when they cannot be
// compared).
inline double Distance(const wxImage& a, const wxImage& b) {
  if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize() || a.GetWidth() * a.GetHeight() == 0) return 1e9;
  double sum = 0;
  const unsigned char *p = a.GetData(), *q = b.GetData();
  const size_t n = size_t(a.GetWidth()) * size_t(a.GetHeight()) * 3;
  for (size_t i = 0; i < n; ++i) sum += std::abs(int(p[i]) - int(q[i]));
  return sum / double(n);
}

// What the screen shows in r, asked on connection x; an empty picture when it cannot be read.
inline wxImage Grab(Display* x, const wxRect& r) {
  XImage* image =
      XGetImage(x, DefaultRootWindow(x), r.x, r.y, unsigned(r.width), unsigned(r.height), AllPlanes, ZPixmap);
  if (!image) return wxImage();
  wxImage out(r.width, r.height);
  for (int y = 0; y < r.height; ++y)
    for (int col = 0; col < r.width; ++col) {
      const unsigned long p = XGetPixel(image, col, y);
      out.SetRGB(col, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
  XDestroyImage(image);
  return out;
}

}  // namespace screenpixels
