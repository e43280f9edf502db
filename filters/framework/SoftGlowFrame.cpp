// Margins of the soft-glow frame.
#include "SoftGlowFrame.h"

#include <algorithm>

namespace tav::glow {

void Margin(int margin[2], double k, double radius, double scale) {
  constexpr int64_t kMost = 1 << 24;
  int64_t m = tav::position::TruncSat(k * scale);
  // The blur takes the integer part of its radius, a hair below an integer counting as it, and
  // reads three times that beyond the rectangle.
  const int64_t r = tav::position::TruncSat(radius * scale + 1e-7);
  m = std::clamp<int64_t>(std::max<int64_t>(m, 3 * r), 0, kMost);
  margin[0] = margin[1] = static_cast<int>(m);
}

}  // namespace tav::glow
