// Per-pixel arithmetic and curve building of the second tone and colour filters: Dezoro Rivari
// (IndianSummer), Contrast Only, Contrast Color Range, Color Stylizer, Colorize, B/W Conversion,
// Burnt Sienna and Brilliance/Warmth.
//
// Working values are 11-bit fixed point (0..2047, 2048 standing for 1.0), as the point-filter
// frame hands them over and takes them back. Integer arithmetic is 32-bit and "/" truncates
// toward zero; each filter's order of operations is part of its result. The values these objects
// are built from have already been brought into their panels' ranges.
#ifndef TAV_TONE_COLOR_PIXELS_H
#define TAV_TONE_COLOR_PIXELS_H

#include <cmath>
#include <cstdint>
#include <limits>

#include "PixelLanes.h"
#include "ToneCurve.h"
#include "tavImage.h"

namespace tav::tone {

// A double that does not fit an int32 saturates; NaN gives 0.
inline int32_t SaturateToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(v);  // truncates toward zero
}

// ---- Dezoro Rivari --------------------------------------------------------------------------------
// Green standing above the pixel's mean and above blue gives a shift k (at most 6 s) that raises
// red and lowers green and blue in the proportions of the method; other methods change nothing.
struct IndianSummerPixel {
  int32_t s;  // Enhance Foliage, 0..100
  int32_t m;  // method 0..3

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t t = g + (3 * s - 90) / 2 - (r + g + b) / 3;
    const int32_t w = (t > 0 ? t : 0) * (g - b);
    int32_t k = ((w / 100) * s) / 120;
    if (k > 6 * s) k = 6 * s;  // no lower bound: blue above green turns the shift around
    switch (m) {
      case 0: r += k; g -= k / 2; break;
      case 1: r += k; g -= k; b -= k / 2; break;
      case 2: r += k; break;
      case 3: r += (3 * k) / 2; break;
      default: break;
    }
  }

#if defined(__SSE2__)
  // The same on four pixels of 0..2047 (the frame's input); the method is the same for every
  // lane. The largest product, (2047 + 105) x 2047, stays below 2^24.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace tav::point::lanes;
    const __m128i t = Sub(Add(g, Set((3 * s - 90) / 2)), Quotient(Add(Add(r, g), b), 3));
    const __m128i w = Times(Max(t, _mm_setzero_si128()), Sub(g, b));
    const __m128i hundredths = Quotient(w, 100);
    __m128i k = Quotient(_mm_mul_ps(Float(hundredths), _mm_set1_ps(float(s))), _mm_set1_ps(120.0f));
    k = Min(k, Set(6 * s));
    const __m128i half = QuotientPow2<1>(k);
    switch (m) {
      case 0: r = Add(r, k); g = Sub(g, half); break;
      case 1: r = Add(r, k); g = Sub(g, k); b = Sub(b, half); break;
      case 2: r = Add(r, k); break;
      case 3: r = Add(r, QuotientPow2<1>(Add(_mm_add_epi32(k, k), k))); break;
      default: break;
    }
  }
#endif
};

// ---- Contrast Only -------------------------------------------------------------------------------
// The luminance goes through the tone curve; each channel keeps its difference from the
// luminance, scaled by f / 100.
struct ContrastOnlyPixel {
  const int32_t* tone;  // zero entry of the tone curve
  int32_t f;            // 2 x the saturation: 0..200 remapped, -200..200 as a raw slider

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t L = (r + 2 * g + b) >> 2;
    const int32_t Y = tone[L];
    r = Y + ((r - L) * f) / 100;
    g = Y + ((g - L) * f) / 100;
    b = Y + ((b - L) * f) / 100;
  }

#if defined(__SSE2__)
  // The same on four pixels of 0..2047 (the frame's input); each product is at most 2047 x 200
  // in size, exact in float.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace tav::point::lanes;
    const __m128i L = _mm_srai_epi32(Add(Add(r, _mm_add_epi32(g, g)), b), 2);
    const __m128i Y = Look(tone, L);
    const __m128 ff = _mm_set1_ps(float(f)), hundred = _mm_set1_ps(100.0f);
    const auto channel = [&](__m128i c) { return Add(Y, Quotient(_mm_mul_ps(Float(Sub(c, L)), ff), hundred)); };
    r = channel(r);
    g = channel(g);
    b = channel(b);
  }
