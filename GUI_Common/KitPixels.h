// Pixel rules of the kit's bitmap builders, free of the toolkit so they can be checked headless.
//
// The builders define their results as premultiplied pixels (each colour channel already multiplied
// by alpha / 255). The toolkit's alpha bitmaps on GTK hold straight (unpremultiplied) colour, so
// every builder computes the premultiplied value first and stores it through ToStraight; otherwise
// anti-aliased edges would be darkened twice when drawn.
#pragma once

#include <cstdint>
#include <vector>

namespace kitpx {

struct Pixel {
  int r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Two-tone picture pixel (red = shape over black, blue = shape over white) to a premultiplied
// grey: alpha = r + 255 - b limited to 0..255, grey = r; with an opacity other than exactly 1.0
// both are multiplied by it and truncated.
Pixel TwoTone(int r, int b, double opacity);

// Colour picture pixel under a mask value m: each channel times m / 255.0, truncated; alpha m.
Pixel Masked(int r, int g, int b, int m);

// A premultiplied pixel as a straight-alpha bitmap stores it (rounded; fully transparent is 0).
Pixel ToStraight(const Pixel& p);
// A straight-alpha stored pixel as the premultiplied value it stands for (rounded, so that
// ToPremultiplied(ToStraight(p)) gives p back).
Pixel ToPremultiplied(const Pixel& s);

// Text labels: the pixel for coverage a (0..255, unrounded) in colour (r, g, b).
Pixel TextPixel(double a, int r, int g, int b);

// The ink crop and box filter of a text canvas: red values of a w x h canvas in rows; ink is red
// not 0. Returns the coverage of each output pixel (unrounded, row by row) and the output size.
// A canvas without ink gives 1 x 1 with coverage 0.
struct Coverage {
  int width = 1, height = 1;
  std::vector<double> values{0.0};
};
Coverage BoxFilterInk(const std::vector<uint8_t>& red, int w, int h, int supersampleX, int supersampleY);

}  // namespace kitpx
