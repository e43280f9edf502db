// Per-pixel arithmetic of Solarization, run by the point-filter frame (framework/PointFrame.h) at
// every level and sample size. Built once per Filter call from what PreFilter set and maps the
// three working values of a pixel in place; see PixelMath.h for the rules every such object keeps.
#ifndef TAV_SOLARIZATION_PIXELS_H
#define TAV_SOLARIZATION_PIXELS_H

#include <cmath>
#include <cstdint>

#include "PixelMath.h"

namespace tav::point {

// Solarization: the method's base value through the solarization curve S and the contrast
// curve T, with the channels' differences scaled by the saturation in the colour methods.
struct SolarizationPixel {
  const int32_t* solarize;  // S
  const int32_t* contrast;  // T
  int32_t saturation;       // s2, kept in 0..100 by PreFilter so every index stays on the curves
  int32_t method;           // list index: 1..6 colour, 7.. black and white; 0 and below pass through

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    if (method <= 0) return;  // a heading or a stray index: the input goes through unchanged
    const bool blackAndWhite = method > 6;
    // Index 7, the second heading, computes as index 8.
    const int32_t m = blackAndWhite ? (method < 8 ? 0 : method - 8) : method - 1;
    const int32_t k = m % 3;
    const int32_t s2 = saturation;
    const int32_t* S = solarize;
    const int32_t* T = contrast;
    const int32_t y = (2 * r + g + b) >> 2;
    int32_t o0, o1, o2;
    if (blackAndWhite) {
      const int32_t base = k == 1 ? r : k == 2 ? g : y;
      o0 = o1 = o2 = T[S[base - 80]];
    } else if (k == 0) {
      const int32_t a = S[y - 80];
      o0 = T[a + ((r - y) * s2) / 80];
      o1 = T[a + ((g - y) * s2) / 80];
      o2 = T[a + ((b - y) * s2) / 80];
    } else if (k == 1) {
      o0 = T[S[Limit(r - 80 + ((r - r) * s2) / 140, 0, 2047)]];
      o1 = T[S[Limit(r - 80 + ((g - r) * s2) / 140, 0, 2047)]];
      o2 = T[S[Limit(r - 80 + ((b - r) * s2) / 140, 0, 2047)]];
    } else {
      o0 = T[S[Limit(g - 80 - ((r - g) * s2) / 140, 0, 2047)]];
      o1 = T[S[Limit(g - 80 - ((g - g) * s2) / 140, 0, 2047)]];
      o2 = T[S[Limit(g - 80 - ((b - g) * s2) / 140, 0, 2047)]];
    }
    if (m > 2) {
      o0 = 2048 - o0;
      o1 = 2048 - o1;
      o2 = 2048 - o2;
    }
    r = o0;
    g = o1;
    b = o2;
  }
};

}  // namespace tav::point

#endif  // TAV_SOLARIZATION_PIXELS_H