#endif
};

// Slope in percent from the remapped contrast c (0..100): three straight pieces that meet at
// 150 and 200.
inline int32_t ContrastOnlySlope(int32_t c) {
  if (2 * c <= 150) return 2 * c;
  const int32_t q = 4 * c - 150;
  return q < 201 ? q : 8 * c - 500;
}

// Brightness offset, slope about 1024, then the protections as one-sided smoothings; c and
// brightness are the remapped values, the protections 0..100.
void BuildContrastOnlyCurve(ToneCurve& curve, int32_t contrast, int32_t brightness, int32_t protectShadows,
                            int32_t protectHighlights);

// ---- Contrast Color Range ------------------------------------------------------------------------
// Channel weights of a hue (0..360): triangles of height 360 about 30, 180 and 330 degrees.
struct HueWeights {
  int32_t r, g, b;
};
inline HueWeights WeightsOfHue(int32_t h) {
  auto tri = [](int32_t d) {
    const int32_t w = 360 - 3 * (d < 0 ? -d : d);
    return w > 0 ? w : 0;
  };
  return {tri(30 - h), tri(180 - h), tri(330 - h)};
}

// A power of each channel with an exponent that falls as the pixel leans towards the hue's
// channels, a spread about the red-green mean, then the tone curve.
struct ContrastColorRangePixel {
  const int32_t* tone;
  HueWeights w;
  int32_t colorContrast;  // 0..200
  int32_t brightness;     // -100..100
  int32_t contrast;       // 0..100

  // A channel of 0 under a negative exponent gives an infinite power, a small one a power beyond
  // 32 bits: both saturate at the int32 maximum, and the spread below is taken in 64 bits, so
  // every value that fits keeps its exact result and the rest end at the curve's top.
  int32_t Power(int32_t c, double e) const { return SaturateToInt32(std::pow(double(c) / 2047.0, e) * 2047.0); }
  int32_t Channel(int32_t P, int32_t M) const {
    const int64_t D = int64_t(P) - M;
    int64_t V = P + int64_t(colorContrast) * D / 350;
    V -= D * contrast / 170;
    return tone[V < 0 ? 0 : V > 2047 ? 2047 : int32_t(V)];
  }

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t Y = (r + 2 * g + b) >> 2;
    const int32_t s = (g - Y) * w.g / 360 + (r - Y) * w.r / 360 + (b - Y) * w.b / 360;
    const int32_t q = s * colorContrast / 60;
    const double e = (q * -0.0009765625 + 1.0) + brightness / -100.0;
    const int32_t pr = Power(r, e), pg = Power(g, e), pb = Power(b, e);
    const int32_t M = (r + g) >> 1;
    r = Channel(pr, M);
    g = Channel(pg, M);
    b = Channel(pb, M);
  }
};

// Brightness gain, contrast about 1024, the protections as one-sided smoothings.
void BuildContrastColorRangeCurve(ToneCurve& curve, int32_t brightness, int32_t contrast, int32_t protectShadows,
                                  int32_t protectHighlights);

// ---- Color Stylizer ------------------------------------------------------------------------------
// Offsets of a colour (each channel 0..1): the channel pushed from the colour's grey by its own
// distance again, a third of it, on the 11-bit scale.
struct ColorOffsets {
  int32_t r, g, b;
};
ColorOffsets OffsetsOfColor(const tavColor& color);

// Protection, a pull towards the mean that keeps saturation / 120 of each distance, the colour's
// offsets, then the contrast curve.
struct ColorStylizerPixel {
  const int32_t* protect;
  const int32_t* contrast;
  ColorOffsets off;
  int32_t saturation;  // 0..100

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t R = protect[r], G = protect[g], B = protect[b];
    const int32_t U = (R + G + B) / 3;
    r = contrast[U + off.r + (R - U) * saturation / 120];
    g = contrast[U + off.g + (G - U) * saturation / 120];
    b = contrast[U + off.b + (B - U) * saturation / 120];
  }

