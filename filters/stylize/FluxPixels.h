// The per-pixel arithmetic of Flux over 11-bit working values: the shift a map value gives, and
// the output of the three channel-spread methods from the three displaced samples. Shared by the
// filter's loops and the list thumbnails drawn at build time.
#ifndef TAV_FLUX_PIXELS_H
#define TAV_FLUX_PIXELS_H

#include <cstdint>

namespace tav::flux {

inline constexpr int32_t kMostShift = 50;  // pixels, at every scale

// ((c - 1024) x gain) >> 16, limited to -50..50. The product fits 32 bits for every gain a scale
// up to 1 gives; 64 bits keep larger ones defined.
inline int32_t Shift(int32_t c, int32_t gain) {
  const int64_t s = (int64_t(c - 1024) * gain) >> 16;
  return int32_t(s < -kMostShift ? -kMostShift : s > kMostShift ? kMostShift : s);
}

// Methods 2 (spread with glow), 3 (inverted grey spread) and 4 (coloured spread) from the red of
// the first displaced sample, the green of the second and the blue of the third; the results are
// limited to 0..2047.
inline void Spread(int32_t method, int32_t r, int32_t g, int32_t b, int32_t out[3]) {
  const auto abs = [](int32_t v) { return v < 0 ? -v : v; };
  const auto limit = [](int32_t v) { return v < 0 ? 0 : v > 2047 ? 2047 : v; };
  const int32_t m = (r + g + b) / 3;
  const int32_t dev = abs(r - m) + abs(g - m) + abs(b - m);
  const int32_t c[3] = {r, g, b};
  for (int k = 0; k < 3; ++k) {
    if (method == 2) {
      out[k] = limit(((dev * c[k]) / (m + 3) + dev) / 2);
    } else if (method == 3) {
      out[k] = limit(2048 - dev);
    } else {
      out[k] = limit((dev * c[k]) / (m + 3));
    }
  }
}

}  // namespace tav::flux

#endif  // TAV_FLUX_PIXELS_H
