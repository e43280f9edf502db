// The place part of the vignette masks (Vignette and Vignette Blur): a pixel's shape value from
// its distance to the centre, as a circle over the mean half size, an ellipse over the half width
// and height, or a rectangle from the nearer image edges. The filters add their own terms.
#ifndef TAV_VIGNETTE_SHAPE_H
#define TAV_VIGNETTE_SHAPE_H

#include <algorithm>
#include <cstdint>

#include "PositionalFrame.h"

namespace tav::position {

struct VignetteShape {
  int64_t cx, cy, ox, oy, w1, h1;
  int64_t circleDivisor, widthDivisor, heightDivisor;

  VignetteShape(const Centre& c, int32_t width, int32_t height)
      : cx(c.x), cy(c.y), w1(int64_t(width) - 1), h1(int64_t(height) - 1) {
    ox = cx - w1 / 2;
    oy = cy - h1 / 2;
    circleDivisor = NonZero((w1 + h1) / 2);
    widthDivisor = NonZero(w1);
    heightDivisor = NonZero(h1);
  }

  // Shapes 0 (circle) and 1 (ellipse): the distance on a scale of 3000 per half image.
  int64_t Round(int32_t shape, int32_t x, int32_t y) const {
    const int64_t dx = Abs64(cx - x) * 3000, dy = Abs64(cy - y) * 3000;
    return shape == 0 ? RoundedHypot(dx / circleDivisor, dy / circleDivisor)
                      : RoundedHypot(dx / widthDivisor, dy / heightDivisor);
  }
  // The rectangle: 2048 less the nearer edge distance, in x or in y, whichever is larger.
  int64_t Rectangle(int32_t x, int32_t y) const {
    const int64_t u = x - ox, v = y - oy;
    const int64_t hx = 2048 - std::min(u, w1 - u) * 8000 / circleDivisor;
    const int64_t hy = 2048 - std::min(v, h1 - v) * 8000 / circleDivisor;
    return std::max(hx, hy);
  }
};

}  // namespace tav::position

#endif  // TAV_VIGNETTE_SHAPE_H
