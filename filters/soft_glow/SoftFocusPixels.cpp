// Curves, tints, styles and jitter ranges of Glamour, Fog, Dynamic Skin Softener, Duplex and
// Classical Soft Focus, apart from the filter classes so that the thumbnails drawn at build time
// use them too.
#include "SoftFocusPixels.h"

#include <vector>

#include "PointFilter.h"

namespace tav::glow {

// Temperature moves the red and blue gammas in opposite directions by half its value and green a
// quarter as far as red: 100 gives 50, 88 and 150, -100 gives 150, 112 and 50.
void BuildGlamourCurves(ToneCurve& base, ToneCurve& red, ToneCurve& green, ToneCurve& blue, int32_t temperature) {
  base.Reset();
  base.Gamma(100);
  base.Clamp();
  red.Reset();
  red.Gamma(100 - temperature / 2);
  red.Clamp();
  green.Reset();
  green.Gamma(100 - temperature / 8);
  green.Clamp();
  blue.Reset();
  blue.Gamma(100 + temperature / 2);
  blue.Clamp();
}

// The static vector is filled once and never resized, so the returned pointer stays valid for
// later calls. int16_t is wide enough because SoftBand never exceeds its x in magnitude.
const int16_t* SoftBandTable::Get() {
  static const std::vector<int16_t> table = [] {
    std::vector<int16_t> t(size_t(kMaxK) * kRow);
    for (int32_t k = 1; k <= kMaxK; ++k)
      for (int32_t x = -kMaxBand; x <= kMaxBand; ++x) t[size_t((k - 1) * kRow + x + kMaxBand)] = int16_t(SoftBand(x, k));
    return t;
  }();
  return table.data();
}

// Strength 0..100 keeps 1/7 to 3/7 of each channel's distance from the mean, and a grey stays as
// it is. Pure red (255, 0, 0) at 100 has m = 85 and gives 157, 49, 49.
void DuplexTint(int32_t r8, int32_t g8, int32_t b8, int32_t strength, int32_t tint[3]) {
  const int32_t m = (r8 + g8 + b8) / 3;
  const int32_t k = strength + 50;
  tint[0] = m + ((r8 - m) * k) / 350;
  tint[1] = m + ((g8 - m) * k) / 350;
  tint[2] = m + ((b8 - m) * k) / 350;
}

void BuildDuplexCurves(ToneCurve& protect, ToneCurve& contrast, ToneCurve& diffusion, int32_t contrastValue,
                       int32_t diffusionValue, int32_t shadows, int32_t highlights) {
  // Offset 8 sh - 150 and the whole way back to 1024 at the middle.
  tav::point::BuildProtectionCurve(protect, shadows, highlights, 3, 3, 8, 1, -150);
  contrast.Reset();
  contrast.AddMidtoneSplit(3 * contrastValue - 75, 1300);
  contrast.Clamp();
  diffusion.Reset();
  diffusion.Gamma(125 - diffusionValue / 2);
  diffusion.Clamp();
}

SoftFocusStyle SoftFocusStyleOf(int32_t stored, bool builtInHost) {
  // In the built-in host 1..3 become 0..2 and 5..7 become 3..5. Title row 4 lands on 3; title row
  // 0 gives -1, whose remainder -1 takes the last choices below, as style 2 does.
  const int32_t s = !builtInHost ? stored : stored < 5 ? stored - 1 : stored - 2;
  const int32_t v = s % 3;  // the remainder takes the sign of s
  return {s, s >= 3, v == 0 ? 150 : v == 1 ? 250 : 120, v == 0 ? 4 : v == 1 ? 2 : 1};
}

JitterRange SoftFocusJitter(const SoftFocusStyle& style, int32_t diffusedDetail, double scale) {
  // Factor 150 and detail 50 give r = 150 and h = 75 at scale 1. The floors, 6 here and 2 below,
  // keep r usable as a modulus when slider or scale is near 0.
  const int32_t d = style.f * diffusedDetail / 50;
  const int32_t dd = d > 5 ? d : 6;
  const double r = dd * scale, h = (dd >> 1) * scale;
  return {r < 2.0 ? 2 : tav::position::TruncSat(r), h < 2.0 ? 2 : tav::position::TruncSat(h)};
}

void BuildSoftFocusCurves(ToneCurve& protect, ToneCurve& soft, ToneCurve& brightness, int32_t strength,
                          int32_t brightnessValue, const SoftFocusStyle& style, int32_t shadows, int32_t highlights) {
  tav::point::BuildProtectionCurve(protect, shadows, highlights, 3, 3, 8, 2, -180);
  // The division comes first, so the slope moves in steps of ten: strength 55 with k = 4 gives
  // 120, and a smoothing of 80 below.
  const int32_t c = 100 + style.k * (strength / 10);
  soft.SetLinear(0, c);
  soft.Clamp();
  soft.Smooth(std::abs(4 * c - 400));
  brightness.Reset();
  brightness.Gamma(100 - brightnessValue / 2);
  brightness.Clamp();
}

}  // namespace tav::glow
