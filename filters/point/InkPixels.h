// Ink table, curves and per-pixel arithmetic of Ink.
//
// Each colour set stretches every channel from black..white onto the set's dark..light value for
// that channel; three sets also exchange or blend channels. The strength counts in fortieths of
// the recolouring (40 gives it exactly, 80 twice its departure from the input).
#ifndef TAV_INK_PIXELS_H
#define TAV_INK_PIXELS_H

#include <cstdint>

#include "PixelLanes.h"
#include "ToneCurve.h"

namespace tav::ink {

// Dark and light colour in 8-bit units (they may leave 0..255), and six mixing weights in
// percent; a step runs only for a weight above zero.
struct InkSet {
  int32_t dark[3];
  int32_t light[3];
  int32_t w[6];
};

inline constexpr InkSet kInkSets[] = {
    {{0, 0, 50}, {255, 255, 205}, {0, 0, 0, 0, 0, 0}},         // "1"
    {{80, 40, 20}, {255, 235, 225}, {0, 0, 0, 0, 0, 0}},       // "2"
    {{50, 0, 0}, {285, 255, 205}, {0, 0, 0, 0, 0, 0}},         // "3"
    {{20, 20, -20}, {250, 220, 260}, {0, 0, 0, 0, 0, 0}},      // "4"
    {{-30, 35, 50}, {285, 230, 205}, {0, 0, 0, 0, 0, 0}},      // "5"
    {{20, 50, -40}, {285, 230, 205}, {0, 0, 0, 0, 0, 0}},      // "6"
    {{50, -40, 20}, {230, 215, 285}, {0, 0, 0, 0, 0, 0}},      // "7"
    {{0, 0, 0}, {255, 255, 185}, {100, 0, 30, 100, 0, 30}},    // "8"
    {{0, 0, 0}, {255, 255, 185}, {60, -20, 80, 60, -50, 30}},  // "9"
    {{0, 0, 0}, {255, 230, 55}, {0, 0, 0, 0, 0, 0}},           // "10"
    {{0, 0, 0}, {230, 215, 285}, {0, 0, 70, 0, 0, 70}},        // "11"
};
inline constexpr int32_t kInkSetCount = int32_t(sizeof kInkSets / sizeof kInkSets[0]);

// The fixed contrast curve that finishes every channel. (The input channels pass the protection
// curve with k1 = 6, k2 = 6, k3 = 3.)
inline void BuildContrastCurve(ToneCurve& curve) {
  curve.Reset();
  curve.SetLinear(532, 120);
  curve.Clamp();
  curve.Smooth(100);
  curve.Smooth(50);
}

struct Pixel {
  const int32_t* protect;
  const int32_t* contrast;
  int32_t S;
  InkSet set;

  // strength and colorSet already in range
  Pixel(const int32_t* protectCurve, const int32_t* contrastCurve, int32_t strength, int32_t colorSet)
      : protect(protectCurve), contrast(contrastCurve), S(strength), set(kInkSets[colorSet]) {}

  int32_t Recolour(int32_t v, int c) const {
    const int32_t d = set.dark[c], l = set.light[c];
    const int32_t T = (8 * (l - d) * v) / 2048 + 8 * d;
    return (S * T + (40 - S) * v) / 40;
  }

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t R = Recolour(protect[r], 0), G = Recolour(protect[g], 1), B = Recolour(protect[b], 2);
    int32_t red = R, green = G, blue = B;
    const int32_t* w = set.w;
    if (w[0] > 0) green = w[0] * R / 100 + (100 - w[0]) * G / 100;
    if (w[1] > 0) blue = w[1] * G / 100 + (100 - w[1]) * B / 100;
    if (w[2] > 0) red = w[2] * B / 100 + (100 - w[2]) * R / 100;
    if (w[3] > 0) red = w[3] * G / 100 + (100 - w[3]) * R / 100;
    if (w[4] > 0) green = w[4] * B / 100 + (100 - w[4]) * G / 100;
    if (w[5] > 0) blue = w[5] * R / 100 + (100 - w[5]) * B / 100;
    r = contrast[red];
    g = contrast[green];
    b = contrast[blue];
  }

#if defined(__SSE2__)
  // The same on four pixels; the set is the same for every lane. With a protection curve of
  // 0..2047 every product stays below 2^24 (at most 8 x 315 x 2047).
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace tav::point::lanes;
    const __m128 forty = _mm_set1_ps(40.0f), hundred = _mm_set1_ps(100.0f);
    const auto recolour = [&](__m128i v, int c) {
      const int32_t d = set.dark[c], l = set.light[c];
      const __m128 vf = Float(v);
      const __m128i T = Add(Quotient(_mm_mul_ps(_mm_set1_ps(float(8 * (l - d))), vf), _mm_set1_ps(2048.0f)), Set(8 * d));
      const __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(float(S)), Float(T)), _mm_mul_ps(_mm_set1_ps(float(40 - S)), vf));
      return Quotient(sum, forty);
    };
    const __m128i R = recolour(Look(protect, r), 0), G = recolour(Look(protect, g), 1), B = recolour(Look(protect, b), 2);
    // w x X / 100 + (100 - w) x Y / 100, each quotient truncated on its own.
    const auto mix = [&](int32_t w, __m128i X, __m128i Y) {
      return Add(Quotient(_mm_mul_ps(_mm_set1_ps(float(w)), Float(X)), hundred),
                 Quotient(_mm_mul_ps(_mm_set1_ps(float(100 - w)), Float(Y)), hundred));
    };
    __m128i red = R, green = G, blue = B;
    const int32_t* w = set.w;
    if (w[0] > 0) green = mix(w[0], R, G);
    if (w[1] > 0) blue = mix(w[1], G, B);
    if (w[2] > 0) red = mix(w[2], B, R);
    if (w[3] > 0) red = mix(w[3], G, R);
    if (w[4] > 0) green = mix(w[4], B, G);
    if (w[5] > 0) blue = mix(w[5], R, B);
    r = Look(contrast, red);
    g = Look(contrast, green);
    b = Look(contrast, blue);
  }
#endif
};

}  // namespace tav::ink

#endif  // TAV_INK_PIXELS_H
