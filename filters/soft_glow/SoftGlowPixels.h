// Per-pixel arithmetic of the soft-glow filters Pastel, Old Photo, Monday Morning, Midnight,
// Lowkey, Infrared Film and Highkey.
//
// Each object takes the working values (0..2047) of an input pixel (v) and of the blurred scratch
// pixel at the same place (s) and leaves the output working values in v; the frame converts
// them. Arithmetic is 32-bit signed, "/" truncates toward zero and ">>" is arithmetic, in the
// order written: results depend on it. The sliders and curves come from PreFilter, which keeps
// every slider in its panel's range, so no lookup leaves a curve's table.
#ifndef TAV_SOFT_GLOW_PIXELS_H
#define TAV_SOFT_GLOW_PIXELS_H

#include <cstdint>

#include "PixelLanes.h"
#include "PointFrame.h"
#include "SoftGlowFrame.h"
#include "ToneCurve.h"

namespace tav::glow {

// ---------------------------------------------------------------------------------------------
// Pastel: the inverted image mixed with its inverted blur, a gamma curve, saturation around the
// luminance and a contrast curve of the luminance, inverted back.

struct PastelPixel {
  const int32_t* protect;    // P
  const int32_t* contrast;   // K
  const int32_t* diffusion;  // D
  int32_t amount;            // "slider3val", 0..100: weight of the blurred image
  int32_t k;                 // "slider2val" + 35
  int32_t fR, fB;            // the method's red and blue factors; green is 140

  void Row(int32_t) {}
  void Skip(int64_t) {}  // draws nothing: rows may be computed apart
  void operator()(int32_t, int32_t v[3], const int32_t* s) const {
    const int32_t R1 = 2047 - protect[v[0]];
    const int32_t G1 = 2047 - protect[v[1]];
    const int32_t B1 = 2047 - (5 * protect[v[2]]) / 4;  // may reach -511
    const int32_t R2 = Diffuse(R1, s[0]);
    const int32_t G2 = Diffuse(G1, s[1]);
    const int32_t B2 = Diffuse(B1, s[2]);
    int32_t L = (2 * R2 + G2 + B2) >> 2;
    L = L < -1000 ? -1000 : L > 3000 ? 3000 : L;
    const int32_t M = contrast[L];
    const int32_t R3 = L + ((R2 - L) * k) / 60;
    const int32_t G3 = L + ((G2 - L) * k) / 60;
    const int32_t B3 = L + ((B2 - L) * k) / 60;
    const int32_t Rn = ((fR * M) / 155) * R3;
    const int32_t Gn = ((140 * M) / 155) * G3;
    const int32_t Bn = ((fB * M) / 155) * B3;
    const int32_t d = L > 2 ? L : 3;
    v[0] = 2047 - Rn / d;
    v[1] = 2047 - Gn / d;
    v[2] = 2047 - Bn / d;
  }

