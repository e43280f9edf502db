// Per-pixel arithmetic of Skylight Filter, run by the point-filter frame (framework/PointFrame.h) at
// every level and sample size. Built once per Filter call from what PreFilter set and maps the
// three working values of a pixel in place; see PixelMath.h for the rules every such object keeps.
#ifndef TAV_SKYLIGHT_FILTER_PIXELS_H
#define TAV_SKYLIGHT_FILTER_PIXELS_H

#include <cmath>
#include <cstdint>

#include "PixelLanes.h"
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

#if defined(__SSE2__)
  // The same on four pixels of 0..2047 (the frame's input). The curves hold 0..2047, so every
  // product and sum stays below 2^24: at most 2047 x 150 and 128 x 2047 + 128 x 2047. The
  // dividends of the quotients stay below 2^22, where the reciprocal multiplies are exact.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace lanes;
    const Divisor three(3), thirteen(13), eighty(80);
    const __m128i m = QuotientBy(Add(Add(r, g), b), three);
    const __m128i d = Look(warmth, m);
    const __m128i d13 = QuotientBy(d, thirteen);
    const auto spread = [&](__m128i c, float f) {
      return Add(m, QuotientBy(_mm_mul_ps(Float(Sub(c, m)), _mm_set1_ps(f)), eighty));
    };
    const __m128i iR = Add(spread(r, 125.0f), QuotientBy(_mm_slli_epi32(d, 2), thirteen));
    const __m128i iG = Add(spread(g, 120.0f), d13);
    const __m128i iB = Sub(spread(b, 150.0f), d13);
    const __m128 wf = _mm_set1_ps(float(weight)), rest = _mm_set1_ps(float(128 - weight));
    const auto blend = [&](__m128i at, __m128i c) {
      const __m128 sum = _mm_add_ps(_mm_mul_ps(wf, Float(Look(split, at))), _mm_mul_ps(rest, Float(c)));
      return _mm_srai_epi32(_mm_cvttps_epi32(sum), 7);
    };
    r = blend(iR, r);
    g = blend(iG, g);
    b = blend(iB, b);
  }
#endif
};

}  // namespace tav::point

#endif  // TAV_SKYLIGHT_FILTER_PIXELS_H
