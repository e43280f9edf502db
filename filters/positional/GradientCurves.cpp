// The curves of the graduated and bi-colour filters.
#include "GradientCurves.h"

#include <initializer_list>

namespace tav::position {

void BuildGradientCurve(ToneCurve& curve, int pivot, int slope) {
  curve.Reset();
  curve.SetLinear(pivot, slope);
  curve.Clamp();
  curve.Smooth(30);
}

void BuildOutputCurve(ToneCurve& curve) {
  curve.Reset();
  curve.Clamp();
  curve.Smooth(100);
}

void BuildWeightCurve(ToneCurve& curve, int offset) {
  curve.Reset();
  curve.SetLinear(100, 100);
  curve.AddParabola(133);
  if (offset != 0) curve.Offset(offset);
  // At slope 100 the line is the identity, so taking x off leaves the bump plus offset: 66 at the
  // ends and 199 at the peak for offset 66. Clamping first would cut the bump near 2047.
  for (int x = 1; x <= 2047; ++x) curve.zero[x] -= x;
  curve.Clamp();
}

void BuildBandCurves(ToneCurve* const curves[3], const int32_t plateaus[4][3]) {
  for (int c = 0; c < 3; ++c) {
    ToneCurve& curve = *curves[c];
    curve.Reset();
    for (int i = -1000; i <= 3047; ++i) {
      const int band = i <= 509 ? 0 : i <= 1019 ? 1 : i <= 1529 ? 2 : 3;
      curve.zero[i] = plateaus[band][c];
    }
  }
  // Each width over the three channels in turn.
  for (int width : {30, 85, 200})
    for (int c = 0; c < 3; ++c) curves[c]->Smooth(width);
}

void BuildDarkeningCurve(ToneCurve& curve, int slope) {
  curve.Reset();
  curve.SetLinear(400, slope);
  // A slope under 100 puts the line above the identity below the pivot: slope 60 gives 160 at x =
  // 0, which is cut to 0.
  for (int x = 0; x <= 2048; ++x)
    if (curve.zero[x] > x) curve.zero[x] = x;
  curve.Gamma(150);
  curve.Clamp();
}

void ProtectTriples(int32_t levels[3][3], int shadows, int highlights) {
  for (int t = 0; t < 3; ++t) {
    const int32_t sum = levels[t][0] + levels[t][1] + levels[t][2];
    // Each division truncates, so a slider below 8 shifts nothing; {0, -10, -20} with shadows 40
    // becomes {5, -5, -15}.
    const int32_t shift = sum < 0 ? shadows / 8 : -(highlights / 8);
    for (int c = 0; c < 3; ++c) levels[t][c] += shift;
  }
}

void ProtectTriplesScaled(int32_t levels[3][3], int shadows, int highlights) {
  // At shadows 100, -25 becomes -12; no level turns positive, so the second pass leaves these
  // alone.
  for (int t = 0; t < 3; ++t)
    for (int c = 0; c < 3; ++c)
      if (levels[t][c] < 0) levels[t][c] = levels[t][c] * (100 - shadows / 2) / 100;
  for (int t = 0; t < 3; ++t)
    for (int c = 0; c < 3; ++c)
      if (levels[t][c] > 0) levels[t][c] = levels[t][c] * (100 - highlights / 2) / 100;
}

// Levels are stored upper first but bands start from the lower, so row 2 fills the first two.
void BiColorPlateaus(const int32_t levels[3][3], int k1, int k2, int32_t plateaus[4][3]) {
  for (int c = 0; c < 3; ++c) {
    plateaus[0][c] = k1 * levels[2][c];
    plateaus[1][c] = k2 * levels[2][c];
    plateaus[2][c] = k1 * levels[1][c];
    plateaus[3][c] = k1 * levels[0][c];
  }
}

}  // namespace tav::position
