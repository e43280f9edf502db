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
inline int32_t FoliageAmount(int32_t s, int32_t r, int32_t g, int32_t b) {
  const int32_t m = (r + g + b) / 3;
  int32_t t = g + s - 30 - m;
  if (t < 0) t = 0;
  int32_t k = (s * ((t * (g - b)) / 100)) / 120;
  if (k > 6 * s) k = 6 * s;  // only an upper bound: blue-dominant pixels move the other way
  return k;
}

// The shift of method M (0..2) by amount k.
template <int M>
inline void FoliageShift(int32_t k, int32_t& r, int32_t& g, int32_t& b) {
  if (M == 0) {
    r += k / 2;
    g += k / 4;
    b -= k;
  } else if (M == 1) {
    r += (2 * k) / 3;
    g += k / 2;
  } else {
    r += k / 4;
    g += k / 2;
    b -= k / 4;
  }
}

struct FoliagePixel {
  int32_t enhance;  // s, 0..100
  int32_t method;   // 0..2; any other value leaves the pixel unchanged

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t k = FoliageAmount(enhance, r, g, b);
    switch (method) {
      case 0: FoliageShift<0>(k, r, g, b); break;
      case 1: FoliageShift<1>(k, r, g, b); break;
      case 2: FoliageShift<2>(k, r, g, b); break;
      default: break;
    }
  }
};

// Foliage with its method fixed: the same arithmetic without a branch per pixel, so the frame's
// loop vectorises.
template <int M>
struct FoliageMethodPixel {
  int32_t enhance;
  void operator()(int32_t& r, int32_t& g, int32_t& b) const { FoliageShift<M>(FoliageAmount(enhance, r, g, b), r, g, b); }
};

}  // namespace tav::point

#endif  // TAV_FOLIAGE_PIXELS_H
