// Curves, variant tables and per-pixel arithmetic of PhotoStylizer (Vivav Edadizor).
//
// Five toned looks, one per page of the style tab: Varitone, Cool Ice, and the three toning
// styles Cool Silver, Copper and Russet, which share one curve layout and one per-pixel skeleton.
// Every style's first curve is a shifted variant of the protection curve.
#ifndef TAV_PHOTO_STYLIZER_PIXELS_H
#define TAV_PHOTO_STYLIZER_PIXELS_H

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "PixelLanes.h"
#include "ToneCurve.h"

namespace tav::photostyle {

// Pages of the style tab ("LUPTab").
enum Style : int32_t { kVaritone = 0, kCoolIce = 1, kCoolSilver = 2, kCopper = 3, kRusset = 4 };
inline constexpr int32_t kStyleCount = 5;

// Curve counts and roles: Varitone 0 base, 1 tone; the others 0 base, then three per-channel
// curves, then three finishing (or gain) curves of red, green, blue.
inline constexpr int32_t kVaritoneCurves = 2;
inline constexpr int32_t kStyleCurves = 7;

// ---------------------------------------------------------------------------------------------
// Variant tables

struct CoolSilverVariant {
  int32_t spread;               // W, percent
  int32_t red, green, blue, k;  // t, u, v and the common k
};
inline constexpr CoolSilverVariant kCoolSilverVariants[] = {
    {40, -230, -20, 240, 100},    // "1"
    {50, -150, 40, 180, 0},       // "2"
    {25, -230, -20, 140, -100},   // "3"
    {130, -230, 180, 340, -100},  // not listed in the panel
    {80, -230, 180, 640, -100},   // not listed in the panel
};

struct RussetVariant {
  int32_t spread;  // W, percent
  int32_t red, green, blue;
};
inline constexpr RussetVariant kRussetVariants[] = {
    {25, -20, -90, -200},   // "1"
    {50, 40, -120, -330},   // "2"
    {40, 120, 0, 20},       // "3"
    {40, 150, -300, -300},  // "4"
};

// Cool Ice gains in percent of s = brightness + 50, per variant (red, green, blue).
struct CoolIceGains {
  int32_t red, green, blue;
};
inline constexpr CoolIceGains kCoolIceGains[] = {
    {200, 250, 400},  // "1"
    {200, 200, 400},  // "2"
    {150, 180, 400},  // "3"
    {300, 300, 450},  // not listed in the panel
};

// ---------------------------------------------------------------------------------------------
// Per pixel (working values in, output working values out; the frame clamps)

struct Varitone {
  const int32_t* B;  // base curve
  const int32_t* T;  // tone curve
  int32_t variant;
  int32_t K;  // spread factor over 50: strength x 2 / 3 + 80

