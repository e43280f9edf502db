// Per-pixel arithmetic of RemoveColorCast, run by the point-filter frame (framework/PointFrame.h) at
// every level and sample size. Built once per Filter call from what PreFilter set and maps the
// three working values of a pixel in place; see PixelMath.h for the rules every such object keeps.
#ifndef TAV_REMOVE_COLOR_CAST_PIXELS_H
#define TAV_REMOVE_COLOR_CAST_PIXELS_H

#include <cmath>
#include <cstdint>

#include "PixelLanes.h"
#include "PixelMath.h"

namespace tav::point {

// Remove Color Cast: each channel through its own curve.
struct RemoveColorCastPixel {
  const int32_t* red;
  const int32_t* green;
  const int32_t* blue;

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    r = red[r];
    g = green[g];
    b = blue[b];
  }

#if defined(__SSE2__)
  // The same on four pixels: the lanes looked up one by one.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    r = lanes::Look(red, r);
    g = lanes::Look(green, g);
    b = lanes::Look(blue, b);
  }
  // And on eight pixels in 16-bit lanes, so that the frame never widens them.
  void Step8(__m128i& r, __m128i& g, __m128i& b) const {
    r = lanes::Look8(red, r);
    g = lanes::Look8(green, g);
    b = lanes::Look8(blue, b);
  }
#endif
};

// Derived by PreFilter from the parameters.
// Remove Color Cast: each channel's position q (0..100) on the hue scale relative to the largest
// distance from the hue, and its parabola amount. The distances and ratios are doubles in this
// order: the truncation of q depends on it (hue 80 gives 99 for blue, not 100).
struct HueAmounts {
  int32_t q[3];
  int32_t amount[3];
};
inline HueAmounts RemoveColorCastAmounts(int32_t hue, int32_t strength) {
  constexpr int32_t kAnchors[3] = {10, 50, 90};  // red, green, blue: hues 36, 180 and 324 degrees
  const int32_t c = hue * 100 / 360;
  double e[3], w[3];
  for (int k = 0; k < 3; ++k) {
    const double d = std::fabs(double(c - kAnchors[k])) / 50.0;
    if (d < 0.001) {
      e[k] = 0.001;
      w[k] = 0.1;
    } else {
      e[k] = d;
      w[k] = d * 100.0;
    }
  }
  const double m = std::fmax(e[0], std::fmax(e[1], e[2]));
  HueAmounts r{};
  for (int k = 0; k < 3; ++k) {
    r.q[k] = int32_t(w[k] / m);
    r.amount[k] = (r.q[k] - 10) * strength / 20;
  }
  return r;
}

}  // namespace tav::point

#endif  // TAV_REMOVE_COLOR_CAST_PIXELS_H
