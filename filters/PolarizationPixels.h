// Per-pixel arithmetic of Polarization, run by the point-filter frame (framework/PointFrame.h) at
// every level and sample size. Built once per Filter call from what PreFilter set and maps the
// three working values of a pixel in place; see PixelMath.h for the rules every such object keeps.
#ifndef TAV_POLARIZATION_PIXELS_H
#define TAV_POLARIZATION_PIXELS_H

#include <cmath>
#include <cstdint>

#include "PixelMath.h"

namespace tav::point {

// Polarization: darkens pixels whose red lies below their luminance and lightens the others by
// half as much, as far as the rotation allows; then a brightness-weighted blend with the input
// that also moves each channel a sixth further from the pixel's grey.
struct PolarizationPixel {
  const int32_t* output;  // outputCurve, limited to 0..2047
  int32_t strength;       // 0..200
  int32_t rotation;       // 0..180
  int32_t protectShadows;
  int32_t protectHighlights;

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t lum = (r + g + b) / 3;
    const int32_t a = Abs(rotation - 90);
    const int32_t d = (lum * a + (90 - a) * r) / 90;
    const int32_t k = lum < d ? (100 - protectHighlights) * ((d + lum) / 2 - lum) / 100
                              : (100 - protectShadows) * (d - lum) / 100;
    const int32_t lum2 = lum + k;
    const int32_t pR = (r + k + ((lum2 + 1) * r) / (lum + 1)) / 2;
    const int32_t pG = (g + k + ((lum2 + 1) * g) / (lum + 1)) / 2;
    const int32_t pB = (b + k + ((lum2 + 1) * b) / (lum + 1)) / 2;
    const int32_t q = (pR + pG + pB) / 3;
    int32_t w = q * strength / 1100;
    int32_t s;
    if (w < 1) {
      w = 1;
      s = 99;
    } else {
      s = 100 - w;
    }
    r = output[Limit((s * r + w * (pR + (pR - q) / 6)) / 100, -1000, 3000)];
    g = output[Limit((s * g + w * (pG + (pG - q) / 6)) / 100, -1000, 3000)];
    b = output[Limit((s * b + w * (pB + (pB - q) / 6)) / 100, -1000, 3000)];
  }
};

}  // namespace tav::point

#endif  // TAV_POLARIZATION_PIXELS_H
