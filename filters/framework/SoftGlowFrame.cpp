// Conversions and margins of the soft-glow frame.
#include "SoftGlowFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tav::glow {

int32_t TruncSaturated(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

void Margin(int margin[2], double k, double radius, double scale) {
  constexpr int32_t kMost = 1 << 24;
  int64_t m = TruncSaturated(k * scale);
  // The blur takes the integer part of its radius, a hair below an integer counting as it, and
  // reads three times that beyond the rectangle.
  const int64_t r = TruncSaturated(radius * scale + 1e-7);
  m = std::max<int64_t>(m, 3 * r);
  if (m < 0) m = 0;
  if (m > kMost) m = kMost;
  margin[0] = margin[1] = static_cast<int>(m);
}

}  // namespace tav::glow
