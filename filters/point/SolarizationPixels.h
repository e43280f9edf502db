// Per-pixel arithmetic of Solarization, run by the point-filter frame (framework/PointFrame.h) at
// every level and sample size. Built once per Filter call from what PreFilter set and maps the
// three working values of a pixel in place; see PixelMath.h for the rules every such object keeps.
#ifndef TAV_SOLARIZATION_PIXELS_H
#define TAV_SOLARIZATION_PIXELS_H

#include <cmath>
#include <cstdint>

#include "PixelLanes.h"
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

#if defined(__SSE2__)
  // The same on four pixels of 0..2047 (the frame's input); the method is the same for every
  // lane. Each product is at most 2047 x 100, below 2^22, where the reciprocal quotients are exact.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace lanes;
    if (method <= 0) return;
    const bool blackAndWhite = method > 6;
    const int32_t m = blackAndWhite ? (method < 8 ? 0 : method - 8) : method - 1;
    const int32_t k = m % 3;
    const __m128 s2 = _mm_set1_ps(float(saturation));
    const int32_t* S = solarize;
    const int32_t* T = contrast;
    const __m128i y = _mm_srai_epi32(Add(Add(_mm_add_epi32(r, r), g), b), 2);
    const __m128i eighty = Set(80);
    const auto limit = [](__m128i v) { return Min(Max(v, _mm_setzero_si128()), Set(2047)); };
    const Divisor eightyths(80), by140(140);
    const auto scaled = [&](__m128i c, __m128i from, const Divisor& d) {  // ((c - from) x s2) / d
      return QuotientBy(_mm_mul_ps(Float(Sub(c, from)), s2), d);
    };
    __m128i o0, o1, o2;
    if (blackAndWhite) {
      const __m128i base = k == 1 ? r : k == 2 ? g : y;
      o0 = o1 = o2 = Look(T, Look(S, Sub(base, eighty)));
    } else if (k == 0) {
      const __m128i a = Look(S, Sub(y, eighty));
      o0 = Look(T, Add(a, scaled(r, y, eightyths)));
      o1 = Look(T, Add(a, scaled(g, y, eightyths)));
      o2 = Look(T, Add(a, scaled(b, y, eightyths)));
    } else if (k == 1) {
      const __m128i from = Sub(r, eighty);
      o0 = Look(T, Look(S, limit(Add(from, scaled(r, r, by140)))));
      o1 = Look(T, Look(S, limit(Add(from, scaled(g, r, by140)))));
      o2 = Look(T, Look(S, limit(Add(from, scaled(b, r, by140)))));
    } else {
      const __m128i from = Sub(g, eighty);
      o0 = Look(T, Look(S, limit(Sub(from, scaled(r, g, by140)))));
      o1 = Look(T, Look(S, limit(Sub(from, scaled(g, g, by140)))));
      o2 = Look(T, Look(S, limit(Sub(from, scaled(b, g, by140)))));
    }
    if (m > 2) {
      const __m128i full = Set(2048);
      o0 = Sub(full, o0);
      o1 = Sub(full, o1);
      o2 = Sub(full, o2);
    }
    r = o0;
    g = o1;
    b = o2;
  }
#endif
};

}  // namespace tav::point

#endif  // TAV_SOLARIZATION_PIXELS_H