  int32_t Diffuse(int32_t x1, int32_t blurred) const {
    const int32_t t = ((2047 - protect[blurred]) * x1) / 2048;
    return diffusion[(amount * t + x1 * (100 - amount)) / 100];
  }

#if defined(__SSE2__)
  // Four pixels. With curves of 0..2047 every factor fits 16 bits, the dividends by constants stay
  // below 2^22 (at most 160 x 2047), and Rn below 2^24 (2113 x 4606), so the lane quotients are
  // exact.
  void Step4(int32_t, __m128i v[3], const __m128i* s) const {
    using namespace tav::point::lanes;
    const __m128i white = Set(2047);
    const __m128i pb = Look(protect, v[2]);
    const __m128i X[3] = {Sub(white, Look(protect, v[0])), Sub(white, Look(protect, v[1])),
                          Sub(white, QuotientPow2<2>(Add(pb, _mm_slli_epi32(pb, 2))))};
    __m128i X2[3];
    for (int c = 0; c < 3; ++c) X2[c] = Diffuse4(X[c], s[c]);
    const __m128i L = Limit(_mm_srai_epi32(Add(Add(_mm_slli_epi32(X2[0], 1), X2[1]), X2[2]), 2), -1000, 3000);
    const __m128i M = Look(contrast, L);
    const Divisor sixty(60), spread(155);
    const int32_t f[3] = {fR, 140, fB};
    const __m128 d = Float(Max(L, Set(3)));
    for (int c = 0; c < 3; ++c) {
      const __m128i X3 = Add(L, QuotientBy(Mul16(Sub(X2[c], L), Set(k)), sixty));
      const __m128i n = Mul16(QuotientBy(Mul16(Set(f[c]), M), spread), X3);
      v[c] = Sub(white, Quotient(Float(n), d));
    }
  }
  __m128i Diffuse4(__m128i x1, __m128i blurred) const {
    using namespace tav::point::lanes;
    const __m128i t = QuotientPow2<11>(Mul16(Sub(Set(2047), Look(protect, blurred)), x1));
    const __m128i mixed = Add(Mul16(Set(amount), t), Mul16(x1, Set(100 - amount)));
    return Look(diffusion, QuotientBy(mixed, Divisor(100)));
  }
#endif
};

// Pastel's curves from its sliders (0..100): protection P, contrast K, diffusion D.
void BuildPastelCurves(ToneCurve& protect, ToneCurve& contrast, ToneCurve& diffusion, int32_t contrastValue,
                       int32_t diffusionValue, int32_t shadows, int32_t highlights);

// The method's red and blue factors: 0 -> 160, 120; 1 -> 140, 140; any other -> 120, 160.
inline void PastelFactors(int32_t method, int32_t& fR, int32_t& fB) {
  fR = method == 0 ? 160 : method == 1 ? 140 : 120;
  fB = method == 0 ? 120 : method == 1 ? 140 : 160;
}

// ---------------------------------------------------------------------------------------------
// Old Photo: a gain from the darkness of the surroundings, grain, desaturation and four curves.

// One row of the style table, picked by the stored popup value (title rows counted).
struct OldPhotoStyle {
  bool colour;              // the colour branch (stored 7 and above)
  int32_t brightnessSlope;  // slope of the brightness curve
  int32_t pivot[3], slope[3];  // red, green, blue curves
  int32_t smoothing;        // width of the smoothing of all four curves
  int32_t gainCap;          // largest gain, percent
  int32_t saturation;       // kept saturation s, percent
  int32_t grainFactor;      // f
};

// The row of a stored value: below 0 as 0, from 14 up as 7.
const OldPhotoStyle& OldPhotoStyleOf(int32_t style);

// Pivot of the brightness curve for brightness (0..100) and the stored style.
inline int32_t OldPhotoBrightnessPivot(int32_t brightness, int32_t style) {
  return style <= 6 ? 2048 - 15 * brightness : 2048 - 15 * (brightness + 6 * (style - 8));
}

// Old Photo's five curves from its sliders (0..100) and the stored style.
void BuildOldPhotoCurves(ToneCurve& protect, ToneCurve& brightness, ToneCurve* channels[3], int32_t brightnessValue,
                         int32_t style, int32_t shadows, int32_t highlights);

// The grain's range m and offset h of a call: noise = (u1 mod m) + (u2 mod m) + (u3 mod m) - 3h.
struct GrainRange {
  int32_t m, h;
};
GrainRange OldPhotoGrain(const OldPhotoStyle& row, int32_t grain, double scale);

// Gain of a pixel of level L among surroundings of level D, for a cap: k in percent.
struct OldPhotoGain {
  int32_t q, G, k;
};
inline OldPhotoGain OldPhotoGainOf(int32_t L, int32_t D, int32_t cap) {
  if (D <= 0) D = 1;
  const int32_t q = ((L * 2048) / D) * 100 / (L + 4);
  const int32_t G = q < 100 ? 100 : q > cap ? cap : q;
  const int32_t k = (G * (2048 - L) + 100 * L) / 2048;
  return {q, G, k};
}

// Draws three grains per pixel from the call's generator: the object serves one call, in the
// frame's pixel order.
struct OldPhotoPixel {
  const int32_t* protect;
  const int32_t* brightness;
  const int32_t* red;
  const int32_t* green;
  const int32_t* blue;
  int32_t gainCap, saturation;
  GrainRange range;
  GrainRandom random;

