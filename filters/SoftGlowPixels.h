// Per-pixel arithmetic of the soft-glow filters Pastel, Old Photo and Monday Morning.
//
// Each object takes the working values (0..2047) of an input pixel (v) and of the blurred scratch
// pixel at the same place (s) and leaves the output working values in v; the frame converts
// them. Arithmetic is 32-bit signed, "/" truncates toward zero and ">>" is arithmetic, in the
// order written: results depend on it. The sliders and curves come from PreFilter, which keeps
// every slider in its panel's range, so no lookup leaves a curve's table.
#ifndef TAV_SOFT_GLOW_PIXELS_H
#define TAV_SOFT_GLOW_PIXELS_H

#include <cstdint>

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

}  // namespace tav::glow

#endif  // TAV_SOFT_GLOW_PIXELS_H