  Varitone(const int32_t* base, const int32_t* tone, int32_t strength, int32_t varitoneStyle)
      : B(base), T(tone), variant(varitoneStyle), K(strength * 2 / 3 + 80) {}

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t r0 = B[r], g0 = B[g], b0 = B[b];
    const int32_t Y = (r0 + 2 * g0 + b0) >> 2;
    const int32_t r1 = (r0 - Y) * 60 / 100 + Y;
    const int32_t g1 = (g0 - Y) * 60 / 100 + Y;
    const int32_t b1 = (b0 - Y) * 60 / 100 + Y;
    int32_t r2, g2, b2;
    switch (variant) {
      case 0:
        r2 = T[r1];
        g2 = T[g1];
        b2 = T[(b1 - r2) / 3 + g2];
        r2 = r2 + g2 / 8 - b2 / 8;
        break;
      case 1:
        r2 = T[2 * r1 - Y + b1 / 8 - g1 / 8];
        g2 = T[g1 - b1 / 8 + r2 / 8];
        b2 = T[b1];
        break;
      case 2:
        g2 = T[(b1 + 2 * g1) / 3];
        b2 = T[b1];
        r2 = g2 / 4 + T[r1] - g2 / 3;
        break;
      case 3:
        r2 = T[r1];
        g2 = T[g1];
        b2 = T[(g2 + 2 * b1) / 3];
        break;
      case 4:
        r2 = T[r1];
        b2 = T[b1 / 8 + b1 - r2 / 5];
        g2 = r2 / 8 + T[g1] - b2 / 8;
        break;
      case 5:
        r2 = T[r1];
        g2 = T[(g1 - r2) / 3 + g1];
        b2 = T[b1];
        r2 = r2 - b2 / 8 + g2 / 8;
        break;
      case 6:
        r2 = T[(g1 - b1) / 3 + r1];
        b2 = T[b1 * 8 / 10];
        g2 = r2 / 8 - b2 / 8 + T[g1 * 9 / 10];
        break;
      default:  // no such variant: the desaturated values without the tone curve
        r2 = r1;
        g2 = g1;
        b2 = b1;
        break;
    }
    const int32_t Y2 = (r2 + 2 * g2 + b2) >> 2;
    r = (r2 - Y2) * K / 50 + Y2;
    g = (g2 - Y2) * K / 50 + Y2;
    b = (b2 - Y2) * K / 50 + Y2;
  }

#if defined(__SSE2__)
  // The same on four pixels. With curves of 0..2047 and the strength in 0..100 (K at most 146)
  // every product and dividend stays below 2^19, where the lane quotients are exact.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace tav::point::lanes;
    const __m128i r0 = Look(B, r), g0 = Look(B, g), b0 = Look(B, b);
    const __m128i Y = _mm_srai_epi32(Add(Add(r0, _mm_add_epi32(g0, g0)), b0), 2);
    const __m128 sixty = _mm_set1_ps(60.0f);
    const Divisor hundred(100), three(3), five(5), ten(10), fifty(50);
    const auto desaturate = [&](__m128i c) { return Add(QuotientBy(_mm_mul_ps(Float(Sub(c, Y)), sixty), hundred), Y); };
    const __m128i r1 = desaturate(r0), g1 = desaturate(g0), b1 = desaturate(b0);
    const auto eighth = [](__m128i v) { return QuotientPow2<3>(v); };
    const auto third = [&](__m128i v) { return QuotientBy(v, three); };
    const auto tone = [&](__m128i v) { return Look(T, v); };
    __m128i r2, g2, b2;
    switch (variant) {
      case 0:
        r2 = tone(r1);
        g2 = tone(g1);
        b2 = tone(Add(third(Sub(b1, r2)), g2));
        r2 = Sub(Add(r2, eighth(g2)), eighth(b2));
        break;
      case 1:
        r2 = tone(Sub(Add(Sub(_mm_add_epi32(r1, r1), Y), eighth(b1)), eighth(g1)));
        g2 = tone(Add(Sub(g1, eighth(b1)), eighth(r2)));
        b2 = tone(b1);
        break;
      case 2:
        g2 = tone(third(Add(b1, _mm_add_epi32(g1, g1))));
        b2 = tone(b1);
        r2 = Sub(Add(QuotientPow2<2>(g2), tone(r1)), third(g2));
        break;
      case 3:
        r2 = tone(r1);
        g2 = tone(g1);
        b2 = tone(third(Add(g2, _mm_add_epi32(b1, b1))));
        break;
      case 4:
        r2 = tone(r1);
        b2 = tone(Sub(Add(eighth(b1), b1), QuotientBy(r2, five)));
        g2 = Sub(Add(eighth(r2), tone(g1)), eighth(b2));
        break;
      case 5:
        r2 = tone(r1);
        g2 = tone(Add(third(Sub(g1, r2)), g1));
        b2 = tone(b1);
        r2 = Add(Sub(r2, eighth(b2)), eighth(g2));
        break;
      case 6:
        r2 = tone(Add(third(Sub(g1, b1)), r1));
        b2 = tone(QuotientBy(_mm_slli_epi32(b1, 3), ten));
        g2 = Add(Sub(eighth(r2), eighth(b2)), tone(QuotientBy(Times(g1, Set(9)), ten)));
        break;
      default:
        r2 = r1;
        g2 = g1;
        b2 = b1;
        break;
    }
    const __m128i Y2 = _mm_srai_epi32(Add(Add(r2, _mm_add_epi32(g2, g2)), b2), 2);
    const __m128 k = _mm_set1_ps(float(K));
    const auto spread = [&](__m128i c) { return Add(QuotientBy(_mm_mul_ps(Float(Sub(c, Y2)), k), fifty), Y2); };
    r = spread(r2);
    g = spread(g2);
    b = spread(b2);
  }