  void Row(int32_t) {}
  void Skip(int64_t pixels) { random.Skip(3 * uint64_t(pixels)); }  // three draws a pixel
  void operator()(int32_t, int32_t v[3], const int32_t* s) {
    const int32_t u1 = random.Next(), u2 = random.Next(), u3 = random.Next();
    const int32_t noise = u1 % range.m + u2 % range.m + u3 % range.m - 3 * range.h;
    const int32_t r = v[0], g = v[1], b = v[2];
    const int32_t L = (r + 2 * g + b) >> 2;
    const int32_t D = (s[1] + s[2]) >> 1;  // plane 0 of the blur is not used
    const int32_t k = OldPhotoGainOf(L, D, gainCap).k;
    const int32_t r1 = (r * k) / 100 + noise;
    const int32_t g1 = (g * k) / 100 + noise;
    const int32_t b1 = (b * k) / 100 + noise;
    const int32_t Y = (r1 + 2 * g1 + b1) / 4;
    const int32_t kept = saturation;
    v[0] = red[Tone(Fold((Y * (100 - kept) + r1 * kept) / 100))];
    v[1] = green[Tone(Fold((Y * (100 - kept) + g1 * kept) / 100))];
    v[2] = blue[Tone(Fold((Y * (100 - kept) + b1 * kept) / 100))];
  }
  // Values far above white are looked up at 2000, far below black at -10.
  static int32_t Fold(int32_t o) { return o > 3000 ? 2000 : o < -1000 ? -10 : o; }
  int32_t Tone(int32_t o) const { return brightness[protect[o]]; }

#if defined(__SSE2__)
  // Four pixels, their grain drawn lane after lane as the scalar loop draws it. The noise may be
  // far from 0 at a large grain and scale, so the saturation mix multiplies in 32 bits and
  // divides in double; q's product by 100 (up to 4.2 x 10^8) is divided in double too. The rest
  // stays below 2^22 (L x 2048 below 2^24 for the division by D).
  void Step4(int32_t, __m128i v[3], const __m128i* s) {
    using namespace tav::point::lanes;
    const __m128i n = DrawInLaneOrder([&] {
      const int32_t u1 = random.Next(), u2 = random.Next(), u3 = random.Next();
      return u1 % range.m + u2 % range.m + u3 % range.m - 3 * range.h;
    });
    const __m128i L = _mm_srai_epi32(Add(Add(v[0], _mm_slli_epi32(v[1], 1)), v[2]), 2);
    __m128i D = _mm_srai_epi32(Add(s[1], s[2]), 1);
    D = Select(_mm_cmpgt_epi32(D, _mm_setzero_si128()), D, Set(1));
    const __m128i ratio = Quotient(Float(_mm_slli_epi32(L, 11)), Float(D));
    const __m128i q = QuotientWide(Times100(ratio), Add(L, Set(4)));
    const __m128i G = Select(_mm_cmplt_epi32(q, Set(100)), Set(100), Select(_mm_cmpgt_epi32(q, Set(gainCap)), Set(gainCap), q));
    const __m128i k = QuotientPow2<11>(Add(Mul16(G, Sub(Set(2048), L)), Mul16(Set(100), L)));
    const Divisor hundred(100);
    __m128i x[3];
    for (int c = 0; c < 3; ++c) x[c] = Add(QuotientBy(Mul16(v[c], k), hundred), n);
    const __m128i Y = QuotientPow2<2>(Add(Add(x[0], _mm_slli_epi32(x[1], 1)), x[2]));
    const __m128i grey = Mul32(Y, 100 - saturation);
    const int32_t* const curves[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
      const __m128i o = QuotientWide(Add(grey, Mul32(x[c], saturation)), 100);
      const __m128i folded = Select(_mm_cmpgt_epi32(o, Set(3000)), Set(2000),
                                    Select(_mm_cmplt_epi32(o, Set(-1000)), Set(-10), o));
      v[c] = Look(curves[c], Look(brightness, Look(protect, folded)));
    }
  }
  // a x 100 and a x m in 32 bits, wrapping as the scalar product would (it never does here).
  static __m128i Times100(__m128i a) { return Mul32(a, 100); }
  static __m128i Mul32(__m128i a, int32_t m) {
    const __m128i b = _mm_set1_epi32(m);
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), b);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
  }
#endif
};

// ---------------------------------------------------------------------------------------------
// Monday Morning: each plane times its blur through the protection curve, pulled toward a grey,
// brightened, tinted by a colour set, with a monochrome grain.

struct MondayMorningPixel {
  const int32_t* protect;
  int32_t color;       // "slider1val", 0..100
  int32_t brightness;  // "slider3val", 0..100
  int32_t colorSet;    // "popup": 0 neutral, 1 blue, 2 green, 3 sepia, any other violet
  int32_t span, bias;  // V and B of the grain
  GrainRandom random;

  void Row(int32_t) {}
  void Skip(int64_t pixels) { random.Skip(2 * uint64_t(pixels)); }  // two draws a pixel
  void operator()(int32_t, int32_t v[3], const int32_t* s) {
    const int32_t d1 = random.Next(), d2 = random.Next();
    const int32_t n = d1 % span + d2 % span - 2 * bias;
    Tone(v, s);
    for (int k = 0; k < 3; ++k) v[k] += n;  // the same grain in every plane
  }

