#include "SolarizationCurves.h"

namespace tav::point {

void BuildSolarizationCurves(ToneCurve& solarize, ToneCurve& contrast, int32_t elapsedTime, int32_t saturation,
                             int32_t method) {
  const int32_t peak = 20 * elapsedTime;
  const int32_t steepness = method > 6 ? saturation + 140 : 220;
  // A tent that reaches 2048 at the peak and falls by steepness / 100 per step on both sides;
  // inputs outside 0..2047 keep the identity.
  solarize.Reset();
  for (int32_t x = 0; x <= 2047; ++x) {
    const int32_t d = x < peak ? peak - x : x - peak;
    const int32_t v = 2048 - (d * steepness) / 100;
    solarize.zero[x] = v < 0 ? 0 : v;
  }
  solarize.Gamma(200);  // exponent 2: entries below -50 square to positive values, Clamp follows
  solarize.Clamp();
  solarize.Smooth(25);

  contrast.Reset();
  contrast.SetLinear(1024, 120);
  contrast.Clamp();
  contrast.Smooth(120);
}

}  // namespace tav::point
