// Per-pixel arithmetic of WhiteNeutralizer, run by the point-filter frame (framework/PointFrame.h) at
// every level and sample size. Built once per Filter call from what PreFilter set and maps the
// three working values of a pixel in place; see PixelMath.h for the rules every such object keeps.
#ifndef TAV_WHITE_NEUTRALIZER_PIXELS_H
#define TAV_WHITE_NEUTRALIZER_PIXELS_H

#include <cmath>
#include <cstdint>

#include "PixelLanes.h"
#include "PixelMath.h"

namespace tav::point {

// White Neutralizer: protection curve, channel curves, then a pull toward the pixel's own grey
// that is strongest for pixels close to the picked cast.
struct WhiteNeutralizerPixel {
  const int32_t* protect;  // P
  const int32_t* curveR;   // CR, CG, CB
  const int32_t* curveG;
  const int32_t* curveB;
  int32_t cmean, dRG, dRB, qmax, div;

  // castR, castG, castB: the cast's bytes; neutralize: s1, which PreFilter keeps in 0..100.
  WhiteNeutralizerPixel(const int32_t* p, const int32_t* cr, const int32_t* cg, const int32_t* cb, int32_t castR,
                        int32_t castG, int32_t castB, int32_t neutralize)
      : protect(p),
        curveR(cr),
        curveG(cg),
        curveB(cb),
        cmean((castR + castG + castB) / 3),
        dRG(castR - castG),
        dRB(castR - castB),
        qmax(2 * neutralize < neutralize / 2 + 50 ? 2 * neutralize : neutralize / 2 + 50),
        div(neutralize + 50) {}

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t pR = protect[r], pG = protect[g], pB = protect[b];
    const int32_t cR = curveR[pR], cG = curveG[pG], cB = curveB[pB];
    // Distance from the cast; the brightness term divides by 224 (7 x 32), not by 24.
    const int32_t u = Abs(2 * ((pR - pG) / 8 - dRG));
    const int32_t v = Abs((pR + pG + pB) / 224 - cmean);
    const int32_t w = Abs(2 * ((pR - pB) / 8 - dRB));
    const int32_t d = 40 * (u + v + w) / div;
    int32_t q = 120 - d;
    if (q < 0) q = 0;
    if (q > qmax) q = qmax;
    const int32_t m = (cR + cG + cB) / 3;
    r = (cR * (100 - q) + m * q) / 100;
    g = (cG * (100 - q) + m * q) / 100;
    b = (cB * (100 - q) + m * q) / 100;
  }

#if defined(__SSE2__)
  // The same on four pixels. The curves hold 0..2047 (clamped, then smoothed), so every sum,
  // product and dividend below stays far under 2^24: at most 40 x 3 x 4600 and 2047 x 100 + 2047 x 100,
  // below 2^22, where the quotients by constant reciprocals are exact.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace lanes;
    const __m128i pR = Look(protect, r), pG = Look(protect, g), pB = Look(protect, b);
    const __m128i cR = Look(curveR, pR), cG = Look(curveG, pG), cB = Look(curveB, pB);
    const auto twice = [](__m128i v) { return _mm_add_epi32(v, v); };
    const __m128i u = Abs(twice(Sub(QuotientPow2<3>(Sub(pR, pG)), Set(dRG))));
    const Divisor three(3), hundred(100);
    const __m128i v = Abs(Sub(QuotientBy(Add(Add(pR, pG), pB), Divisor(224)), Set(cmean)));
    const __m128i w = Abs(twice(Sub(QuotientPow2<3>(Sub(pR, pB)), Set(dRB))));
    const __m128i sum = Add(Add(u, v), w);
    const __m128i d = Quotient(Add(_mm_slli_epi32(sum, 5), _mm_slli_epi32(sum, 3)), div);  // 40 x sum
    __m128i q = Sub(Set(120), d);
    q = Max(q, _mm_setzero_si128());
    q = Min(q, Set(qmax));
    const __m128 qf = Float(q), keep = Float(Sub(Set(100), q));
    const __m128 mq = _mm_mul_ps(Float(QuotientBy(Add(Add(cR, cG), cB), three)), qf);
    r = QuotientBy(_mm_add_ps(_mm_mul_ps(Float(cR), keep), mq), hundred);
    g = QuotientBy(_mm_add_ps(_mm_mul_ps(Float(cG), keep), mq), hundred);
    b = QuotientBy(_mm_add_ps(_mm_mul_ps(Float(cB), keep), mq), hundred);
  }
#endif
};

// Derived by PreFilter from the parameters.
// White Neutralizer: channel gains from the cast's bytes (red, green, blue) and the amounts of
// the three channel curves for "Adjust Whole Image".
struct CastAmounts {
  int32_t gain[3];
  int32_t amount[3];
};
inline CastAmounts WhiteNeutralizerAmounts(const int32_t cast[3], int32_t adjust) {
  CastAmounts r{};
  for (int k = 0; k < 3; ++k) r.gain[k] = 10000 / (cast[k] + 10);
  int32_t gmin = r.gain[0];
  for (int k = 1; k < 3; ++k) gmin = r.gain[k] < gmin ? r.gain[k] : gmin;
  const int32_t extra = adjust > 75 ? adjust - 75 : 0;
  for (int k = 0; k < 3; ++k) {
    const int32_t e = ((r.gain[k] * 100 / gmin) * 80 - 8000) / 100;  // never negative
    r.amount[k] = e * adjust / 50 + extra;
  }
  return r;
}

}  // namespace tav::point

#endif  // TAV_WHITE_NEUTRALIZER_PIXELS_H