  // The values before the grain: v[k] becomes 8 x M_k from v[k] and the blurred s[k].
  void Tone(int32_t v[3], const int32_t s[3]) const {
    int32_t P[3];
    for (int k = 0; k < 3; ++k) P[k] = ((protect[v[k]] >> 3) * (protect[s[k]] >> 3)) / 255;
    const int32_t Z = (2 * P[0] + P[1] + P[2]) >> 2;
    const int32_t G = Z * (120 - color);
    if (colorSet == 0) {
      for (int k = 0; k < 3; ++k) v[k] = 8 * ((((G + color * P[k]) / 120) * (brightness + 60)) / 45);
      return;
    }
    static constexpr int32_t kTint[4][3] = {{0, 2500, 5100}, {2200, 4400, 600}, {2800, 3200, 1000}, {4400, 400, 2600}};
    const int32_t* K = kTint[colorSet >= 1 && colorSet <= 3 ? colorSet - 1 : 3];
    for (int k = 0; k < 3; ++k) {
      const int32_t T = (80 * P[k] + K[k]) / 100;
      int32_t M = (((G + color * T) / 120) * (brightness + 60)) / 45;
      M = M < 0 ? 0 : M > 255 ? 255 : M;
      v[k] = 8 * M;
    }
  }

#if defined(__SSE2__)
  // Four pixels, their grain drawn lane after lane as the scalar loop draws it. The protected
  // values are at most 255 after the shift, so every product fits 16-bit factors and every
  // dividend stays below 2^22 (at most 255 x 255 + 100 x 255 x ...: 65025 and 56100 x 160 / 120).
  void Step4(int32_t, __m128i v[3], const __m128i* s) {
    using namespace tav::point::lanes;
    const __m128i n = DrawInLaneOrder([&] {
      const int32_t d1 = random.Next(), d2 = random.Next();
      return d1 % span + d2 % span - 2 * bias;
    });
    Tone4(v, s);
    for (int k = 0; k < 3; ++k) v[k] = Add(v[k], n);
  }
  void Tone4(__m128i v[3], const __m128i* s) const {
    using namespace tav::point::lanes;
    __m128i P[3];
    for (int k = 0; k < 3; ++k)
      P[k] = QuotientBy(Mul16(_mm_srai_epi32(Look(protect, v[k]), 3), _mm_srai_epi32(Look(protect, s[k]), 3)),
                        Divisor(255));
    const __m128i Z = _mm_srai_epi32(Add(Add(_mm_slli_epi32(P[0], 1), P[1]), P[2]), 2);
    const __m128i G = Mul16(Z, Set(120 - color));
    const __m128i lift = Set(brightness + 60);
    const Divisor d120(120), d45(45);
    if (colorSet == 0) {
      for (int k = 0; k < 3; ++k) {
        const __m128i a = QuotientBy(Add(G, Mul16(Set(color), P[k])), d120);
        v[k] = _mm_slli_epi32(QuotientBy(Mul16(a, lift), d45), 3);
      }
      return;
    }
    static constexpr int32_t kTint[4][3] = {{0, 2500, 5100}, {2200, 4400, 600}, {2800, 3200, 1000}, {4400, 400, 2600}};
    const int32_t* K = kTint[colorSet >= 1 && colorSet <= 3 ? colorSet - 1 : 3];
    for (int k = 0; k < 3; ++k) {
      const __m128i T = QuotientBy(Add(Mul16(Set(80), P[k]), Set(K[k])), Divisor(100));
      const __m128i a = QuotientBy(Add(G, Mul16(Set(color), T)), d120);
      v[k] = _mm_slli_epi32(Limit(QuotientBy(Mul16(a, lift), d45), 0, 255), 3);
    }
  }
#endif
};

// The grain's span V and bias B for Grain (0..100) at a scale: n = (d1 mod V) + (d2 mod V) - 2B.
struct GrainSpan {
  int32_t span, bias;
};
GrainSpan MondayMorningGrain(int32_t grain, double scale);

// Blur radius constant of Smear (0..100): smear / 4 + 3, at most 24.
inline double MondayMorningRadius(int32_t smear) {
  const int32_t r = smear / 4 + 3;
  return r > 23 ? 24.0 : double(r);
}

// ---------------------------------------------------------------------------------------------
// Midnight: the protected input times its protected blur, pulled toward their greys (neutral) or
// the blur's luminance tinted per plane (colour styles), divided by a brightness divisor, then
// the contrast curve.

// trunc(d x f + base) in double: a product rounded, then a sum rounded. The build never fuses
// them into one multiply-add, which would round once and can truncate to another integer.
inline int32_t MidnightMix(int32_t d, double f, int32_t base) {
  const double product = double(d) * f;
  return int32_t(product + double(base));
}

struct MidnightPixel {
  const int32_t* protect;
  const int32_t* contrast;
  bool neutral;
  double f;      // (color + 30) / 180, neutral style
  int32_t A, Dv;  // tinted styles
  int32_t k[3];
  int32_t color;  // 0..100
  int32_t D;      // 3000 - 16 brightness

  void Row(int32_t) {}
  void Skip(int64_t) {}  // draws nothing: rows may be computed apart
  void operator()(int32_t, int32_t v[3], const int32_t* s) const {
    const int32_t B[3] = {protect[s[0]], protect[s[1]], protect[s[2]]};
    const int32_t I[3] = {protect[v[0]] + 50, protect[v[1]] + 50, protect[v[2]] + 50};
    const int32_t L = (B[0] + 2 * B[1] + B[2]) >> 2;
    const int32_t M = (I[0] + 2 * I[1] + I[2]) >> 2;
    for (int c = 0; c < 3; ++c) {
      int32_t C, J;
      if (neutral) {
        C = MidnightMix(B[c] - L, f, L);
        J = MidnightMix(I[c] - M, f, M);
      } else {
        C = ((k[c] * color + A) * L) / Dv;
        J = I[c];
      }
      int32_t p = (J * C) / D;
      p = p < -1000 ? -1000 : p > 3048 ? 3048 : p;
      v[c] = contrast[p];  // 0..2047: the frame's conversion writes it unchanged
    }
  }

#if defined(__SSE2__)
  // Four pixels. The neutral mix is the same double product and sum, two lanes at a time. With
  // curves of 0..2047 and Color 0..100, C and J stay within 16 bits and J x C and
  // (k x color + A) x L below 2^24, so the single-precision quotients are exact.
  void Step4(int32_t, __m128i v[3], const __m128i* s) const {
    using namespace tav::point::lanes;
    __m128i B[3], I[3];
    for (int c = 0; c < 3; ++c) {
      B[c] = Look(protect, s[c]);
      I[c] = Add(Look(protect, v[c]), Set(50));
    }
    const __m128i L = _mm_srai_epi32(Add(Add(B[0], _mm_slli_epi32(B[1], 1)), B[2]), 2);
    const __m128i M = _mm_srai_epi32(Add(Add(I[0], _mm_slli_epi32(I[1], 1)), I[2]), 2);
    const __m128 divisor = _mm_set1_ps(float(D));
    for (int c = 0; c < 3; ++c) {
      __m128i C, J;
      if (neutral) {
        C = Mix4(Sub(B[c], L), L);
        J = Mix4(Sub(I[c], M), M);
      } else {
        C = Quotient(Float(Mul16(Set(k[c] * color + A), L)), _mm_set1_ps(float(Dv)));
        J = I[c];
      }
      const __m128i p = Limit(Quotient(Float(Mul16(J, C)), divisor), -1000, 3048);
      v[c] = Look(contrast, p);
    }
  }
  // MidnightMix on four lanes: the product rounded, then the sum rounded, then truncated.
  __m128i Mix4(__m128i d, __m128i base) const {
    const __m128d factor = _mm_set1_pd(f);
    const auto half = [&](__m128i dd, __m128i bb) {
      return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(dd), factor), _mm_cvtepi32_pd(bb)));
    };
    const __m128i low = half(d, base);
    const __m128i high = half(_mm_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 3, 2)), _mm_shuffle_epi32(base, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_unpacklo_epi64(low, high);
  }
