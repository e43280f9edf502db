// The soft-glow filters' tables, curves and grain sizes, apart from the filter classes so that
// the thumbnails drawn at build time use them too.
#include "SoftGlowPixels.h"

namespace tav::glow {

// Pastel keeps these curves as members and rebuilds them in each PreFilter that is not skipped, so
// each one starts from Reset.
void BuildPastelCurves(ToneCurve& protect, ToneCurve& contrast, ToneCurve& diffusion, int32_t contrastValue,
                       int32_t diffusionValue, int32_t shadows, int32_t highlights) {
  // The protection curve takes input 1024 to 1024 whatever the sliders.
  tav::point::BuildProtectionCurve(protect, shadows, highlights, 6, 6, 3, 1);
  contrast.Reset();
  // The split is 0 at contrast 25 and runs from -125 to 375; the default 70 gives 225.
  contrast.AddMidtoneSplit(5 * contrastValue - 125, 1300);
  contrast.Clamp();
  diffusion.Reset();
  // Diffusion 0..100 lowers the gamma from 125 to 75, passing 100 at 50. The halving truncates, so
  // 50 and 51 give the same curve.
  diffusion.Gamma(125 - diffusionValue / 2);
  diffusion.Clamp();
}

namespace {

// Rows by stored value: 0 and 7 are the title rows of the black-and-white and colour groups.
constexpr OldPhotoStyle kStyles[14] = {
    {false, 550, {1100, 1100, 1100}, {90, 85, 80}, 80, 600, 0, 30},
    {false, 290, {2048, 1530, 0}, {70, 85, 88}, 200, 350, 0, 50},
    {false, 320, {2048, 1530, 0}, {70, 75, 80}, 200, 250, 0, 50},
    {false, 150, {1800, 1300, 800}, {80, 80, 80}, 200, 200, 0, 100},
    {false, 310, {0, 0, 0}, {90, 91, 92}, 200, 200, 0, 100},
    {false, 350, {1600, 1100, 800}, {80, 80, 80}, 80, 200, 0, 200},
    {false, 550, {1100, 1100, 1100}, {90, 85, 80}, 80, 100, 0, 80},
    {true, 550, {1100, 1100, 1100}, {90, 85, 80}, 80, 350, 15, 30},
    {true, 290, {2048, 1530, 0}, {70, 85, 88}, 200, 250, 25, 50},
    {true, 320, {1400, 1400, 1400}, {80, 90, 95}, 200, 100, 30, 50},
    {true, 200, {1200, 1000, 800}, {80, 80, 80}, 200, 400, 15, 50},
    {true, 350, {1600, 1100, 800}, {80, 80, 80}, 80, 200, 15, 200},
    {true, 200, {0, 0, 0}, {95, 100, 108}, 200, 250, 15, 50},
    {true, 550, {1100, 1100, 1100}, {90, 85, 80}, 80, 160, 40, 80},
};

}  // namespace

// Any stored value yields a valid row: negatives use row 0 and values from 14 up use row 7. The
// reference is to static data and does not expire.
const OldPhotoStyle& OldPhotoStyleOf(int32_t style) { return kStyles[style < 0 ? 0 : style >= 14 ? 7 : style]; }

// Gives the two grain sizes m and h, both at least 2 whatever the grain or scale. With factor 100,
// grain 50 and scale 1 a black-and-white row gives h = 106 and m = 212, a colour row h = 100 and m
// = 200.
GrainRange OldPhotoGrain(const OldPhotoStyle& row, int32_t grain, double scale) {
  constexpr int32_t kMost = 1 << 20;  // far beyond any use; keeps the products in range
  const int32_t f = row.grainFactor;
  int32_t m, h;
  if (!row.colour) {
    // The added 6 leaves some grain in black-and-white rows at slider 0: h = 6 and m = 12, where a
    // colour row falls to 2 and 2.
    const int32_t n = ClampTo(tav::position::TruncSat(f * scale), -kMost, kMost) * grain / 50 + 6;
    h = n <= 1 ? 2 : n;
    m = 2 * n <= 1 ? 2 : 2 * n;
  } else {
    m = ClampTo(tav::position::TruncSat(double(2 * grain * f) / 50.0 * scale), -kMost, kMost);
    // The integer division drops the fraction before scaling, while m keeps it, so m need not be
    // twice h: factor 75, grain 1 and scale 4 give m = 12 but h = 4.
    h = ClampTo(tav::position::TruncSat(scale * double(grain * f / 50)), -kMost, kMost);
    if (m <= 1) m = 2;
    if (h <= 1) h = 2;
  }
  return {m, h};
}

// One row sets the slopes and pivots of the three channel curves, and its smoothing is shared by
// them and the brightness curve. The ToneCurve objects behind channels belong to the caller and
// are filled in place.
void BuildOldPhotoCurves(ToneCurve& protect, ToneCurve& brightness, ToneCurve* channels[3], int32_t brightnessValue,
                         int32_t style, int32_t shadows, int32_t highlights) {
  tav::point::BuildProtectionCurve(protect, shadows, highlights, 4, 4, 5, 2);
  const OldPhotoStyle& row = OldPhotoStyleOf(style);
  brightness.Reset();
  brightness.SetLinear(OldPhotoBrightnessPivot(brightnessValue, style), row.brightnessSlope);
  brightness.Clamp();
  brightness.Smooth(row.smoothing);
  for (int c = 0; c < 3; ++c) {
    channels[c]->Reset();
    channels[c]->SetLinear(row.pivot[c], row.slope[c]);
    channels[c]->Clamp();
    channels[c]->Smooth(row.smoothing);
  }
}

// Both results are multiples of 8 and at least 16. Grain 50 at scale 1 gives q4 = 12 and q8 = 6,
// so span 112 and bias 56; grain 0 gives 16 and 16.
GrainSpan MondayMorningGrain(int32_t grain, double scale) {
  constexpr int32_t kMost = 1 << 24;  // far beyond any use; keeps 8 x q4 in range
  int32_t g = tav::position::TruncSat(grain * scale);
  g = ClampTo(g, -kMost, kMost);
  const int32_t q4 = g / 4, q8 = g / 8;
  const int32_t span = q4 + 1 <= 0 ? 16 : 8 * q4 + 16;
  const int32_t bias = q8 >= 1 ? 8 * q8 + 8 : 16;
  return {span, bias};
}

// Starts from the values for styles 1..4 and then changes what the style needs. The colour scale
// is 1 at color 150, and the last value falls from 3000 by 16 per brightness step, to 2200 at 50.
MidnightPixel MidnightPixelOf(const int32_t* protect, const int32_t* contrast, int32_t style, int32_t color,
                              int32_t brightness) {
  MidnightPixel p{protect, contrast, false, (color + 30.0) / 180.0, 2000, 2000, {0, 0, 0}, color,
                  3000 - 16 * brightness};
  static constexpr int32_t kTint[4][3] = {{-6, -3, 7}, {2, 5, -6}, {5, 3, -5}, {3, -5, -6}};
  // This test must come before the table lookup: it takes out 0 and everything above 4, and the
  // next branch takes the negatives, so style - 1 stays within 0..3.
  if (style == 0 || style > 4) {
    p.neutral = true;
  } else if (style < 0) {
    p.A = 30, p.Dv = 180, p.k[0] = p.k[1] = p.k[2] = 1;  // the input's colours, L scaled by (color + 30) / 180
  } else {
    for (int c = 0; c < 3; ++c) p.k[c] = kTint[style - 1][c];
  }
  return p;
}

void BuildMidnightCurves(ToneCurve& protect, ToneCurve& contrast, int32_t contrastValue, int32_t protectShadows,
                         int32_t protectHighlights) {
  tav::point::BuildProtectionCurve(protect, protectShadows, protectHighlights, 4, 8, 5, 2);
  contrast.Reset();
  // The slope rises by one for every four contrast steps: 0 gives 110, 50 gives 122 and 100 gives
  // 135.
  contrast.SetLinear(1024, contrastValue / 4 + 110);
  contrast.Clamp();
  contrast.Smooth(150);
}

void BuildKeyCurves(ToneCurve& protect, ToneCurve& midtone, ToneCurve& gamma, int32_t glow, int32_t protectShadows,
                    int32_t protectHighlights) {
  // The parabola takes all of input 1024's distance back: 1024 maps to 1024.
  tav::point::BuildProtectionCurve(protect, protectShadows, protectHighlights, 6, 6, 3, 1);
  midtone.Reset();
  // The split is fixed, equal to what Pastel uses at contrast 100; of the sliders, only glow and
  // the two protection values shape this filter's curves.
  midtone.AddMidtoneSplit(375, 1300);
  midtone.Clamp();
  gamma.Reset();
  // Glow 0..100 lowers the gamma from 175 to 125, so it stays above 100 throughout.
  gamma.Gamma(175 - glow / 2);
  gamma.Clamp();
}

void BuildInfraredCurves(ToneCurve& protect, ToneCurve& contrast, int32_t method, int32_t protectShadows,
                         int32_t protectHighlights) {
  // Methods above 4 use the smaller factor for both ends of the protection curve. The contrast
  // curve below is the same for every method and slider value.
  const int32_t a = method > 4 ? 3 : 5;
  tav::point::BuildProtectionCurve(protect, protectShadows, protectHighlights, a, a, 4, 2);
  contrast.Reset();
  contrast.SetLinear(1024, 200);
  contrast.Clamp();
  contrast.Smooth(250);
}

}  // namespace tav::glow
