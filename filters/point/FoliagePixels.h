// Per-pixel arithmetic of Foliage, run by the point-filter frame (framework/PointFrame.h) at
// every level and sample size. Built once per Filter call from what PreFilter set and maps the
// three working values of a pixel in place; see PixelMath.h for the rules every such object keeps.
#ifndef TAV_FOLIAGE_PIXELS_H
#define TAV_FOLIAGE_PIXELS_H

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Four-lane helpers of the SSE2 step. A quotient a / d of integers |a| <= 2^23 is the truncated
// single-precision product a * c, c the float just above 1 / d: its excess over a / d stays far
// below the 1 / d that separates a non-integer quotient from the next integer. The range is
// checked value by value in the tests.
constexpr float kThirdAbove = 0x1.555556p-2f;      // 1 / 3
constexpr float kHundredthAbove = 0x1.47ae16p-7f;  // 1 / 100
constexpr float k120thAbove = 0x1.111112p-7f;      // 1 / 120
inline __m128i TruncTimes(__m128 a, float c) { return _mm_cvttps_epi32(_mm_mul_ps(a, _mm_set1_ps(c))); }
inline __m128i HalfOf(__m128i k) { return _mm_srai_epi32(_mm_add_epi32(k, _mm_srli_epi32(k, 31)), 1); }
inline __m128i QuarterOf(__m128i k) {
  return _mm_srai_epi32(_mm_add_epi32(k, _mm_and_si128(_mm_srai_epi32(k, 31), _mm_set1_epi32(3))), 2);
}
#endif

// Foliage with its method fixed: the same arithmetic without a branch per pixel, so the frame's
// loop vectorises.
template <int M>
struct FoliageMethodPixel {
  int32_t enhance;  // 0..100
  void operator()(int32_t& r, int32_t& g, int32_t& b) const { FoliageShift<M>(FoliageAmount(enhance, r, g, b), r, g, b); }

#if defined(__SSE2__)
  // FoliageAmount and FoliageShift on four pixels of 0..2047. Every product and dividend stays
  // below 2^23 in magnitude (t <= 2117, |g - b| <= 2047, s <= 100, |k| <= 36111), so single
  // precision holds them exactly and the quotients truncate as the integer ones do.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    const __m128i s = _mm_set1_epi32(enhance);
    const __m128i m = TruncTimes(_mm_cvtepi32_ps(_mm_add_epi32(_mm_add_epi32(r, g), b)), kThirdAbove);
    __m128i t = _mm_sub_epi32(_mm_add_epi32(g, _mm_set1_epi32(enhance - 30)), m);
    t = _mm_andnot_si128(_mm_srai_epi32(t, 31), t);  // below 0: 0
    const __m128 product = _mm_mul_ps(_mm_cvtepi32_ps(t), _mm_cvtepi32_ps(_mm_sub_epi32(g, b)));
    const __m128i q = TruncTimes(product, kHundredthAbove);
    __m128i k = TruncTimes(_mm_mul_ps(_mm_cvtepi32_ps(s), _mm_cvtepi32_ps(q)), k120thAbove);
    const __m128i cap = _mm_set1_epi32(6 * enhance);
    const __m128i over = _mm_cmpgt_epi32(k, cap);
    k = _mm_or_si128(_mm_andnot_si128(over, k), _mm_and_si128(over, cap));
    if (M == 0) {
      r = _mm_add_epi32(r, HalfOf(k));
      g = _mm_add_epi32(g, QuarterOf(k));
      b = _mm_sub_epi32(b, k);
    } else if (M == 1) {
      r = _mm_add_epi32(r, TruncTimes(_mm_cvtepi32_ps(_mm_add_epi32(k, k)), kThirdAbove));
      g = _mm_add_epi32(g, HalfOf(k));
    } else {
      r = _mm_add_epi32(r, QuarterOf(k));
      g = _mm_add_epi32(g, HalfOf(k));
      b = _mm_sub_epi32(b, QuarterOf(k));
    }
  }
#endif
};

}  // namespace tav::point

#endif  // TAV_FOLIAGE_PIXELS_H
