/*
 * Computes single pixels and a coverage map by plain arithmetic, with no state kept between calls.
 * Picture and text pixels come out premultiplied, and a pair of conversions takes them to straight
 * colour and back. The map's values stay in the range of the red samples, so they can serve as
 * TextPixel's coverage.
 */
#include "KitPixels.h"

#include <algorithm>

namespace kitpx {

Pixel TwoTone(int r, int b, double opacity) {
  int a = std::clamp(r + 255 - b, 0, 255);
  int grey = r;
  if (opacity != 1.0) {
    grey = int(grey * opacity);
    a = int(a * opacity);
  }
  return {grey, grey, grey, a};
}

Pixel Masked(int r, int g, int b, int m) {
  const double f = m / 255.0;
  return {int(r * f), int(g * f), int(b * f), m};
}

// Adding half the divisor rounds the result: 50 at alpha 100 is stored as 128, which
// ToPremultiplied turns back into 50.
Pixel ToStraight(const Pixel& p) {
  if (p.a <= 0) return {0, 0, 0, 0};
  auto un = [&](int c) { return std::min(255, (c * 255 + p.a / 2) / p.a); };
  return {un(p.r), un(p.g), un(p.b), p.a};
}

Pixel ToPremultiplied(const Pixel& s) {
  return {(s.r * s.a + 127) / 255, (s.g * s.a + 127) / 255, (s.b * s.a + 127) / 255, s.a};
}

Pixel TextPixel(double a, int r, int g, int b) {
  return {int(r * a / 255), int(g * a / 255), int(b * a / 255), int(a)};
}

Coverage BoxFilterInk(const std::vector<uint8_t>& red, int w, int h, int ssx, int ssy) {
  Coverage out;
  if (ssx < 1 || ssy < 1 || w <= 0 || h <= 0 || red.size() < size_t(w) * size_t(h)) return out;
  int minX = w, maxX = -1, minY = h, maxY = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (red[size_t(y) * w + x] != 0) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  if (maxX < 0) return out;
  const int inkW = maxX - minX + 1, inkH = maxY - minY + 1;
  // Starting early centres ink that does not fill whole cells: with ssx 4 and ink at 10..15 the
  // start is 9, and two cells cover 9..12 and 13..16.
  const int startX = std::max(0, minX - (inkW % ssx) / 2);
  const int startY = std::max(0, minY - (inkH % ssy) / 2);
  out.width = std::max(1, (maxX - startX + ssx) / ssx);
  out.height = std::max(1, (maxY + ssy - startY) / ssy);
  out.values.assign(size_t(out.width) * out.height, 0.0);
  std::vector<long long> acc(out.width);
  for (int r = 0; r < out.height; ++r) {
    std::fill(acc.begin(), acc.end(), 0);
    for (int j = 0; j < ssy; ++j) {
      const int y = startY + r * ssy + j;
      if (y > maxY) break;
      for (int x = startX; x <= maxX; ++x) acc[(x - startX) / ssx] += red[size_t(y) * w + x];
    }
    // The divisor is the full cell even where it reaches past the ink, so the missing samples
    // count as blank.
    for (int c = 0; c < out.width; ++c) out.values[size_t(r) * out.width + c] = double(acc[c]) / ssx / ssy;
  }
  return out;
}

}  // namespace kitpx