#endif
};

// The pixel of a colour style (0..4; greater values neutral, negative ones the plain tint),
// Color 0..100 and Brightness 0..100.
MidnightPixel MidnightPixelOf(const int32_t* protect, const int32_t* contrast, int32_t style, int32_t color,
                              int32_t brightness);

// Midnight's protection (shadows count 1/4, highlights 1/8) and its smoothed contrast line.
void BuildMidnightCurves(ToneCurve& protect, ToneCurve& contrast, int32_t contrastValue, int32_t protectShadows,
                         int32_t protectHighlights);

// The blur radius at scale 1: Blur / 4 + 3 (3..28).
inline double MidnightRadius(int32_t blur) { return double(blur / 4 + 3); }

// ---------------------------------------------------------------------------------------------
// Lowkey and Highkey: the protected value multiplied with its protected blur (Highkey in
// inverted tones), a gamma curve, the luminance through a midtone split, the colours spread from
// it, mixed with the input by the strength.

struct LowkeyPixel {
  const int32_t* protect;
  const int32_t* midtone;
  const int32_t* gamma;
  int32_t o;  // strength 0..100
  int32_t s;  // saturation + 35
  int32_t w;  // glow 0..100

  void Row(int32_t) {}
  void Skip(int64_t) {}  // draws nothing: rows may be computed apart
  void operator()(int32_t, int32_t v[3], const int32_t* y) const {
    int32_t p[3], g[3];
    for (int c = 0; c < 3; ++c) {
      p[c] = protect[v[c]];
      const int32_t t = (protect[y[c]] * p[c]) / 2048;
      g[c] = gamma[(w * t + (100 - w) * p[c]) / 100];
    }
    int32_t L = (2 * g[0] + g[1] + g[2]) >> 2;
    L = L < -1000 ? -1000 : L > 3000 ? 3000 : L;
    const int32_t k = (midtone[L] * 140) / 155;
    const int32_t d = L > 2 ? L : 3;
    for (int c = 0; c < 3; ++c) {
      const int32_t e = L + ((g[c] - L) * s) / 30;
      const int32_t f = (k * e) / d;
      v[c] = (o * f + (100 - o) * p[c]) / 100;
    }
  }

#if defined(__SSE2__)
  // Four pixels. The glow mix and the spread stay below 2^22; f can reach several million where
  // L is small, so k x e and the final mix are divided in double.
  void Step4(int32_t, __m128i v[3], const __m128i* y) const {
    using namespace tav::point::lanes;
    __m128i p[3], g[3];
    const Divisor hundred(100);
    for (int c = 0; c < 3; ++c) {
      p[c] = Look(protect, v[c]);
      const __m128i t = QuotientPow2<11>(Mul16(Look(protect, y[c]), p[c]));
      g[c] = Look(gamma, QuotientBy(Add(Mul16(Set(w), t), Mul16(Set(100 - w), p[c])), hundred));
    }
    const __m128i L = Limit(_mm_srai_epi32(Add(Add(_mm_slli_epi32(g[0], 1), g[1]), g[2]), 2), -1000, 3000);
    const __m128i k = QuotientBy(Mul16(Look(midtone, L), Set(140)), Divisor(155));
    const __m128i d = Max(L, Set(3));
    const Divisor thirty(30);
    for (int c = 0; c < 3; ++c) {
      const __m128i e = Add(L, QuotientBy(Mul16(Sub(g[c], L), Set(s)), thirty));
      const __m128i f = QuotientWide(Mul16(k, e), d);
      v[c] = KeyMix(f, p[c], o);
    }
  }
  // (o x f + (100 - o) x p) / 100 for f of any size the steps give (below 2^23 in magnitude).
  static __m128i KeyMix(__m128i f, __m128i p, int32_t o) {
    using namespace tav::point::lanes;
    const __m128d od = _mm_set1_pd(double(o)), rest = _mm_set1_pd(double(100 - o)), hundred = _mm_set1_pd(100.0);
    // In double the products and their sum are exact integers (below 2^53), as in 32 bits.
    const auto half = [&](__m128i ff, __m128i pp) {
      const __m128d sum = _mm_add_pd(_mm_mul_pd(od, _mm_cvtepi32_pd(ff)), _mm_mul_pd(rest, _mm_cvtepi32_pd(pp)));
      return _mm_cvttpd_epi32(_mm_div_pd(sum, hundred));
    };
    const __m128i low = half(f, p);
    const __m128i high = half(_mm_shuffle_epi32(f, _MM_SHUFFLE(1, 0, 3, 2)), _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_unpacklo_epi64(low, high);
  }
#endif
};

struct HighkeyPixel {
  const int32_t* protect;
  const int32_t* midtone;
  const int32_t* gamma;
  int32_t o;  // strength 0..100
  int32_t s;  // saturation + 35
  int32_t w;  // glow 0..100

