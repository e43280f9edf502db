// The per-pixel arithmetic of Sunshine: the prefilter that makes the base image from the input,
// and the light, cool-colour and saturation steps that make the output from the base image and
// its blurred copy (the glow).
//
// Working values are 11-bit fixed point (0..2047) as the frame hands them over. Arithmetic is
// 32-bit, "/" truncates toward zero and ">>" is an arithmetic shift, in the order of operations
// that gives the filter its look. The settings have already been brought into their ranges.
#ifndef TAV_SUNSHINE_PIXELS_H
#define TAV_SUNSHINE_PIXELS_H

#include <cmath>
#include <cstdint>

#include "PointFrame.h"

namespace tav::sunshine {

inline int32_t Clamp11(int32_t v) { return v < 0 ? 0 : v > 2047 ? 2047 : v; }

// The blur radius in pixels for the Radius slider at a preview scale: the nearest integer (ties
// to even) to radius x scale - 0.499999985, so a product a hair below an integer counts as it.
// Never negative; NaN gives 0; at most 2^20 (the blur refuses far less).
inline int32_t BlurRadius(int32_t radius, double scale) {
  const double r = std::nearbyint(double(radius) * scale - 0.499999985);
  if (!(r > 0.0)) return 0;
  return r > double(1 << 20) ? 1 << 20 : int32_t(r);
}

// Both margins: trunc(scale x 100 x 5 + 1), at least five blur radii of the largest Radius, so
// the host's source holds everything the prefilter reads. Never negative, at most 2^24.
inline int32_t Margin(double scale) {
  const double m = scale * 100 * 5 + 1;
  if (!(m > 0.0)) return 0;
  return m >= double(1 << 24) ? 1 << 24 : int32_t(m);
}

// Step 1: each input pixel pushed towards the target of the prefilter style by s1 x 2 / 80 of
// the distance, then through the protection curve. Styles 0, 1 and 7 darken or tint the upper
// part of the picture, so the pixel object learns each row (y from the image's top) first.
struct PrefilterPixel {
  const int32_t* protect;
  int32_t style;   // 0..7; any other style has the targets 0
  int32_t s1;      // Prefilter Strength 0..100
  int32_t height;  // of the whole input image
  int32_t g0 = 0, gR = 0, gG = 0, gB = 0, eR = 0, eG = 0, eB = 0;

  void Row(int32_t y) {
    // 64 bits: 8000 y leaves 32 bits below a quarter of a million rows.
    const int32_t q = int32_t((8000 * int64_t(y)) / (height > 0 ? height : 1));
    g0 = (q - 3200) / 20;
    const int32_t d = 4800 - q;
    const int32_t m = d > 0 ? d : 0;
    gR = (-12 * m) / 100;
    gG = (-11 * m) / 100;
    gB = (-7 * m) / 100;
    eR = d >= 0 ? d / 15 : 0;
    eG = d >= 0 ? d / 30 : 0;
    eB = d >= 0 ? d / 100 : 0;
  }

  // The tone chain of styles 5 to 7: each difference lifted and scaled per channel, then a
  // contrast of 108 % about the middle.
  static int32_t Contrast108(int32_t p) { return Clamp11(1024 + (108 * (p - 1024)) / 100); }
  static void Chain(int32_t L, int32_t DR, int32_t DG, int32_t DB, int32_t t[3]) {
    t[0] = Contrast108(((L + (125 * DR) / 100 + 80) * 103) / 100);
    t[1] = Contrast108(((L + (120 * DG) / 100 - 8) * 101) / 100);
    t[2] = Contrast108(L + (150 * DB) / 100 - 32);
  }

