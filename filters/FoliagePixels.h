// Per-pixel arithmetic of Foliage, run by the point-filter frame (framework/PointFrame.h) at
// every level and sample size. Built once per Filter call from what PreFilter set and maps the
// three working values of a pixel in place; see PixelMath.h for the rules every such object keeps.
#ifndef TAV_FOLIAGE_PIXELS_H
#define TAV_FOLIAGE_PIXELS_H

#include <cmath>
#include <cstdint>

#include "PixelMath.h"

namespace tav::point {

// Foliage: shifts the channels of pixels whose green stands above their mean, by an amount that
// grows with how far green exceeds blue.
struct FoliagePixel {
  int32_t enhance;  // s, 0..100
  int32_t method;   // 0..2; any other value leaves the pixel unchanged

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t s = enhance;
    const int32_t m = (r + g + b) / 3;
    int32_t t = g + s - 30 - m;
    if (t < 0) t = 0;
    int32_t k = (s * ((t * (g - b)) / 100)) / 120;
    if (k > 6 * s) k = 6 * s;  // only an upper bound: blue-dominant pixels move the other way
    switch (method) {
      case 0:
        r += k / 2;
        g += k / 4;
        b -= k;
        break;
      case 1:
        r += (2 * k) / 3;
        g += k / 2;
        break;
      case 2:
        r += k / 4;
        g += k / 2;
        b -= k / 4;
        break;
      default:
        break;
    }
  }
};

}  // namespace tav::point

#endif  // TAV_FOLIAGE_PIXELS_H
