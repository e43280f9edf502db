// Per-pixel arithmetic of the soft-glow filters Glamour, Fog, Dynamic Skin Softener, Duplex and
// Classical Soft Focus.
//
// Each object takes the working values (0..2047) of an input pixel (v) and of the blurred scratch
// pixels at the same place (s: three values per scratch image) and leaves the output working
// values in v; the frame converts them. Arithmetic is 32-bit signed, "/" truncates toward zero and
// ">>" is arithmetic, in the order written: results depend on it. PreFilter keeps every slider in
// its panel's range, so no lookup leaves a curve's table.
#ifndef TAV_SOFT_FOCUS_PIXELS_H
#define TAV_SOFT_FOCUS_PIXELS_H

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "PixelLanes.h"
#include "SoftGlowFrame.h"
#include "ToneCurve.h"

namespace tav::glow {

// A colour channel (0..1; NaN as 0) as its 8-bit value trunc(c x 255).
inline int32_t Channel8(double c) {
  if (!(c > 0.0)) return 0;
  if (c >= 1.0) return 255;
  return static_cast<int32_t>(c * 255.0);
}

// ---------------------------------------------------------------------------------------------
// Glamour: a glow from the blurred copy brightens where the surroundings are lighter than mid
// grey and darkens where they are darker; glow colour and image are re-saturated.

struct GlamourPixel {
  const int32_t* base;
  const int32_t* glowCurve[3];  // red, green, blue
  int32_t glow;                 // 0..100
  int32_t s, t;                 // kept chroma of the glow (/64) and of the image (/128)
  int32_t protectShadows, protectHighlights;

  void Row(int32_t) {}
  void Skip(int64_t) {}  // draws nothing: rows may be computed apart
  void operator()(int32_t, int32_t v[3], const int32_t* S) const {
    int32_t i[3], out[3];
    Indexes(v, S, i, out);
    for (int c = 0; c < 3; ++c) v[c] = base[out[c]];
  }

  // The glow curves' indexes i and the indexes of the final lookup in base.
  void Indexes(const int32_t v[3], const int32_t* S, int32_t i[3], int32_t out[3]) const {
    const int32_t b[3] = {base[S[0]], base[S[1]], base[S[2]]};
    const int32_t mb = (b[0] + 2 * b[1] + b[2]) >> 2;
    for (int c = 0; c < 3; ++c) i[c] = mb + ((b[c] - mb) * s) / 64;
    const int32_t mo = (v[0] + 2 * v[1] + v[2]) >> 2;
    for (int c = 0; c < 3; ++c) {
      const int32_t g = (glow * (glowCurve[c][i[c]] - 1024)) / 33;
      int32_t x = mo + ((v[c] - mo) * t) / 128;
      if (g > 0) {
        x = x + (g * (((2048 - x) * (128 - protectHighlights)) / 128)) / 2048;
      } else {
        x = x + (g * ((x * (128 - protectShadows)) / 128)) / 2048;
      }
      out[c] = x;
    }
  }

#if defined(__SSE2__)
  // Four pixels. With curves of 0..2047 and the sliders in range every factor fits 16 bits
  // (x within -832..2879, g within +-3103) and the quotients by 2^n are shifts; the division by
  // 33 has dividends below 2^22.
  void Step4(int32_t, __m128i v[3], const __m128i* S) const {
    using namespace tav::point::lanes;
    const __m128i b[3] = {Look(base, S[0]), Look(base, S[1]), Look(base, S[2])};
    const __m128i mb = _mm_srai_epi32(Add(Add(b[0], _mm_slli_epi32(b[1], 1)), b[2]), 2);
    const __m128i mo = _mm_srai_epi32(Add(Add(v[0], _mm_slli_epi32(v[1], 1)), v[2]), 2);
    const Divisor d33(33);
    for (int c = 0; c < 3; ++c) {
      const __m128i i = Add(mb, QuotientPow2<6>(Mul16(Sub(b[c], mb), Set(s))));
      const __m128i g = QuotientBy(Mul16(Set(glow), Sub(Look(glowCurve[c], i), Set(1024))), d33);
      const __m128i x = Add(mo, QuotientPow2<7>(Mul16(Sub(v[c], mo), Set(t))));
      const __m128i up = QuotientPow2<7>(Mul16(Sub(Set(2048), x), Set(128 - protectHighlights)));
      const __m128i down = QuotientPow2<7>(Mul16(x, Set(128 - protectShadows)));
      const __m128i lift = Select(_mm_cmpgt_epi32(g, _mm_setzero_si128()), up, down);
      v[c] = Look(base, Add(x, QuotientPow2<11>(Mul16(g, lift))));
    }
  }
#endif
};

// Glamour's curves from the glow temperature (-100..100).
void BuildGlamourCurves(ToneCurve& base, ToneCurve& red, ToneCurve& green, ToneCurve& blue, int32_t temperature);

// ---------------------------------------------------------------------------------------------
// Fog: each plane blended with a bright fog value made of the blurred copy through the protection
// curve, a base level of the method and a random offset; method 3 blends with a flat 2000.

struct FogMethod {
  bool flat;      // method 3: no blur, no random offset
  int32_t base;   // base level of the fog value
  double radius;  // blur radius constant
};
inline FogMethod FogMethodOf(int32_t method) {
  if (method == 3) return {true, 0, 0.0};
  if (method == 0) return {false, 1523, 30.0};
  if (method == 1) return {false, 1000, 30.0};
  return {false, 1300, 15.0};
}

// Draws two values per pixel from the call's generator: the object serves one call.
struct FogPixel {
  const int32_t* protect;
  int32_t k, w;  // weights of fog and input, out of 2048
  int32_t base;
  GrainRandom random;

