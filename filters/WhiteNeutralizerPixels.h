// Per-pixel arithmetic of WhiteNeutralizer, run by the point-filter frame (framework/PointFrame.h) at
// every level and sample size. Built once per Filter call from what PreFilter set and maps the
// three working values of a pixel in place; see PixelMath.h for the rules every such object keeps.
#ifndef TAV_WHITE_NEUTRALIZER_PIXELS_H
#define TAV_WHITE_NEUTRALIZER_PIXELS_H

#include <cmath>
#include <cstdint>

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