  void Row(int32_t) {}
  void Skip(int64_t) {}  // draws nothing: rows may be computed apart
  void operator()(int32_t, int32_t v[3], const int32_t* y) const {
    const int32_t p[3] = {protect[v[0]], protect[v[1]], protect[v[2]]};
    // Blue is raised by a quarter before it is inverted: a[2] may reach -511.
    const int32_t a[3] = {2047 - p[0], 2047 - p[1], 2047 - (5 * p[2]) / 4};
    int32_t g[3];
    for (int c = 0; c < 3; ++c) {
      const int32_t b = 2047 - protect[y[c]];
      const int32_t t = (b * a[c]) / 2048;
      g[c] = gamma[(w * t + (100 - w) * a[c]) / 100];  // down to -511, where the curve holds 0
    }
    int32_t L = (2 * g[0] + g[1] + g[2]) >> 2;
    L = L < -1000 ? -1000 : L > 3000 ? 3000 : L;
    const int32_t k = (midtone[L] * 140) / 155;
    const int32_t d = L > 2 ? L : 3;
    const int32_t e[3] = {L + ((g[0] - L) * s) / 22, L + ((g[1] - L) * s) / 30, L + ((g[2] - L) * s) / 30};
    // Blue mixes with its plain inverted value, not with a[2].
    const int32_t back[3] = {a[0], a[1], 2047 - p[2]};
    for (int c = 0; c < 3; ++c) {
      const int32_t f = (k * e[c]) / d;
      v[c] = 2047 - (o * f + (100 - o) * back[c]) / 100;
    }
  }

#if defined(__SSE2__)
  // Four pixels, as Lowkey's: a[2] down to -511 keeps every factor within 16 bits.
  void Step4(int32_t, __m128i v[3], const __m128i* y) const {
    using namespace tav::point::lanes;
    const __m128i white = Set(2047);
    const __m128i p[3] = {Look(protect, v[0]), Look(protect, v[1]), Look(protect, v[2])};
    const __m128i a[3] = {Sub(white, p[0]), Sub(white, p[1]),
                          Sub(white, QuotientPow2<2>(Add(p[2], _mm_slli_epi32(p[2], 2))))};
    __m128i g[3];
    const Divisor hundred(100);
    for (int c = 0; c < 3; ++c) {
      const __m128i t = QuotientPow2<11>(Mul16(Sub(white, Look(protect, y[c])), a[c]));
      g[c] = Look(gamma, QuotientBy(Add(Mul16(Set(w), t), Mul16(Set(100 - w), a[c])), hundred));
    }
    const __m128i L = Limit(_mm_srai_epi32(Add(Add(_mm_slli_epi32(g[0], 1), g[1]), g[2]), 2), -1000, 3000);
    const __m128i k = QuotientBy(Mul16(Look(midtone, L), Set(140)), Divisor(155));
    const __m128i d = Max(L, Set(3));
    const __m128i e[3] = {Add(L, QuotientBy(Mul16(Sub(g[0], L), Set(s)), Divisor(22))),
                          Add(L, QuotientBy(Mul16(Sub(g[1], L), Set(s)), Divisor(30))),
                          Add(L, QuotientBy(Mul16(Sub(g[2], L), Set(s)), Divisor(30)))};
    const __m128i back[3] = {a[0], a[1], Sub(white, p[2])};
    for (int c = 0; c < 3; ++c) v[c] = Sub(white, LowkeyPixel::KeyMix(QuotientWide(Mul16(k, e[c]), d), back[c], o));
  }
#endif
};

// The curves of Lowkey and Highkey: the protection that maps 1024 back to 1024, the midtone
// split (375 at 1300) and the gamma 175 - glow / 2.
void BuildKeyCurves(ToneCurve& protect, ToneCurve& midtone, ToneCurve& gamma, int32_t glow, int32_t protectShadows,
                    int32_t protectHighlights);

// ---------------------------------------------------------------------------------------------
// Infrared Film: a grey value with green bright and blue dark (black-and-white methods, one of
// them with a glow), or the channels rebuilt from such a brightness into false colours.

struct InfraredPixel {
  const int32_t* protect;
  const int32_t* contrast;
  int32_t method;  // the stored popup value: 1..4 black and white, 6..10 colour
  int32_t c;       // contrast + 10
  int32_t g;       // brightness + 200
  int32_t s2;      // brightness
  int32_t s3;      // lighten highlights