  void Row(int32_t) {}
  void Skip(int64_t pixels) { random.Skip(2 * uint64_t(pixels)); }  // two draws a pixel
  void operator()(int32_t, int32_t v[3], const int32_t* s) {
    const int32_t g1 = random.Next(), g2 = random.Next();
    const int32_t n = g1 % 50 + g2 % 50 - 50;
    for (int c = 0; c < 3; ++c) {
      const int32_t fog = base + protect[s[c]] / 2 + n;
      v[c] = (fog * k + v[c] * w) / 2048;
    }
  }

#if defined(__SSE2__)
  // Four pixels, their offsets drawn lane after lane as the scalar loop draws them. The fog value
  // (at most 2594) and the weights (at most 2048) fit 16 bits.
  void Step4(int32_t, __m128i v[3], const __m128i* s) {
    using namespace tav::point::lanes;
    const __m128i n = DrawInLaneOrder([&] {
      const int32_t g1 = random.Next(), g2 = random.Next();
      return g1 % 50 + g2 % 50 - 50;
    });
    for (int c = 0; c < 3; ++c) {
      const __m128i fog = Add(Add(Set(base), QuotientPow2<1>(Look(protect, s[c]))), n);
      v[c] = QuotientPow2<11>(Add(Mul16(fog, Set(k)), Mul16(v[c], Set(w))));
    }
  }
#endif
};

// Method 3: the flat fog value 2000, no blurred copy and no random offset.
struct FlatFogPixel {
  int32_t k, w;

  void Row(int32_t) {}
  void Skip(int64_t) {}  // draws nothing: rows may be computed apart
  void operator()(int32_t, int32_t v[3], const int32_t*) const {
    for (int c = 0; c < 3; ++c) v[c] = (2000 * k + v[c] * w) / 2048;
  }

#if defined(__SSE2__)
  void Step4(int32_t, __m128i v[3], const __m128i*) const {
    using namespace tav::point::lanes;
    for (int c = 0; c < 3; ++c) v[c] = QuotientPow2<11>(Add(Set(2000 * k), Mul16(v[c], Set(w))));
  }
#endif
};

// ---------------------------------------------------------------------------------------------
// Dynamic Skin Softener: the pixel split into a base (B3) and three detail bands (I - B1,
// B1 - B2, B2 - B3); the bands are softened in proportion to how close B1 is to the skin colour.

// x - atan(x / k) x k truncated: small band values vanish, large ones lose about k x pi / 2.
inline int32_t SoftBand(int32_t x, int32_t k) {
  return static_cast<int32_t>(double(x) - std::atan(double(x) / double(k)) * double(k));
}

// SoftBand for every pair a frame pixel and the sliders can give: band values -2047..2047 (the
// difference of two working values) and k 1..331 ((2 x 100 / 3) x 100 / 20 + 1), each computed
// once per process by SoftBand itself. Row k - 1 holds x = -2047..2047.
struct SoftBandTable {
  static constexpr int32_t kMaxBand = 2047;
  static constexpr int32_t kMaxK = 331;
  static constexpr int32_t kRow = 2 * kMaxBand + 1;
  static const int16_t* Get();  // made on the first call; safe from any thread
  static int32_t Of(const int16_t* table, int32_t x, int32_t k) {
    if (x < -kMaxBand || x > kMaxBand || k < 1 || k > kMaxK) return SoftBand(x, k);
    return table[(k - 1) * kRow + x + kMaxBand];
  }
};

struct SkinPixel {
  int32_t t2, t3, t4;  // (2 x slider) / 3 of the small, medium and large detail sliders
  int32_t reach;       // "slider1val", 0..100
  int32_t sr, sg, sb;  // the skin colour, 8 bits