  void Targets(int32_t R, int32_t G, int32_t B, int32_t t[3]) const {
    const int32_t L = (R + G + B) / 3;
    const int32_t h = (R - L) / 2;
    switch (style) {
      case 0: t[0] = Clamp11(2 * R - L + g0), t[1] = Clamp11(R + G - L + g0), t[2] = Clamp11(R + B - L + g0); break;
      case 1: t[0] = Clamp11(R + h + gR), t[1] = Clamp11(G + h + gG), t[2] = Clamp11(B + h + gB); break;
      case 2: t[0] = Clamp11(2 * R - L), t[1] = Clamp11(R + G - L), t[2] = Clamp11(R + B - L); break;
      case 3: t[0] = Clamp11(R + G - L), t[1] = Clamp11(2 * G - L), t[2] = Clamp11(B + G - L); break;
      case 4:
        t[0] = Clamp11(R + 2 * (L - B)), t[1] = Clamp11(G + 2 * (L - B)), t[2] = Clamp11(2 * L - B);
        break;
      case 5: Chain(L, R - L, G - L, B - L, t); break;
      case 6: Chain(L, 2 * (R - L), (R - L) + (G - L), (R - L) + (B - L), t); break;
      case 7: Chain(L, R + h - L - eR, G + h - L - eG, B + h - L + eB, t); break;
      default: t[0] = t[1] = t[2] = 0; break;
    }
  }

  void operator()(int32_t, int32_t v[3], const int32_t*) const {
    int32_t t[3];
    Targets(v[0], v[1], v[2], t);
    for (int i = 0; i < 3; ++i) v[i] = protect[Clamp11(v[i] + ((t[i] - v[i]) * 2 * s1) / 80)];
  }
};

// A working value as it comes back from an image of the given sample size: 8-bit samples drop
// the three low bits, 16-bit ones keep all eleven.
template <typename Sample>
inline int32_t Stored(int32_t v) {
  if constexpr (sizeof(Sample) == 1) return tav::point::In8(tav::point::Out8(v));
  return tav::point::In16(tav::point::Out16(v));
}

// The light, colour and spread of one pixel: the base value a and the glow value b combined by the light style
// at gain k = 3 s4; red and green raised against blue by c = s6; the colour of light pixels
// spread from their grey by s7. Each step's result passes the storage of an image of the input's
// sample size before the next step reads it, as it would between three sweeps over images.
template <typename Sample>
struct LightPixel {
  int32_t style;  // 0 add, 1 screen, 2 dodge, 3 and any other value off (the base unchanged)
  int32_t k;      // 3 x Light Intensity, 0..300
  int32_t c;      // Cool Color Reduction 0..100
  int32_t s7;     // Saturation Correction 0..100

  int32_t Light(int32_t a, int32_t b) const {
    switch (style) {
      case 0: {
        const int32_t v = a + ((b * (k >> 2)) >> 7);
        return v < 2047 ? v : 2047;
      }
      case 1: {
        const int32_t t = (b * k) >> 7;
        return Clamp11(2047 - (((2047 - t) * (2047 - a)) >> 11));
      }
      case 2: {
        int32_t n = 2047 - ((b * k) >> 8);
        if (n <= 0) n = 1;
        return Clamp11((a * 2048) / n);
      }
      default: return a;
    }
  }

  void Row(int32_t) {}

  void operator()(int32_t, int32_t v[3], const int32_t* glow) const {
    int32_t R = Stored<Sample>(Light(v[0], glow[0]));
    int32_t G = Stored<Sample>(Light(v[1], glow[1]));
    const int32_t B = Stored<Sample>(Light(v[2], glow[2]));
    const int32_t r4 = (R * (512 + c)) >> 9, g4 = (G * (512 + c - (c >> 2))) >> 9;
    R = Stored<Sample>(r4 < 2047 ? r4 : 2047);
    G = Stored<Sample>(g4 < 2047 ? g4 : 2047);
    const int32_t L = (R + G + B) / 3;
    int32_t f = 48 * s7 + 3 * L - 6144;
    if (f <= 1023) f = 1024;
    v[0] = Clamp11(L + (((R - L) * f) >> 10));
    v[1] = Clamp11(L + (((G - L) * f) >> 10));
    v[2] = Clamp11(L + (((B - L) * f) >> 10));
  }
};

}  // namespace tav::sunshine

#endif  // TAV_SUNSHINE_PIXELS_H