#endif
};

struct CoolIce {
  const int32_t* C[kStyleCurves];

  explicit CoolIce(const int32_t* const curves[kStyleCurves]) {
    for (int i = 0; i < kStyleCurves; ++i) C[i] = curves[i];
  }

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t r0 = C[0][r], g0 = C[0][g], b0 = C[0][b];
    const int32_t M = (r0 + g0 + b0) / 3;
    const int32_t dr = r0 - M, dg = g0 - M, db = b0 - M;
    r = (3 * dr + M + 5 * C[4][C[1][dr * 15 / 100 + M]]) / 6;
    g = (3 * dg + M + 5 * C[5][C[2][dg * 15 / 100 + M]]) / 6;
    b = (3 * db + M + 5 * C[6][C[3][db * 15 / 100 + M]]) / 6;
  }

#if defined(__SSE2__)
  // The same on four pixels: with curves of 0..2047 every dividend stays below 2^15.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace tav::point::lanes;
    const Divisor three(3), six(6), hundred(100);
    const __m128i r0 = Look(C[0], r), g0 = Look(C[0], g), b0 = Look(C[0], b);
    const __m128i M = QuotientBy(Add(Add(r0, g0), b0), three);
    const __m128 fifteen = _mm_set1_ps(15.0f);
    const auto channel = [&](__m128i c0, const int32_t* inner, const int32_t* outer) {
      const __m128i d = Sub(c0, M);
      const __m128i t = Look(outer, Look(inner, Add(QuotientBy(_mm_mul_ps(Float(d), fifteen), hundred), M)));
      return QuotientBy(Add(Add(Add(_mm_add_epi32(d, d), d), M), Add(_mm_slli_epi32(t, 2), t)), six);
    };
    r = channel(r0, C[1], C[4]);
    g = channel(g0, C[2], C[5]);
    b = channel(b0, C[3], C[6]);
  }
#endif
};

// Cool Silver, Copper and Russet. S is the strength, W the colour spread in percent; Copper
// applies its finishing curve a second time, to the blend.
struct Toning {
  const int32_t* C[kStyleCurves];
  int32_t S;
  int32_t W;
  bool finishTwice;

  Toning(const int32_t* const curves[kStyleCurves], int32_t strength, int32_t spread, bool copper)
      : S(strength), W(spread), finishTwice(copper) {
    for (int i = 0; i < kStyleCurves; ++i) C[i] = curves[i];
  }

  int32_t Finish(const int32_t* F, int32_t styled, int32_t L, int32_t input) const {
    const int32_t v = F[(styled - L) * W / 100 + L];
    const int32_t m = (v * S + input * (100 - S)) / 100;
    return finishTwice ? F[m] : m;
  }

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t rs = C[1][C[0][r]], gs = C[2][C[0][g]], bs = C[3][C[0][b]];
    const int32_t L = (rs + 2 * gs + bs) >> 2;
    r = Finish(C[4], rs, L, r);
    g = Finish(C[5], gs, L, g);
    b = Finish(C[6], bs, L, b);
  }