  void Row(int32_t) {}
  void Skip(int64_t) {}  // draws nothing: rows may be computed apart

  // The skin weight 0..100 of a pixel whose least blurred copy is B1.
  int32_t Weight(const int32_t* B1) const {
    const int32_t sm = (sr + sg + sb) / 3;
    const int32_t eRG = (B1[0] - B1[1]) / 8 - (sr - sg);
    const int32_t eM = (B1[0] + B1[1] + B1[2]) / 24 - sm;
    const int32_t eRB = (B1[0] - B1[2]) / 8 - (sr - sb);
    const int32_t d = std::abs(2 * eRG) + std::abs(eM) + std::abs(2 * eRB);
    int32_t w = 120 - (40 * d) / (reach + 20);
    w = w < 0 ? 0 : w > 100 ? 100 : w;
    return reach >= 95 ? 100 : w;
  }

  void operator()(int32_t, int32_t v[3], const int32_t* b) const {
    const int32_t* B1 = b;
    const int32_t* B2 = b + 3;
    const int32_t* B3 = b + 6;
    const int32_t w = Weight(B1);
    const int32_t f = 100 - (t2 * w) / 100;
    const int32_t k3 = (t3 * w) / 20 + 1;
    const int32_t k4 = (t4 * w) / 20 + 1;
    for (int c = 0; c < 3; ++c)
      v[c] = B3[c] + ((v[c] - B1[c]) * f) / 100 + SoftBand(B1[c] - B2[c], k3) + SoftBand(B2[c] - B3[c], k4);
  }

#if defined(__SSE2__)
  // Four pixels. The weights and the kept detail in lanes (every factor within 16 bits, the
  // dividends below 2^22, 40 x d below 2^24 for the division by reach + 20); the bands lane by
  // lane from the table of SoftBand's own results.
  void Step4(int32_t, __m128i v[3], const __m128i* b) const {
    using namespace tav::point::lanes;
    const __m128i* B1 = b;
    const __m128i* B2 = b + 3;
    const __m128i* B3 = b + 6;
    const int16_t* const bands = SoftBandTable::Get();
    const int32_t sm = (sr + sg + sb) / 3;
    const __m128i eRG = Sub(QuotientPow2<3>(Sub(B1[0], B1[1])), Set(sr - sg));
    const __m128i eM = Sub(QuotientBy(Add(Add(B1[0], B1[1]), B1[2]), Divisor(24)), Set(sm));
    const __m128i eRB = Sub(QuotientPow2<3>(Sub(B1[0], B1[2])), Set(sr - sb));
    const __m128i d = Add(Add(Abs(_mm_slli_epi32(eRG, 1)), Abs(eM)), Abs(_mm_slli_epi32(eRB, 1)));
    __m128i w = Limit(Sub(Set(120), Quotient(Float(Mul16(Set(40), d)), _mm_set1_ps(float(reach + 20)))), 0, 100);
    if (reach >= 95) w = Set(100);
    const Divisor hundred(100), twenty(20);
    const __m128i f = Sub(Set(100), QuotientBy(Mul16(Set(t2), w), hundred));
    alignas(16) int32_t k3[4], k4[4], fine[3][4], medium[3][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(k3), Add(QuotientBy(Mul16(Set(t3), w), twenty), Set(1)));
    _mm_store_si128(reinterpret_cast<__m128i*>(k4), Add(QuotientBy(Mul16(Set(t4), w), twenty), Set(1)));
    for (int c = 0; c < 3; ++c) {
      _mm_store_si128(reinterpret_cast<__m128i*>(fine[c]), Sub(B1[c], B2[c]));
      _mm_store_si128(reinterpret_cast<__m128i*>(medium[c]), Sub(B2[c], B3[c]));
      for (int l = 0; l < 4; ++l) {
        fine[c][l] = SoftBandTable::Of(bands, fine[c][l], k3[l]);
        medium[c][l] = SoftBandTable::Of(bands, medium[c][l], k4[l]);
      }
      const __m128i kept = Add(B3[c], QuotientBy(Mul16(Sub(v[c], B1[c]), f), hundred));
      v[c] = Add(Add(kept, _mm_load_si128(reinterpret_cast<const __m128i*>(fine[c]))),
                 _mm_load_si128(reinterpret_cast<const __m128i*>(medium[c])));
    }
  }
#endif
};

// ---------------------------------------------------------------------------------------------
// Duplex: a two-tone print in a chosen colour; the channels are toned, multiplied with the
// blurred copy in proportion to Diffusion, and their luminance is tinted.

struct DuplexPixel {
  const int32_t* protect;
  const int32_t* contrast;
  const int32_t* diffusionCurve;
  int32_t diffusion;   // 0..100
  int32_t saturation;  // 0..100
  int32_t tint[3];     // t_r, t_g, t_b

