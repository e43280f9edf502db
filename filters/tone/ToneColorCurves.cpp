// Curve building and colour offsets of the second tone and colour filters (also built into the
// bitmap generator, which draws thumbnails with them).
#include <algorithm>
#include <cmath>

#include "ToneColorPixels.h"

namespace tav::tone {

// Expects contrast and brightness already remapped to 0..100, as ContrastOnly::PreFilter does.
// Brightness 50 gives no offset; the slider's default of 50 arrives as 75 and gives 12 * 75 - 600
// = 300.
void BuildContrastOnlyCurve(ToneCurve& curve, int32_t contrast, int32_t brightness, int32_t protectShadows,
                            int32_t protectHighlights) {
  curve.Reset();
  curve.Offset(12 * brightness - 600);
  curve.ApplyLinear(1024, ContrastOnlySlope(contrast));
  curve.Clamp();
  curve.SmoothMin(4 * protectHighlights);  // bends the shoulder down
  curve.SmoothMax(4 * protectShadows);     // lifts the toe
}

void BuildContrastColorRangeCurve(ToneCurve& curve, int32_t brightness, int32_t contrast, int32_t protectShadows,
                                  int32_t protectHighlights) {
  curve.Reset();
  // The integer halving rounds towards zero: brightness -25 gives 100 - 12 = 88.
  curve.SetLinear(0, 100 + brightness / 2);
  curve.ApplyLinear(1024, 100 + contrast);
  curve.Clamp();
  curve.SmoothMax(5 * protectShadows);
  curve.SmoothMin(5 * protectHighlights);
}

int32_t ChannelByte(double c) {
  // Written as a negated test so that NaN also gives 0 instead of reaching the integer cast. The
  // cast below truncates: 0.5 becomes 127.
  if (!(c > 0.0)) return 0;
  if (c > 1.0) c = 1.0;
  return int32_t(c * 255.0);
}

// Bytes 100, 80, 50 have the truncated mean 76 and give offsets 330, 224 and 64. A channel below
// half the mean gets a negative offset, while a grey shifts all three channels alike.
ColorOffsets OffsetsOfColor(const tavColor& color) {
  const int32_t cR = ChannelByte(color.red), cG = ChannelByte(color.green), cB = ChannelByte(color.blue);
  const int32_t m = (cR + cG + cB) / 3;
  return {8 * (2 * cR - m) / 3, 8 * (2 * cG - m) / 3, 8 * (2 * cB - m) / 3};
}

void BuildColorStylizerContrastCurve(ToneCurve& curve, int32_t contrast) {
  curve.Reset();
  curve.SetLinear(1200, 2 * contrast + 100);
  curve.Clamp();
  // The amount peaks at contrast 65 and falls again beyond it: 40 gives 130, 65 gives 205, 100
  // gives 100.
  curve.Smooth(3 * std::min(contrast, 130 - contrast) + 10);
}

// A colour byte k of 128 adds no bend. At strength 60, k = 220 gives 552 and k = 20 gives -648.
// Colorize sets split for method 5 only.
void BuildColorizeCurve(ToneCurve& curve, int32_t k, int32_t strength, bool split) {
  curve.Reset();
  curve.AddParabola((strength * (k - 128)) / 10);
  if (split) curve.AddMidtoneSplit(2 * strength, 1024);
  curve.Clamp();
}

// The style decides which inputs count: 0 uses brightness and contrast, 1 uses brightness and
// method, 2 uses everything except method. With another style the curve stays as Reset left it.
void BuildBWToneCurve(ToneCurve& curve, int32_t style, int32_t brightness, int32_t contrast, int32_t method,
                      int32_t protectShadows, int32_t protectHighlights) {
  curve.Reset();
  switch (style) {
    case 0:
      curve.SetLinear(1024, contrast + 80);
      curve.Clamp();
      // The floor of 3 takes effect at contrast 0 and 1; contrast 30 gives 45.
      curve.Smooth(std::max((3 * contrast) / 2, 3));
      curve.Gamma(140 - brightness);
      curve.Clamp();
      break;
    case 1:
      curve.SetLinear(0, brightness + 100);
      curve.Clamp();
      if (method == 0) curve.AddMidtoneSplit(300, 1600);
      if (method == 1) curve.AddMidtoneSplit(200, 1024);
      if (method == 2) curve.AddParabola(200);
      curve.Clamp();
      curve.Smooth(100);
      curve.Smooth(60);
      break;
    case 2:
      // Raising brightness moves the pivot down: 20 puts it at 824. Contrast 25 gives the slope
      // 225.
      curve.SetLinear(1024 - 10 * brightness, 3 * contrast + 150);
      curve.Gamma(140);
      curve.Clamp();
      curve.Smooth(50);
      curve.SmoothMax(2 * protectShadows);  // lifts the toe of the steep line
      curve.SmoothMin(2 * protectHighlights);  // lowers its shoulder
      break;
    default:
      break;
  }
}

void BuildBurntSiennaCurves(ToneCurve* const midtone[3], ToneCurve* const contrast[3], int32_t brightness,
                            int32_t contrastValue) {
  midtone[0]->Reset();
  midtone[0]->AddParabola(225);
  midtone[1]->Reset();
  midtone[1]->AddParabola(75);
  midtone[2]->Reset();
  // Two terms, each rounded on its own: not one parabola of -150.
  midtone[1]->AddParabola(-225);
  // Brightness 40 puts the pivot at 1174, and contrast 50 gives the slope 240; all three channels
  // share both.
  const int32_t pivot = 1024 + 15 * (50 - brightness);
  const int32_t slope = 2 * contrastValue + 140;
  // Pivot and slope of the last step for red, green and blue. This is the only place where the
  // contrast curves differ.
  const int32_t finish[3][2] = {{2048, 80}, {0, 80}, {0, 50}};
  for (int i = 0; i < 3; ++i) {
    contrast[i]->Reset();
    contrast[i]->SetLinear(pivot, slope);
    contrast[i]->Clamp();
    contrast[i]->Smooth(100);
    contrast[i]->ApplyLinear(finish[i][0], finish[i][1]);
  }
}

// Both arrays list red, green, blue; the shared index ties each slope to its curve.
void BuildWarmthCurves(ToneCurve& red, ToneCurve& green, ToneCurve& blue, int32_t warmth) {
  const WarmthSlopes s = SlopesOfWarmth(warmth);
  ToneCurve* curves[3] = {&red, &green, &blue};
  const int32_t slopes[3] = {s.r, s.g, s.b};
  for (int i = 0; i < 3; ++i) {
    curves[i]->Reset();
    curves[i]->SetLinear(0, slopes[i]);
    curves[i]->Clamp();
  }
}

}  // namespace tav::tone
