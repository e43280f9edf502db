// Curves and per-pixel arithmetic of PaperToner (Dediz Idaru).
//
// Every pixel is reduced to the plain average of its channels, and that grey level is looked up
// in three curves, one per output channel, built for the chosen paper tone.
#ifndef TAV_PAPER_TONER_PIXELS_H
#define TAV_PAPER_TONER_PIXELS_H

#include <cstdint>
#include <initializer_list>

#include "PixelLanes.h"
#include "ToneCurve.h"

namespace tav::papertoner {

inline constexpr int32_t kToneCount = 8;

// The slider value remapped in three straight segments: the upper third acts ever more strongly.
// The three curves: the clamped identity, the protection of shadows (widths 3 x sh) and
// highlights (3 x hl), then the tone's steps. A tone outside 0..7 adds no steps.
// ---------------------------------------------------------------------------------------------
// Curves

inline int32_t ToneStrength(int32_t s) {
  if (s <= 66) return s;
  if (s <= 83) return 2 * s - 66;
  return 4 * s - 232;
}

inline void BuildCurves(int32_t strength, int32_t tone, int32_t sh, int32_t hl, ToneCurve* curves[3]) {
  ToneCurve& red = *curves[0];
  ToneCurve& green = *curves[1];
  ToneCurve& blue = *curves[2];
  for (ToneCurve* c : {&red, &green, &blue}) {
    c->Reset();
    c->Clamp();
  }
  for (ToneCurve* c : {&red, &green, &blue}) c->SmoothMax(3 * sh);
  for (ToneCurve* c : {&red, &green, &blue}) c->SmoothMin(3 * hl);

  const int32_t t = ToneStrength(strength);
  switch (tone) {
    case 0:
      red.ApplyLinear(2500, 100);
      green.ApplyLinear(2500, 100 + t / 10);
      blue.ApplyLinear(2500, 100 + t / 5);
      for (ToneCurve* c : {&red, &green, &blue}) c->Clamp();
      for (ToneCurve* c : {&red, &green, &blue}) c->Smooth(40);
      break;
    case 1:  // the three bulges come before the three lines
      red.AddParabola(15 * t / 10);
      green.AddParabola(t / 2);
      blue.AddParabola(-14 * t / 10);
      red.ApplyLinear(0, 100);
      green.ApplyLinear(0, 100 - 12 * t / 150);
      blue.ApplyLinear(0, 100 - t / 5);
      break;
    case 2:
      red.AddParabola(-9 * t / 10);
      green.AddParabola(-(t / 2));
      blue.AddParabola(t);
      break;
    case 3:
      red.AddParabola(-23 * t / 10);
      green.AddParabola(-15 * t / 10);
      blue.AddParabola(0);
      red.ApplyLinear(0, 100 - 23 * t / 150);
      green.ApplyLinear(0, 100 - t / 10);
      blue.ApplyLinear(0, 100);
      break;
    case 4:
      red.AddParabola(8 * t / 10);
      green.AddParabola(t / 5);
      blue.AddParabola(-6 * t / 10);
      break;
    case 5:
      red.AddParabola(11 * t / 10);
      green.AddParabola(-(t / 10));
      blue.AddParabola(-14 * t / 10);
      break;
    case 6:
      red.AddParabola(11 * t / 10);
      green.AddParabola(-(t / 10));
      blue.AddParabola(-14 * t / 10);
      red.ApplyLinear(0, 100);
      green.ApplyLinear(0, 100 - 7 * t / 150);
      blue.ApplyLinear(0, 100 - t / 5);
      break;
    case 7:
      red.AddParabola(t / 5);
      green.AddParabola(-6 * t / 10);
      blue.AddParabola(6 * t / 10);
      break;
    default:  // no such tone: the protected grey level
      break;
  }
}

struct Pixel {
  const int32_t* red;
  const int32_t* green;
  const int32_t* blue;

  void operator()(int32_t& r, int32_t& g, int32_t& b) const {
    const int32_t m = (r + g + b) / 3;
    r = red[m];
    g = green[m];
    b = blue[m];
  }

#if defined(__SSE2__)
  // The same on four pixels of 0..2047 (the frame's input); the sum stays below 2^13.
  void Step4(__m128i& r, __m128i& g, __m128i& b) const {
    using namespace tav::point::lanes;
    const __m128i m = QuotientBy(Add(Add(r, g), b), Divisor(3));
    r = Look(red, m);
    g = Look(green, m);
    b = Look(blue, m);
  }
#endif
};

}  // namespace tav::papertoner

#endif  // TAV_PAPER_TONER_PIXELS_H