  void Row(int32_t) {}
  void Skip(int64_t) {}  // draws nothing: rows may be computed apart
  void operator()(int32_t, int32_t v[3], const int32_t* S) const {
    const int32_t d = diffusion;
    int32_t x[3];
    for (int c = 0; c < 3; ++c) {
      const int32_t a = protect[v[c]];
      x[c] = diffusionCurve[(d * ((S[c] * a) / 2048) + a * (100 - d)) / 100];
    }
    const int32_t L = (2 * x[0] + x[1] + x[2]) / 3;
    const int32_t e = contrast[L];
    const int32_t q = L >= 3 ? L : 3;
    for (int c = 0; c < 3; ++c) {
      const int32_t y = L + ((x[c] - L) * saturation) / 70;
      const int32_t p = (tint[c] * e) / 135;
      v[c] = (p * y) / q;
    }
  }

#if defined(__SSE2__)
  // Four pixels. With curves of 0..2047, sliders in range and a tint of 8-bit channels (within
  // -73..328) every factor fits 16 bits and the dividends by constants stay below 2^22; p x y may
  // pass 2^24, so the last quotient is taken in double.
  void Step4(int32_t, __m128i v[3], const __m128i* S) const {
    using namespace tav::point::lanes;
    const Divisor hundred(100);
    __m128i x[3];
    for (int c = 0; c < 3; ++c) {
      const __m128i a = Look(protect, v[c]);
      const __m128i blurred = QuotientPow2<11>(Mul16(S[c], a));
      x[c] = Look(diffusionCurve, QuotientBy(Add(Mul16(Set(diffusion), blurred), Mul16(a, Set(100 - diffusion))), hundred));
    }
    const __m128i L = QuotientBy(Add(Add(_mm_slli_epi32(x[0], 1), x[1]), x[2]), Divisor(3));
    const __m128i e = Look(contrast, L);
    const __m128i q = Max(L, Set(3));
    const Divisor seventy(70), d135(135);
    for (int c = 0; c < 3; ++c) {
      const __m128i y = Add(L, QuotientBy(Mul16(Sub(x[c], L), Set(saturation)), seventy));
      const __m128i p = QuotientBy(Mul16(Set(tint[c]), e), d135);
      v[c] = QuotientWide(Mul16(p, y), q);
    }
  }
#endif
};

// The tint of a colour (8-bit channels) at Strength (0..100).
void DuplexTint(int32_t r8, int32_t g8, int32_t b8, int32_t strength, int32_t tint[3]);

// Duplex's curves from its sliders (0..100).
void BuildDuplexCurves(ToneCurve& protect, ToneCurve& contrast, ToneCurve& diffusion, int32_t contrastValue,
                       int32_t diffusionValue, int32_t shadows, int32_t highlights);

// ---------------------------------------------------------------------------------------------
// Classical Soft Focus: the input through a gamma curve, combined with the blurred copy in a
// lighten-like (Soft Focus) or multiply-like (Diffusion) way through the protection curve at a
// jittered index, blended by Strength and brightened.

// What a style index gives: the group, the jitter factor f and the slope step k.
struct SoftFocusStyle {
  int32_t s;
  bool diffusion;  // s >= 3
  int32_t f, k;
};
// The style of a stored "popup" value (kept in -10000..10000): the built-in host's list counts
// one title row before each group.
SoftFocusStyle SoftFocusStyleOf(int32_t stored, bool builtInHost);

// Jitter range R and offset H of a call: N = (g1 mod R) + (g2 mod R) - 2H.
struct JitterRange {
  int32_t r, h;
};
JitterRange SoftFocusJitter(const SoftFocusStyle& style, int32_t diffusedDetail, double scale);

// Draws two values per pixel from the call's generator: the object serves one call.
struct SoftFocusPixel {
  const int32_t* protect;
  const int32_t* soft;
  const int32_t* brightness;
  bool diffusion;
  int32_t m, w;  // weights of the soft value and the input, out of 80
  JitterRange range;
  GrainRandom random;

