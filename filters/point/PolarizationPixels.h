// Per-pixel arithmetic of Polarization, run by the point-filter frame (framework/PointFrame.h) at
// every level and sample size. Built once per Filter call from what PreFilter set and maps the
// three working values of a pixel in place; see PixelMath.h for the rules every such object keeps.
#ifndef TAV_POLARIZATION_PIXELS_H
#define TAV_POLARIZATION_PIXELS_H

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "PixelLanes.h"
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

#if defined(__SSE2__)
  // The same on four pixels of 0..2047, for the frame's SSE2 member, in single precision: with
  // the sliders in their ranges (strength 0..200, rotation 0..180, protections 0..100) every
  // product, sum and dividend below is an integer of magnitude under 2^24 (the largest, the
  // final sums, stay under 8.4 million), which single precision holds exactly, and a correctly
  // rounded quotient of such integers truncates to the integer quotient. Divisions by 2 are
  // shifts that truncate toward zero. The constant divisions before the final sums multiply by
  // reciprocals: their dividends stay below 2^20 (lum and lum2 lie in 0..2047, k in -2047..1023,
  // each p in -1024..4607, so q in -1024..4607 and q x strength under 10^6).
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    const auto f = [](__m128i v) { return _mm_cvtepi32_ps(v); };
    const auto quotient = [](__m128 a, __m128 d) { return _mm_cvttps_epi32(_mm_div_ps(a, d)); };
    const auto half = [](__m128i v) { return _mm_srai_epi32(_mm_add_epi32(v, _mm_srli_epi32(v, 31)), 1); };
    const auto select = [](__m128i mask, __m128i yes, __m128i no) {
      return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    using lanes::Divisor;
    using lanes::QuotientBy;
    const Divisor three(3), six(6), ninety(90), percent(100), share(1100);
    const __m128 hundred = _mm_set1_ps(100.0f);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i lum = QuotientBy(_mm_add_epi32(_mm_add_epi32(r, g), b), three);
    const int32_t a = Abs(rotation - 90);
    const __m128 dn = _mm_add_ps(_mm_mul_ps(f(lum), _mm_set1_ps(float(a))), _mm_mul_ps(_mm_set1_ps(float(90 - a)), f(r)));
    const __m128i d = QuotientBy(dn, ninety);
    const __m128i up = _mm_cmplt_epi32(lum, d);
    // (d + lum) / 2 - lum on the lightening side (d + lum >= 0), d - lum on the other.
    const __m128i spanUp = _mm_sub_epi32(_mm_srai_epi32(_mm_add_epi32(d, lum), 1), lum);
    const __m128i spanDown = _mm_sub_epi32(d, lum);
    const __m128i weight = select(up, _mm_set1_epi32(100 - protectHighlights), _mm_set1_epi32(100 - protectShadows));
    const __m128i k = QuotientBy(_mm_mul_ps(f(weight), f(select(up, spanUp, spanDown))), percent);
    const __m128 lum2 = f(_mm_add_epi32(_mm_add_epi32(lum, k), one));
    const __m128 lum1 = f(_mm_add_epi32(lum, one));
    const auto part = [&](__m128i c) {
      const __m128i scaled = quotient(_mm_mul_ps(lum2, f(c)), lum1);
      return half(_mm_add_epi32(_mm_add_epi32(c, k), scaled));
    };
    const __m128i pR = part(r), pG = part(g), pB = part(b);
    const __m128i q = QuotientBy(_mm_add_epi32(_mm_add_epi32(pR, pG), pB), three);
    __m128i w = QuotientBy(_mm_mul_ps(f(q), _mm_set1_ps(float(strength))), share);
    const __m128i low = _mm_cmplt_epi32(w, one);
    w = select(low, one, w);
    const __m128i s = select(low, _mm_set1_epi32(99), _mm_sub_epi32(_mm_set1_epi32(100), w));
    const __m128 sf = f(s), wf = f(w);
    alignas(16) int32_t at[3][4];
    const auto place = [&](__m128i c, __m128i p, int32_t* out) {
      const __m128i y = _mm_add_epi32(p, QuotientBy(_mm_sub_epi32(p, q), six));
      __m128i v = quotient(_mm_add_ps(_mm_mul_ps(sf, f(c)), _mm_mul_ps(wf, f(y))), hundred);
      const __m128i lo = _mm_set1_epi32(-1000), hi = _mm_set1_epi32(3000);
      v = select(_mm_cmplt_epi32(v, lo), lo, v);
      v = select(_mm_cmpgt_epi32(v, hi), hi, v);
      _mm_store_si128(reinterpret_cast<__m128i*>(out), v);
    };
    place(r, pR, at[0]);
    place(g, pG, at[1]);
    place(b, pB, at[2]);
    r = _mm_setr_epi32(output[at[0][0]], output[at[0][1]], output[at[0][2]], output[at[0][3]]);
    g = _mm_setr_epi32(output[at[1][0]], output[at[1][1]], output[at[1][2]], output[at[1][3]]);
    b = _mm_setr_epi32(output[at[2][0]], output[at[2][1]], output[at[2][2]], output[at[2][3]]);
  }
#endif
};

}  // namespace tav::point

#endif  // TAV_POLARIZATION_PIXELS_H