  static int32_t Clamp(int32_t v) { return v < -1000 ? -1000 : v > 3500 ? 3500 : v; }
  static int32_t Highlight(int32_t sum) {
    const int32_t d = 7644 - sum;
    return d <= 1 ? 2 : d;
  }
  int32_t Method1(int32_t m, int32_t r, int32_t gr, int32_t b, int32_t d) const {
    return m + 30 * s2 - 1500 + ((gr - r) * c) / 80 - ((b - m) * c) / 40 + (4000 * s3) / d;
  }

  // Black and white: one grey value from the scaled input, with the glow of the blur (b).
  int32_t Grey(int32_t xR, int32_t xG, int32_t xB, const int32_t* b) const {
    int32_t vR = (xR * g) / 200, vG = (xG * g) / 200, vB = (xB * g) / 200;
    if (b != nullptr) {
      vR = (6 * (vR / 2 + b[0] / 2)) / 5;
      vG = (6 * (vG / 2 + b[1] / 2)) / 5;
      vB = (6 * (vB / 2 + b[2] / 2)) / 5;
    }
    const int32_t m = (vR + vG + vB) / 3;
    const int32_t d = Highlight(vR + vG + vB);
    int32_t N;
    switch (method) {  // the stored value itself: subtracting from it overflows at INT_MIN
      case 1:
      case 2: N = Method1(m, vR, vG, vB, d); break;
      case 3: N = 30 * s2 - ((vB - vG) * c) / 20 + (8000 * s3) / d - 476; break;
      case 4: N = 30 * s2 - ((vB - m) * c) / 20 + (8000 * s3) / d - 476; break;
      default: N = m; break;
    }
    return contrast[protect[Clamp(N)]];
  }

  // The point frame's form: black and white without glow, or colour.
  void operator()(int32_t& r, int32_t& gr, int32_t& b) const {
    if (method <= 4) {
      r = gr = b = Grey(r, gr, b, nullptr);
      return;
    }
    const int32_t uR = (protect[r] * g) / 200, uG = (protect[gr] * g) / 200, uB = (protect[b] * g) / 200;
    const int32_t m = (uR + uG + uB) / 3;
    const int32_t L = Method1(m, uR, uG, uB, Highlight(uR + uG + uB));
    const int32_t R1 = L + (uR - m), G1 = L + (uG - m), B1 = L + (uB - m);
    int32_t out[3] = {R1, G1, B1};  // the title row (5) and values from 11 pass them on
    switch (method) {  // the stored value itself: subtracting from it overflows at INT_MIN
      case 6: out[0] = B1, out[1] = (2 * (G1 > B1 ? G1 : B1)) / 3, out[2] = B1 / 2; break;
      case 7:
        out[0] = (6 * R1 + 4 * G1) / 10, out[1] = (6 * B1 + 4 * R1) / 10, out[2] = (6 * G1 + 4 * B1) / 10;
        break;
      case 8: out[0] = R1 + (L - m), out[1] = L, out[2] = L + m - G1; break;
      case 9: out[0] = G1 > B1 ? G1 : B1, out[1] = B1, out[2] = B1 / 2; break;
      case 10: {
        const int32_t P = (6 * G1 + 4 * R1) / 10, Q = (6 * B1 + 4 * G1) / 10;
        out[0] = P, out[1] = P < Q ? P : Q, out[2] = Q;
        break;
      }
      default: break;
    }
    r = contrast[Clamp(out[0])];
    gr = contrast[Clamp(out[1])];
    b = contrast[Clamp(out[2])];
  }

#if defined(__SSE2__)
  // The point frame's form on four pixels. With curves of 0..2047 and the sliders in 0..100 every
  // product and dividend stays below 2^22 (the largest, the highlight terms 8000 x s3 and the
  // colour mixes of values up to about 2 x 10^5, below 2^21), where the lane quotients are exact.
  static __m128i Clamp4(__m128i v) {
    using namespace tav::point::lanes;
    return Min(Max(v, Set(-1000)), Set(3500));
  }
  static __m128i Highlight4(__m128i sum) {
    using namespace tav::point::lanes;
    const __m128i d = Sub(Set(7644), sum);
    return Select(_mm_cmpgt_epi32(d, Set(1)), d, Set(2));
  }
  __m128i Method1x4(__m128i m, __m128i r, __m128i gr, __m128i b, __m128i d) const {
    using namespace tav::point::lanes;
    const __m128 cf = _mm_set1_ps(float(c));
    const __m128i toward = QuotientBy(_mm_mul_ps(Float(Sub(gr, r)), cf), Divisor(80));
    const __m128i away = QuotientBy(_mm_mul_ps(Float(Sub(b, m)), cf), Divisor(40));
    return Add(Sub(Add(Add(m, Set(30 * s2 - 1500)), toward), away), Quotient(Set(4000 * s3), d));
  }