#if defined(__SSE2__)
  // The same on four pixels: with curves of 0..2047, the spread W at most 130 and the strength
  // in 0..100 every product and dividend stays below 2^19.
  __m128i Finish4(const int32_t* F, __m128i styled, __m128i L, __m128i input) const {
    using namespace tav::point::lanes;
    const Divisor hundred(100);
    const __m128i v = Look(F, Add(QuotientBy(_mm_mul_ps(Float(Sub(styled, L)), _mm_set1_ps(float(W))), hundred), L));
    const __m128i m = QuotientBy(Add(Times(v, Set(S)), Times(input, Set(100 - S))), hundred);
    return finishTwice ? Look(F, m) : m;
  }

  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace tav::point::lanes;
    const __m128i rs = Look(C[1], Look(C[0], r)), gs = Look(C[2], Look(C[0], g)), bs = Look(C[3], Look(C[0], b));
    const __m128i L = _mm_srai_epi32(Add(Add(rs, _mm_add_epi32(gs, gs)), bs), 2);
    r = Finish4(C[4], rs, L, r);
    g = Finish4(C[5], gs, L, g);
    b = Finish4(C[6], bs, L, b);
  }
#endif
};

// Copper's spread from its warmth (20..60 for 0..100).
inline int32_t CopperSpread(int32_t warmth) { return warmth * 4 / 10 + 20; }

// ---------------------------------------------------------------------------------------------
// Curve building (only the selected style's curves are rebuilt): declared here, defined
// below

// Curve 0 of the style: Reset; SetLinear(0, slope); Offset(delta);
// AddParabola((1024 - C(1024)) / 2); Clamp, with slope and delta by style.
inline void BuildBaseCurve(ToneCurve& curve, int32_t style, int32_t sh, int32_t hl);

inline void BuildVaritone(ToneCurve* c[kVaritoneCurves], int32_t sh, int32_t hl);
// Variants outside 0..3 get the gains 0.
inline void BuildCoolIce(ToneCurve* c[kStyleCurves], int32_t brightness, int32_t variant, int32_t sh, int32_t hl);
// The colour spread W of a listed variant goes to *spread; other variants build the amounts 0 and
// leave *spread as it was.
inline void BuildCoolSilver(ToneCurve* c[kStyleCurves], int32_t variant, int32_t sh, int32_t hl, int32_t* spread);
inline void BuildCopper(ToneCurve* c[kStyleCurves], int32_t sh, int32_t hl);
inline void BuildRusset(ToneCurve* c[kStyleCurves], int32_t variant, int32_t sh, int32_t hl, int32_t* spread);

// ---------------------------------------------------------------------------------------------
// Curves

inline void BuildBaseCurve(ToneCurve& curve, int32_t style, int32_t sh, int32_t hl) {
  int32_t slope, delta;
  switch (style) {
    case kVaritone:  // the identity over 0..2047 at sh = hl = 30
      slope = 100 - (sh - 30) / 4 - (hl - 30) / 4;
      delta = 3 * sh - 90;
      break;
    case kCoolSilver:  // the identity at sh = hl = 20
      slope = 100 - (sh - 20) / 8 - (hl - 20) / 8;
      delta = (3 * sh - 60) / 2;
      break;
    default:  // Cool Ice, Copper, Russet: the identity at sh = hl = 0
      slope = 100 - sh / 3 - hl / 3;
      delta = 8 * sh;
      break;
  }
  curve.Reset();
  curve.SetLinear(0, slope);
  curve.Offset(delta);
  curve.AddParabola((1024 - curve.zero[1024]) / 2);
  curve.Clamp();
}

inline void BuildVaritone(ToneCurve* c[kVaritoneCurves], int32_t sh, int32_t hl) {
  BuildBaseCurve(*c[0], kVaritone, sh, hl);
  ToneCurve& t = *c[1];  // a lift of the midtones
  t.Reset();
  t.AddParabola(150);
  t.Clamp();
  t.Smooth(30);
}

namespace detail {

// A gain line through (300, 300), limited and smoothed.
inline void GainCurve(ToneCurve& c, int32_t gain, bool split) {
  c.Reset();
  c.SetLinear(300, gain);
  if (split) c.AddMidtoneSplit(300, 1024);
  c.Clamp();
  c.Smooth(200);
  c.Smooth(100);
}

// Lift (1), deepen (2) and flatten (3) curves of the toning styles; f is the flatten slope.
inline void ToningChannelCurves(ToneCurve* c[kStyleCurves], int32_t f) {
  c[1]->Reset();
  c[1]->AddParabola(150);
  c[1]->Clamp();
  c[2]->Reset();
  c[2]->AddParabola(-150);
  c[2]->Clamp();
  c[3]->Reset();
  c[3]->SetLinear(1024, f);
  c[1]->AddParabola(80);  // after the lift's clamp
  c[3]->Clamp();
}

}  // namespace detail

