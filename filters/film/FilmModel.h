// The film model of the film type designer without the filter around it: the grain table's
// layout, the tone-range weights, the per-pixel arithmetic, and the curve tables built from
// control points. The designer renders with it; the bitmap generator draws the Cross Processing
// thumbnails with it.
#ifndef TAV_FILM_MODEL_H
#define TAV_FILM_MODEL_H

#include <cstdint>
#include <vector>

#include "ToneCurve.h"

namespace tav::film {

inline constexpr int32_t kLevels = 2048;         // entries of every curve table
inline constexpr int32_t kGrainEntries = 16384;  // entries of the grain table
inline constexpr int32_t kMargin = 8;            // grain layers reach this far beyond a call
inline constexpr int32_t kMaxCurvePoints = 20;   // the curve editor's limit

// The first grain table entry of row yy for a layer area starting at column ex; int32 arithmetic
// wraps as the passes' does.
int32_t GrainStartIndex(int32_t yy, int32_t ex);

// What one pass reads of the designer, fixed for the pass.
struct FilmModel {
  int32_t sensitivityRed, sensitivityYellow, sensitivityGreen, sensitivityCyan, sensitivityBlue,
      sensitivityMagenta;
  double wR, wY, wG, wC, wB, wM;  // saturation weights
  int32_t aH, aM, aS;             // grain amounts per tone range
  float st, oneMinusSt;           // strength
  const int32_t* protect;         // protectCurve.zero
  const int32_t* tone;            // toneCurve.zero
  const double* redTable;
  const double* greenTable;
  const double* blueTable;

  // One pixel: p the source's working values, f and k the fine and coarse grain layers'.
  void Apply(int32_t v[3], const int32_t f[3], const int32_t k[3]) const;
};

// The tone-range weights of a grain tone L: shadows, midtones, highlights.
struct ToneWeights {
  int32_t s, mid, h;
};
ToneWeights WeightsOf(int32_t L);

// The grain size: blur sigmas of the fine and the coarse layer at scale 1, and the multiplier;
// any size beyond the list is Extra Coarse.
struct GrainRow {
  double sigmaFine, sigmaCoarse, multiplier;
};
GrainRow GrainRowOf(int32_t grainType);

// A control point of the 160 x 160 curve space, y growing downward.
struct CurvePoint {
  int32_t x, y;
};
using CurvePoints = std::vector<CurvePoint>;

// The spline through the points sampled at n inputs across the width into out, as fractions of
// full scale. At most 20 points are taken; a point that does not lie right of the one taken
// before it is left out (no two points on one x). No points leave out as it was.
void SampleCurve(const CurvePoints& points, int32_t n, double* out);

// Each channel table (red, green, blue): the channel's own curve, then the luminance curve.
void ComposeChannelTables(const std::vector<double> curves[4], std::vector<double> tables[3]);

// The contrast and brightness curve: a line of slope contrast + 100 about 1024 (smoothed when the
// contrast is positive), then the gamma of 100 - gamma / 2 per cent, limited to 0..2047.
void BuildToneCurve(ToneCurve& tone, int32_t gamma, int32_t contrast);

}  // namespace tav::film

#endif  // TAV_FILM_MODEL_H