  // Grey on four pixels from their scaled values (after the glow, where there is one).
  __m128i Grey4(__m128i vR, __m128i vG, __m128i vB) const {
    using namespace tav::point::lanes;
    const __m128i sum = Add(Add(vR, vG), vB);
    const __m128i m = QuotientBy(sum, Divisor(3));
    const __m128i d = Highlight4(sum);
    const __m128 cf = _mm_set1_ps(float(c));
    const Divisor twenty(20);
    __m128i N;
    switch (method) {  // the stored value itself: subtracting from it overflows at INT_MIN
      case 1:
      case 2: N = Method1x4(m, vR, vG, vB, d); break;
      case 3:
        N = Add(Sub(Set(30 * s2), QuotientBy(_mm_mul_ps(Float(Sub(vB, vG)), cf), twenty)),
                Sub(Quotient(Set(8000 * s3), d), Set(476)));
        break;
      case 4:
        N = Add(Sub(Set(30 * s2), QuotientBy(_mm_mul_ps(Float(Sub(vB, m)), cf), twenty)),
                Sub(Quotient(Set(8000 * s3), d), Set(476)));
        break;
      default: N = m; break;
    }
    return Look(contrast, Look(protect, Clamp4(N)));
  }
  __m128i Scaled4(__m128i x) const {
    using namespace tav::point::lanes;
    return QuotientBy(_mm_mul_ps(Float(x), _mm_set1_ps(float(g))), Divisor(200));
  }

  void Step4(__m128i& r, __m128i& gr, __m128i& b) const {
    using namespace tav::point::lanes;
    const Divisor three(3), ten(10);
    if (method <= 4) {
      r = gr = b = Grey4(Scaled4(r), Scaled4(gr), Scaled4(b));
      return;
    }
    const __m128i uR = Scaled4(Look(protect, r)), uG = Scaled4(Look(protect, gr)), uB = Scaled4(Look(protect, b));
    const __m128i sum = Add(Add(uR, uG), uB);
    const __m128i m = QuotientBy(sum, three);
    const __m128i L = Method1x4(m, uR, uG, uB, Highlight4(sum));
    const __m128i R1 = Add(L, Sub(uR, m)), G1 = Add(L, Sub(uG, m)), B1 = Add(L, Sub(uB, m));
    const auto mix = [&](__m128i six, __m128i four) {
      return QuotientBy(Add(Times(six, Set(6)), Times(four, Set(4))), ten);
    };
    __m128i out[3] = {R1, G1, B1};
    switch (method) {  // the stored value itself: subtracting from it overflows at INT_MIN
      case 6: out[0] = B1, out[1] = QuotientBy(_mm_slli_epi32(Max(G1, B1), 1), three), out[2] = QuotientPow2<1>(B1); break;
      case 7: out[0] = mix(R1, G1), out[1] = mix(B1, R1), out[2] = mix(G1, B1); break;
      case 8: out[0] = Add(R1, Sub(L, m)), out[1] = L, out[2] = Sub(Add(L, m), G1); break;
      case 9: out[0] = Max(G1, B1), out[1] = B1, out[2] = QuotientPow2<1>(B1); break;
      case 10: {
        const __m128i P = mix(G1, R1), Q = mix(B1, G1);
        out[0] = P, out[1] = Min(P, Q), out[2] = Q;
        break;
      }
      default: break;
    }
    r = Look(contrast, Clamp4(out[0]));
    gr = Look(contrast, Clamp4(out[1]));
    b = Look(contrast, Clamp4(out[2]));
  }
#endif

  // The soft-glow frame's form: black-and-white method 2 with the blur in s.
  void Row(int32_t) {}
  void Skip(int64_t) {}  // draws nothing: rows may be computed apart
  void operator()(int32_t, int32_t v[3], const int32_t* s) const { v[0] = v[1] = v[2] = Grey(v[0], v[1], v[2], s); }

#if defined(__SSE2__)
  // The same on four pixels: the glow mix stays below 2^22 (6 x 2558).
  void Step4(int32_t, __m128i v[3], const __m128i* s) const {
    using namespace tav::point::lanes;
    const Divisor five(5);
    __m128i x[3];
    for (int k = 0; k < 3; ++k) {
      const __m128i half = Add(QuotientPow2<1>(Scaled4(v[k])), QuotientPow2<1>(s[k]));
      x[k] = QuotientBy(Mul16(Set(6), half), five);
    }
    v[0] = v[1] = v[2] = Grey4(x[0], x[1], x[2]);
  }
#endif
};

// Infrared Film's protection (divisor 3 for the colour methods, 5 for black and white) and its
// contrast curve.
void BuildInfraredCurves(ToneCurve& protect, ToneCurve& contrast, int32_t method, int32_t protectShadows,
                         int32_t protectHighlights);

}  // namespace tav::glow

#endif  // TAV_SOFT_GLOW_PIXELS_H