#if defined(__SSE2__)
  // The same on four pixels; with curves of 0..2047 every product stays below 2048 x 100.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace tav::point::lanes;
    const __m128i R = Look(protect, r), G = Look(protect, g), B = Look(protect, b);
    const __m128i U = Quotient(Add(Add(R, G), B), 3);
    const __m128 sat = _mm_set1_ps(float(saturation)), d = _mm_set1_ps(120.0f);
    const auto channel = [&](__m128i P, int32_t offset) {
      const __m128i pull = Quotient(_mm_mul_ps(Float(Sub(P, U)), sat), d);
      return Look(contrast, Add(Add(U, Set(offset)), pull));
    };
    r = channel(R, off.r);
    g = channel(G, off.g);
    b = channel(B, off.b);
  }
#endif
};

// The contrast curve: slope 2 c + 100 percent about 1200, smoothed by 3 min(c, 130 - c) + 10.
void BuildColorStylizerContrastCurve(ToneCurve& curve, int32_t contrast);

// The protection curve constants of Color Stylizer.
inline constexpr int32_t kColorStylizerProtection[4] = {3, 4, 5, -150};

// ---- Colorize ------------------------------------------------------------------------------------
// A colour channel as a byte: 255 x channel truncated; a channel outside 0..1 (another host) or
// not a number is first brought to the nearest end (NaN to 0).
int32_t ChannelByte(double c);

// The protection curve constants of Colorize.
inline constexpr int32_t kColorizeProtection[4] = {6, 6, 3, 0};

// Each channel passes the protection curve; then one of six methods tints it with the colour c
// (bytes 0..255) at strength s (0..100). A method outside 0..5 writes the protected values.
struct ColorizePixel {
  const int32_t* protect;
  const int32_t* curve[3];  // colour curves of red, green, blue (methods 4 and 5)
  int32_t method;
  int32_t s;
  int32_t c[3];  // the colour as bytes
  int32_t d[3];  // method 2's offsets ((c - 128) s) / 13

  ColorizePixel(const int32_t* protectCurve, const int32_t* red, const int32_t* green, const int32_t* blue,
                int32_t method, int32_t strength, const tavColor& color)
      : protect(protectCurve), curve{red, green, blue}, method(method), s(strength),
        c{ChannelByte(color.red), ChannelByte(color.green), ChannelByte(color.blue)} {
    for (int i = 0; i < 3; ++i) d[i] = ((c[i] - 128) * s) / 13;
  }

  // Evaluated left to right as written: p c is divided by 255 before s multiplies it.
  int32_t Channel(int i, int32_t p, int32_t y) const {
    switch (method) {
      case 0: return ((p * c[i] / 255) * s + p * (100 - s)) / 100;
      case 1: return ((y * c[i] / 255) * s + p * (100 - s)) / 100;
      case 2: return p + d[i];
      case 3: return ((p * (120 - s) + 8 * s * c[i]) / 120 - 1024) * (100 + s) / 100 + 1024;
      case 4: return curve[i][y];
      case 5: return curve[i][(y + p) / 2];
      default: return p;
    }
  }

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t R = protect[r], G = protect[g], B = protect[b];
    const int32_t y = (R + G + B) / 3;
    r = Channel(0, R, y);
    g = Channel(1, G, y);
    b = Channel(2, B, y);
  }

#if defined(__SSE2__)
  // Channel on four lanes; the method is the same for every lane. With a protection curve of
  // 0..2047 every product stays below 2^24 (at most 2047 x 255 and 2 x 2400 x 100).
  __m128i Channel4(int i, __m128i p, __m128i y) const {
    using namespace tav::point::lanes;
    const auto times = [](__m128i v, int32_t f) { return _mm_mul_ps(Float(v), _mm_set1_ps(float(f))); };
    const __m128 hundred = _mm_set1_ps(100.0f), d255 = _mm_set1_ps(255.0f);
    switch (method) {
      case 0:
      case 1: {
        const __m128i tinted = Quotient(times(method == 0 ? p : y, c[i]), d255);
        return Quotient(_mm_add_ps(times(tinted, s), times(p, 100 - s)), hundred);
      }
      case 2: return Add(p, Set(d[i]));
      case 3: {
        const __m128i mixed = Quotient(_mm_add_ps(times(p, 120 - s), _mm_set1_ps(float(8 * s * c[i]))), _mm_set1_ps(120.0f));
        return Add(Quotient(times(Sub(mixed, Set(1024)), 100 + s), hundred), Set(1024));
      }
      case 4: return Look(curve[i], y);
      case 5: return Look(curve[i], QuotientPow2<1>(Add(y, p)));
      default: return p;
    }
  }

  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace tav::point::lanes;
    const __m128i R = Look(protect, r), G = Look(protect, g), B = Look(protect, b);
    const __m128i y = Quotient(Add(Add(R, G), B), 3);
    r = Channel4(0, R, y);
    g = Channel4(1, G, y);
    b = Channel4(2, B, y);
  }
