// The film model: grain layout, tone-range weights, the per-pixel arithmetic and the curve tables.
#include "FilmModel.h"

#include <algorithm>
#include <cmath>

#include "SplineCurve.h"
#include "ToneColorPixels.h"

namespace tav::film {

namespace {

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Truncation toward zero; NaN gives 0, values beyond the range saturate.
inline int32_t TruncSat(double v) { return tav::tone::SaturateToInt32(v); }

}  // namespace

int32_t GrainStartIndex(int32_t yy, int32_t ex) {
  // int32 products and sums that wrap: computed on the unsigned bits, remainders truncating.
  const int32_t q = int32_t(uint32_t(yy) * uint32_t(yy));
  // A negative q gives negative remainders, which wrap in the unsigned sum like the rest. Each
  // column adds 8 because FillGrain reads eight entries per pixel. Row 10 at column 0: 21401300 +
  // 0 + 9 = 21401309, whose low 14 bits give entry 3805.
  const uint32_t sum = uint32_t(q) * 214013u + uint32_t(q % 20) + uint32_t(q % 91) + uint32_t(ex) * 8u;
  return int32_t(sum & 16383u);
}

ToneWeights WeightsOf(int32_t L) {
  ToneWeights w;
  w.h = std::max(0, 100 - (2048 - L) / 6);
  w.s = std::max(0, 100 - (L - 100) / 6);
  // Below 100 the shadow weight passes 100 (L = 0 gives 116), hence the floor of 0 here. L = 400
  // gives 50 shadows, 50 midtones and 0 highlights.
  w.mid = std::max(0, 100 - w.h - w.s);
  return w;
}

GrainRow GrainRowOf(int32_t grainType) {
  switch (grainType) {
    case 0: return {0.2, 0.6, 1.0};
    case 1: return {0.4, 0.9, 2.0};
    case 2: return {0.65, 1.3, 3.0};
    case 3: return {0.7, 1.4, 4.0};
    default: return {0.8, 1.55, 5.0};
  }
}

void FilmModel::Apply(int32_t v[3], const int32_t f[3], const int32_t k[3]) const {
  const int32_t p[3] = {v[0], v[1], v[2]};
  int32_t c[3];
  for (int i = 0; i < 3; ++i) c[i] = tone[protect[p[i]]];

  // Grain, weighted by tone range and faded toward black and white.
  const int32_t L = TruncSat((c[0] + 2 * c[1] + 0.5) / 3);
  // t runs from -1 at black through 0 at mid-grey to nearly 1 at white, so 1 - t * t removes the
  // grain at black and is largest in the middle.
  const float t = float(c[0] + 2 * c[1]) * (1.0f / 3072.0f) - 1.0f;
  const ToneWeights w = WeightsOf(L);
  const int32_t A = (aS * w.s + aH * w.h + aM * w.mid) >> 8;
  const float a = float(A) * (1.0f - t * t) / 1500.0f;
  double g[3];
  for (int i = 0; i < 3; ++i) {
    // Both layers rest at 1024, and 1024 + 3 * 1024 = 4096, so n is 0 where there is no grain.
    const int32_t n = f[i] + 3 * k[i] - 4096;
    double gi = c[i] + double(float(n) * a);
    g[i] = gi < 0.0 ? 0.0 : gi > 2047.0 ? 2047.0 : gi;
  }

  // Brightness and saturation by hue.
  const double Y = (g[0] + 2 * g[1] + g[2]) * 0.25;
  const double dR = std::max(0.0, g[0] - Y), dG = std::max(0.0, g[1] - Y), dB = std::max(0.0, g[2] - Y);
  const double dC = std::max(0.0, Y - g[0]), dM = std::max(0.0, Y - g[1]), dY = std::max(0.0, Y - g[2]);
  const double S = sensitivityRed * dR + sensitivityYellow * dY + sensitivityGreen * dG + sensitivityCyan * dC +
                   sensitivityBlue * dB + sensitivityMagenta * dM;
  // Black would divide by zero, so it keeps factor 1. With g = (1000, 500, 500), Y is 625 and dR
  // 375; a red sensitivity of 20 alone gives S = 7500 and F = 700 / 625 = 1.12.
  const double F = Y == 0.0 ? 1.0 : (S * 0.01 + Y) / Y;
  double h[3];
  for (int i = 0; i < 3; ++i) h[i] = g[i] * F;
  const double Q = dR * wR + dY * wY + dG * wG + dC * wC + dB * wB + dM * wM;
  const double P = Q * 0.008 + 1.0;
  const double Y2 = (h[0] + 2 * h[1]) * 0.3333333432674408;

  // The channel tables, then the strength.
  const double* tables[3] = {redTable, greenTable, blueTable};
  for (int i = 0; i < 3; ++i) {
    // P stretches each channel's distance from Y2, and P = 1 leaves h unchanged. The clamp keeps
    // the index inside the table.
    const int32_t idx = Clamp(TruncSat((h[i] - Y2) * P + Y2 + 0.5), 0, kLevels - 1);
    const double o = tables[i][idx] * 2047;
    const int32_t r = st == 1.0f ? TruncSat(o) : TruncSat(o * double(st) + double(float(p[i]) * oneMinusSt));
    v[i] = Clamp(r, 0, kLevels - 1);
  }
}

void SampleCurve(const CurvePoints& points, int32_t n, double* out) {
  std::vector<double> xy;
  for (const CurvePoint& p : points) {
    if (xy.size() / 2 == size_t(kMaxCurvePoints)) break;
    // Compares with the x of the last point taken, not the last one seen: of x = 0, 50, 40, 60 the
    // 40 is dropped and 60 is kept.
    if (!xy.empty() && double(p.x) <= xy[xy.size() - 2]) continue;
    xy.push_back(p.x);
    xy.push_back(p.y);
  }
  if (xy.empty()) return;
  ComputeCurveTable(int(xy.size() / 2), xy.data(), n, out);
}

void ComposeChannelTables(const std::vector<double> curves[4], std::vector<double> tables[3]) {
  for (int c = 0; c < 3; ++c) {
    const std::vector<double>& own = curves[c + 1];
    for (int32_t i = 0; i < kLevels; ++i) {
      // The tables must already hold kLevels entries. An own value of 0.5 becomes index 1024 of
      // the luminance curve.
      const int32_t k = Clamp(TruncSat(own[i] * 2047 + 0.5), 0, kLevels - 1);
      tables[c][i] = curves[0][k];
    }
  }
}

void BuildToneCurve(ToneCurve& tone, int32_t gamma, int32_t contrast) {
  tone.Reset();
  if (contrast != 0) {
    tone.SetLinear(1024, contrast + 100);
    tone.Clamp();
    if (contrast > 0) tone.Smooth(2 * contrast);
  }
  tone.Gamma(100 - gamma / 2);
  tone.Clamp();
}

}  // namespace tav::film

