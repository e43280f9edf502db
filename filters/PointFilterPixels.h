// Per-pixel arithmetic of the tone and colour point filters, one small object per filter, run by
// the point-filter frame (framework/PointFrame.h) at every level and sample size, and the small
// integer derivations their PreFilter makes.
//
// Each object is built once per Filter call from the members that PreFilter set (values and the
// entry of input 0 of each tone curve) and maps the three working values of a pixel in place.
// All values are int32; every division truncates toward zero, also for negative operands, and
// the order of the operations is part of the result: keep it as written. Curves are read through
// the entry of input 0, for inputs -2048..4094.
#ifndef TAV_POINT_FILTER_PIXELS_H
#define TAV_POINT_FILTER_PIXELS_H

#include <cmath>
#include <cstdint>

namespace tav::point {

inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }
inline int32_t Limit(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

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

// Foliage with its method fixed: the same arithmetic without a branch per pixel, so the frame's
// loop vectorises.
template <int M>
struct FoliageMethodPixel {
  int32_t enhance;
  void operator()(int32_t& r, int32_t& g, int32_t& b) const { FoliageShift<M>(FoliageAmount(enhance, r, g, b), r, g, b); }
};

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
};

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
};

// Remove Color Cast: each channel through its own curve.
struct RemoveColorCastPixel {
  const int32_t* red;
  const int32_t* green;
  const int32_t* blue;

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    r = red[r];
    g = green[g];
    b = blue[b];
  }
};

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
};

// ---- small derivations that PreFilter makes from the parameters --------------------------------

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

// Remove Color Cast: each channel's position q (0..100) on the hue scale relative to the largest
// distance from the hue, and its parabola amount. The distances and ratios are doubles in this
// order: the truncation of q depends on it (hue 80 gives 99 for blue, not 100).
struct HueAmounts {
  int32_t q[3];
  int32_t amount[3];
};
inline HueAmounts RemoveColorCastAmounts(int32_t hue, int32_t strength) {
  constexpr int32_t kAnchors[3] = {10, 50, 90};  // red, green, blue: hues 36, 180 and 324 degrees
  const int32_t c = hue * 100 / 360;
  double e[3], w[3];
  for (int k = 0; k < 3; ++k) {
    const double d = std::fabs(double(c - kAnchors[k])) / 50.0;
    if (d < 0.001) {
      e[k] = 0.001;
      w[k] = 0.1;
    } else {
      e[k] = d;
      w[k] = d * 100.0;
    }
  }
  const double m = std::fmax(e[0], std::fmax(e[1], e[2]));
  HueAmounts r{};
  for (int k = 0; k < 3; ++k) {
    r.q[k] = int32_t(w[k] / m);
    r.amount[k] = (r.q[k] - 10) * strength / 20;
  }
  return r;
}

}  // namespace tav::point

#endif  // TAV_POINT_FILTER_PIXELS_H