#endif
};

// A colour curve of methods 4 and 5 for the colour byte k at strength s: a parabola of
// (s (k - 128)) / 10 about mid-grey; method 5 adds a midtone split of 2 s at 1024.
void BuildColorizeCurve(ToneCurve& curve, int32_t k, int32_t strength, bool split);

// ---- B/W Conversion ------------------------------------------------------------------------------
// Channel weights of a filter hue (0..360): triangles of height 360 and half-width 120 degrees
// about 50, 180 and 310; the hue scale does not wrap.
inline HueWeights BWWeightsOfHue(int32_t d) {
  auto tri = [](int32_t e) {
    const int32_t w = 360 - 3 * (e < 0 ? -e : e);
    return w > 0 ? w : 0;
  };
  return {tri(50 - d), tri(180 - d), tri(310 - d)};
}

// The protection curve constants of each style (plain, Tonal Enhancer, Dynamic Contrast).
inline constexpr int32_t kBWProtection[3][4] = {{6, 6, 4, -180}, {3, 8, 8, -150}, {5, 8, 5, -150}};

// The weighted mix of the protected channels, pushed from a fixed grey by strength k / 100, then
// the tone curve; one grey value for all three planes.
struct BWConversionPixel {
  const int32_t* protect;
  const int32_t* tone;
  HueWeights w;
  int32_t k;  // strength 0..200

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t R = protect[r], G = protect[g], B = protect[b];
    const int32_t L = (2 * R + G + B) >> 2;  // red counted twice
    const int32_t m = R * w.r / 360 + G * w.g / 360 - L + B * w.b / 360;
    int32_t v = L + (m * k) / 100;
    v = v < 0 ? 0 : v > 2047 ? 2047 : v;
    r = g = b = tone[v];
  }

#if defined(__SSE2__)
  // The same on four pixels; with a protection curve of 0..2047 each product stays below
  // 2047 x 360 and 3 x 2047 x 200.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace tav::point::lanes;
    const __m128i R = Look(protect, r), G = Look(protect, g), B = Look(protect, b);
    const __m128i L = _mm_srai_epi32(Add(Add(_mm_add_epi32(R, R), G), B), 2);
    const __m128 d = _mm_set1_ps(360.0f);
    const auto weighted = [&](__m128i c, int32_t weight) {
      return Quotient(_mm_mul_ps(Float(c), _mm_set1_ps(float(weight))), d);
    };
    const __m128i m = Add(Sub(Add(weighted(R, w.r), weighted(G, w.g)), L), weighted(B, w.b));
    __m128i v = Add(L, Quotient(_mm_mul_ps(Float(m), _mm_set1_ps(float(k))), _mm_set1_ps(100.0f)));
    v = Min(Max(v, _mm_setzero_si128()), Set(2047));
    r = g = b = Look(tone, v);
  }
#endif
};

// The tone curve of a style: 0 (contrast c 0..100, brightness -100..100), 1 (brightness, method
// 0..2, other methods without a shape) or 2 (brightness, contrast enhancer c, protections sh, hl).
void BuildBWToneCurve(ToneCurve& curve, int32_t style, int32_t brightness, int32_t contrast, int32_t method,
                      int32_t protectShadows, int32_t protectHighlights);

// ---- Burnt Sienna --------------------------------------------------------------------------------
// The protection curve constants of Burnt Sienna.
inline constexpr int32_t kBurntSiennaProtection[4] = {3, 3, 8, 0};