  void Row(int32_t) {}
  void Skip(int64_t pixels) { random.Skip(2 * uint64_t(pixels)); }  // two draws a pixel
  void operator()(int32_t, int32_t v[3], const int32_t* S) {
    const int32_t g1 = random.Next(), g2 = random.Next();
    // A host scale far above 1 could push the index off the curve; it is held on it.
    const int64_t n = int64_t(g1 % range.r) + int64_t(g2 % range.r) - 2 * int64_t(range.h);
    for (int c = 0; c < 3; ++c) {
      const int32_t o = brightness[v[c]];
      const int32_t b = S[c];
      int32_t t;
      if (!diffusion) {
        t = protect[OnCurve(n + ((o + 2 * b) / 3 + (o > b ? o : b)) / 2)];
      } else {
        t = (b + protect[OnCurve((o * (o + 2 * b)) / 6144 + n / 2)]) / 2;
      }
      const int32_t u = (t * m + o * w) / 80;
      v[c] = soft[u];
    }
  }
  static int32_t OnCurve(int64_t i) { return int32_t(i < -2048 ? -2048 : i > 4094 ? 4094 : i); }

#if defined(__SSE2__)
  // Four pixels, their jitter drawn lane after lane as the scalar loop draws it. The jitter is
  // held within +-16384: every index it moves (by at most 2047, or 8192 when halved) then falls
  // off the same end of the curve as the 64-bit value would. o x (o + 2b) stays below 2^24 for
  // the single-precision quotient by 6144; the other dividends below 2^22.
  void Step4(int32_t, __m128i v[3], const __m128i* S) {
    using namespace tav::point::lanes;
    const __m128i n = DrawInLaneOrder([&] {
      const int32_t g1 = random.Next(), g2 = random.Next();
      const int64_t j = int64_t(g1 % range.r) + int64_t(g2 % range.r) - 2 * int64_t(range.h);
      return int32_t(j < -16384 ? -16384 : j > 16384 ? 16384 : j);
    });
    const Divisor three(3), eighty(80);
    for (int c = 0; c < 3; ++c) {
      const __m128i o = Look(brightness, v[c]);
      const __m128i b = S[c];
      const __m128i spread = Add(o, _mm_slli_epi32(b, 1));
      __m128i t;
      if (!diffusion) {
        const __m128i i = Add(n, QuotientPow2<1>(Add(QuotientBy(spread, three), Max(o, b))));
        t = Look(protect, Limit(i, -2048, 4094));
      } else {
        const __m128i i = Add(Quotient(Float(Mul16(o, spread)), _mm_set1_ps(6144.0f)), QuotientPow2<1>(n));
        t = QuotientPow2<1>(Add(b, Look(protect, Limit(i, -2048, 4094))));
      }
      v[c] = Look(soft, QuotientBy(Add(Mul16(t, Set(m)), Mul16(o, Set(w))), eighty));
    }
  }
#endif
};

// Classical Soft Focus's curves from its sliders and style.
void BuildSoftFocusCurves(ToneCurve& protect, ToneCurve& soft, ToneCurve& brightness, int32_t strength,
                          int32_t brightnessValue, const SoftFocusStyle& style, int32_t shadows, int32_t highlights);

}  // namespace tav::glow

#endif  // TAV_SOFT_FOCUS_PIXELS_H
