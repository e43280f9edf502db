// Per-pixel arithmetic of Skylight Filter, run by the point-filter frame (framework/PointFrame.h) at
// every level and sample size. Built once per Filter call from what PreFilter set and maps the
// three working values of a pixel in place; see PixelMath.h for the rules every such object keeps.
#ifndef TAV_SKYLIGHT_FILTER_PIXELS_H
#define TAV_SKYLIGHT_FILTER_PIXELS_H

#include <cmath>
#include <cstdint>

#include "PixelMath.h"

namespace tav::point {

// Skylight Filter: a warm shift that grows with the mean, stronger colour differences, a split
// tone curve, blended with the untouched pixel by weight/128.
struct SkylightPixel {
  const int32_t* split;   // splitCurve
  const int32_t* warmth;  // warmthCurve
  int32_t weight;         // W = strength x 128 / 100, out of 128

  SkylightPixel(const int32_t* splitCurve, const int32_t* warmthCurve, int32_t strength)
      : split(splitCurve), warmth(warmthCurve), weight((strength * 128) / 100) {}

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t m = (r + g + b) / 3;
    const int32_t d = warmth[m];
    const int32_t iR = m + ((r - m) * 125) / 80 + (4 * d) / 13;
    const int32_t iG = m + ((g - m) * 120) / 80 + d / 13;
    const int32_t iB = m + ((b - m) * 150) / 80 - d / 13;
    const int32_t w = weight;
    r = (w * split[iR] + (128 - w) * r) >> 7;
    g = (w * split[iG] + (128 - w) * g) >> 7;
    b = (w * split[iB] + (128 - w) * b) >> 7;
  }
};

}  // namespace tav::point

#endif  // TAV_SKYLIGHT_FILTER_PIXELS_H