// A desaturated copy of the protected pixel through a midtone and a contrast curve per channel,
// blended back with the pixel's mean and deviations; blue over 11 where red and green take 6.
struct BurntSiennaPixel {
  const int32_t* protect;
  const int32_t* midtone[3];
  const int32_t* contrast[3];

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t R = protect[r], G = protect[g], B = protect[b];
    const int32_t M = (R + G + B) / 3;
    const int32_t dR = R - M, dG = G - M, dB = B - M;
    const int32_t sR = contrast[0][midtone[0][M + (15 * dR) / 100]];
    const int32_t sG = contrast[1][midtone[1][M + (15 * dG) / 100]];
    const int32_t sB = contrast[2][midtone[2][M + (15 * dB) / 100]];
    r = (M + 3 * dR + 5 * sR) / 6;
    g = (M + 3 * dG + 5 * sG) / 6;
    b = (M + 3 * dB + 5 * sB) / 11;
  }

#if defined(__SSE2__)
  // The same on four pixels; with curves of 0..2047 every sum and product stays far below 2^24.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace tav::point::lanes;
    const __m128i R = Look(protect, r), G = Look(protect, g), B = Look(protect, b);
    const __m128i M = Quotient(Add(Add(R, G), B), 3);
    const __m128 fifteen = _mm_set1_ps(15.0f), hundred = _mm_set1_ps(100.0f);
    const auto channel = [&](__m128i P, int k, float d) {
      const __m128i dP = Sub(P, M);
      const __m128i at = Add(M, Quotient(_mm_mul_ps(Float(dP), fifteen), hundred));
      const __m128i sP = Look(contrast[k], Look(midtone[k], at));
      const __m128i threeD = Add(_mm_add_epi32(dP, dP), dP);
      const __m128i fiveS = Add(_mm_slli_epi32(sP, 2), sP);
      return Quotient(Float(Add(Add(M, threeD), fiveS)), _mm_set1_ps(d));
    };
    r = channel(R, 0, 6.0f);
    g = channel(G, 1, 6.0f);
    b = channel(B, 2, 11.0f);
  }
#endif
};

// The midtone curves (red +225, green +75 then -225 as two terms, blue the identity) and the
// contrast curves about 1024 + 15 (50 - brightness) with slope 2 contrast + 140, each finished
// by its own line: red towards 2048 by 80 %, green to 80 %, blue to 50 %.
void BuildBurntSiennaCurves(ToneCurve* const midtone[3], ToneCurve* const contrast[3], int32_t brightness,
                            int32_t contrastValue);

// ---- Brilliance/Warmth ---------------------------------------------------------------------------
// Each channel through its warmth curve, moved from the pixel's luminance by brilliance / 50 of
// its distance, and through its curve again.
struct BrillianceWarmthPixel {
  const int32_t* red;
  const int32_t* green;
  const int32_t* blue;
  int32_t k;  // brilliance 0..100

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t R1 = red[r], G1 = green[g], B1 = blue[b];
    const int32_t L = (R1 + 2 * G1 + B1) >> 2;
    r = red[L + (k * (R1 - L)) / 50];
    g = green[L + (k * (G1 - L)) / 50];
    b = blue[L + (k * (B1 - L)) / 50];
  }

#if defined(__SSE2__)
  // The same on four pixels; with curves of 0..2047 every product stays below 2048 x 100.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace tav::point::lanes;
    const __m128i R1 = Look(red, r), G1 = Look(green, g), B1 = Look(blue, b);
    const __m128i L = _mm_srai_epi32(Add(Add(R1, _mm_add_epi32(G1, G1)), B1), 2);
    const __m128 kf = _mm_set1_ps(float(k)), fifty = _mm_set1_ps(50.0f);
    const auto at = [&](__m128i C) { return Add(L, Quotient(_mm_mul_ps(kf, Float(Sub(C, L))), fifty)); };
    r = Look(red, at(R1));
    g = Look(green, at(G1));
    b = Look(blue, at(B1));
  }
#endif
};

// The slopes in percent of the three warmth curves; dead bands about 50.
struct WarmthSlopes {
  int32_t r, g, b;
};
inline WarmthSlopes SlopesOfWarmth(int32_t w) { return {100 + (w - 50) / 6, 100 + (w - 50) / 24, 100 + (50 - w) / 6}; }

// The three warmth curves: a line through 0 of the channel's slope, limited to 0..2047.
void BuildWarmthCurves(ToneCurve& red, ToneCurve& green, ToneCurve& blue, int32_t warmth);

}  // namespace tav::tone

#endif  // TAV_TONE_COLOR_PIXELS_H