inline void BuildCoolIce(ToneCurve* c[kStyleCurves], int32_t brightness, int32_t variant, int32_t sh, int32_t hl) {
  const int32_t s = brightness + 50;
  CoolIceGains gains{0, 0, 0};
  if (variant >= 0 && variant < int32_t(std::size(kCoolIceGains))) gains = kCoolIceGains[variant];
  const int32_t a = s * gains.red / 100, b = s * gains.green / 100, cc = s * gains.blue / 100;

  BuildBaseCurve(*c[0], kCoolIce, sh, hl);
  c[1]->Reset();
  c[1]->AddParabola(-72);
  c[2]->Reset();
  c[2]->AddParabola(-114);
  c[3]->Reset();
  c[2]->AddParabola(90);  // each parabola rounded on its own, not clamped
  detail::GainCurve(*c[4], a, false);
  detail::GainCurve(*c[5], b, false);
  detail::GainCurve(*c[6], cc, true);
}

inline void BuildCoolSilver(ToneCurve* c[kStyleCurves], int32_t variant, int32_t sh, int32_t hl, int32_t* spread) {
  BuildBaseCurve(*c[0], kCoolSilver, sh, hl);
  detail::ToningChannelCurves(c, 80);
  CoolSilverVariant v{*spread, 0, 0, 0, 0};  // no such variant: amounts 0, the spread kept
  if (variant >= 0 && variant < int32_t(std::size(kCoolSilverVariants))) v = kCoolSilverVariants[variant];
  const int32_t amounts[3] = {v.red, v.green, v.blue};
  for (int i = 0; i < 3; ++i) {
    ToneCurve& f = *c[4 + i];
    f.Reset();
    f.AddParabola(amounts[i] + v.k);
    f.Offset(amounts[i] / 2);
    f.AddMidtoneSplit(150, 1024);
    f.Clamp();
    f.Smooth(80);
  }
  *spread = v.spread;
}

inline void BuildCopper(ToneCurve* c[kStyleCurves], int32_t sh, int32_t hl) {
  BuildBaseCurve(*c[0], kCopper, sh, hl);
  detail::ToningChannelCurves(c, 50);
  for (int i = 0; i < 2; ++i) {
    ToneCurve& f = *c[4 + i];
    f.Reset();
    f.AddMidtoneSplit(250, 1024);
    f.Clamp();
    f.Smooth(80);
  }
  ToneCurve& blue = *c[6];
  blue.Reset();
  blue.AddParabola(-200);
  blue.Offset(-100);
  blue.AddMidtoneSplit(250, 1024);
  blue.Clamp();
  blue.Smooth(80);
}

inline void BuildRusset(ToneCurve* c[kStyleCurves], int32_t variant, int32_t sh, int32_t hl, int32_t* spread) {
  BuildBaseCurve(*c[0], kRusset, sh, hl);
  detail::ToningChannelCurves(c, 80);
  RussetVariant v{*spread, 0, 0, 0};  // no such variant: amounts 0, the spread kept
  if (variant >= 0 && variant < int32_t(std::size(kRussetVariants))) v = kRussetVariants[variant];
  const int32_t amounts[3] = {v.red, v.green, v.blue};
  for (int i = 0; i < 3; ++i) {
    ToneCurve& f = *c[4 + i];
    f.Reset();
    f.AddParabola(amounts[i]);
    f.AddMidtoneSplit(250, 1024);
    f.Clamp();
    f.Smooth(80);
  }
  *spread = v.spread;
}

}  // namespace tav::photostyle

#endif  // TAV_PHOTO_STYLIZER_PIXELS_H
