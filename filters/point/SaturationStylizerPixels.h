// Per-pixel arithmetic of SaturationStylizer (Radezedazi Radadava).
//
// Both looks throw away the pixel's own brightness: "Remove Brightness" puts one constant
// brightness under the scaled colour differences; "Saturation to Brightness" makes brightness
// proportional to the summed size of the colour differences after a nudge of the channels.
// Working values are 11-bit fixed point; only the frame's output conversion clamps. A right shift
// of a negative sum stays arithmetic (rounds toward minus infinity), as the looks are defined.
#ifndef TAV_SATURATION_STYLIZER_PIXELS_H
#define TAV_SATURATION_STYLIZER_PIXELS_H

#include <cstdint>
#include <cstdlib>

#include "PixelLanes.h"

namespace tav::saturation {

// The pages of the style tab ("LUPTab").
enum : int32_t { kRemoveBrightness = 0, kSaturationToBrightness = 1 };

// Remove Brightness: brightness 0..100, saturation 0..200 percent, style 0..5 (other values: 5).
struct RemoveBrightness {
  int32_t k;      // brightness x 20
  int32_t s;      // saturation in percent
  int32_t style;  // channel arrangement

  RemoveBrightness(int32_t brightness, int32_t saturation, int32_t rbStyle)
      : k(brightness * 20), s(saturation), style(rbStyle) {}

  int32_t f(int32_t x) const { return x * s / 100 + k; }

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t R = r, G = g, B = b;
    const int32_t L = (R + 2 * G + B) >> 2;
    // clang-format off
    switch (style) {
      case 0: r = f(R - L); g = f(G - L); b = f(B - L); break;
      case 1: r = f(R - L); g = f(B - L); b = f(g - L); break;
      case 2: r = f(R - L); g = f(G - L); b = f(L - B); break;
      case 3: r = f(G - L); g = f(r - L); b = f(L - B); break;
      case 4: r = f(B - L); g = f(L - r); b = f(g - L); break;
      default: r = f(L - R); g = f(B - L); b = f(g - L); break;  // "6", and every other value
    }
    // clang-format on
  }

#if defined(__SSE2__)
  // The same on four pixels of 0..2047 (the frame's input), reading the already written
  // channels where the scalar form does; each product is at most 4094 x 200, below 2^22.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace tav::point::lanes;
    const __m128 sf = _mm_set1_ps(float(s));
    const Divisor hundred(100);
    const auto F = [&](__m128i x) { return Add(QuotientBy(_mm_mul_ps(Float(x), sf), hundred), Set(k)); };
    const __m128i R = r, G = g, B = b;
    const __m128i L = _mm_srai_epi32(Add(Add(R, _mm_add_epi32(G, G)), B), 2);
    // clang-format off
    switch (style) {
      case 0: r = F(Sub(R, L)); g = F(Sub(G, L)); b = F(Sub(B, L)); break;
      case 1: r = F(Sub(R, L)); g = F(Sub(B, L)); b = F(Sub(g, L)); break;
      case 2: r = F(Sub(R, L)); g = F(Sub(G, L)); b = F(Sub(L, B)); break;
      case 3: r = F(Sub(G, L)); g = F(Sub(r, L)); b = F(Sub(L, B)); break;
      case 4: r = F(Sub(B, L)); g = F(Sub(L, r)); b = F(Sub(g, L)); break;
      default: r = F(Sub(L, R)); g = F(Sub(B, L)); b = F(Sub(g, L)); break;
    }
    // clang-format on
  }
#endif
};

// Saturation to Brightness: nudge 0..100 (50 none), saturation 0..100, brightness 0..100.
struct SaturationToBrightness {
  int32_t oR, oG, oB;  // channel offsets from the nudge
  int32_t saturation;
  int32_t brightness;

  SaturationToBrightness(int32_t nudge, int32_t sbSaturation, int32_t sbBrightness)
      : oR((40 * nudge - 2000) / 12),
        oG((30 * nudge - 1500) / 12),
        oB((3500 - 70 * nudge) / 12),
        saturation(sbSaturation),
        brightness(sbBrightness) {}

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t R = r + oR, G = g + oG, B = b + oB;
    const int32_t L = (2 * R + G + B) >> 2;  // red counts twice here
    const int32_t dR = R - L, dG = G - L, dB = B - L;
    const int32_t Y = (std::abs(dR) + std::abs(dG) + std::abs(dB)) * brightness / 20;
    r = Y + dR * saturation / 25;
    g = Y + dG * saturation / 25;
    b = Y + dB * saturation / 25;
  }

#if defined(__SSE2__)
  // The same on four pixels of 0..2047 (the frame's input); each product stays below 7000 x 100,
  // below 2^22.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace tav::point::lanes;
    const __m128i R = Add(r, Set(oR)), G = Add(g, Set(oG)), B = Add(b, Set(oB));
    const __m128i L = _mm_srai_epi32(Add(Add(_mm_add_epi32(R, R), G), B), 2);
    const __m128i dR = Sub(R, L), dG = Sub(G, L), dB = Sub(B, L);
    const __m128i spread = Add(Add(Abs(dR), Abs(dG)), Abs(dB));
    const __m128i Y = QuotientBy(_mm_mul_ps(Float(spread), _mm_set1_ps(float(brightness))), Divisor(20));
    const __m128 sat = _mm_set1_ps(float(saturation));
    const Divisor d(25);
    r = Add(Y, QuotientBy(_mm_mul_ps(Float(dR), sat), d));
    g = Add(Y, QuotientBy(_mm_mul_ps(Float(dG), sat), d));
    b = Add(Y, QuotientBy(_mm_mul_ps(Float(dB), sat), d));
  }
#endif
};

}  // namespace tav::saturation

#endif  // TAV_SATURATION_STYLIZER_PIXELS_H
