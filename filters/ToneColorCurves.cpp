// Curve building and colour offsets of the second tone and colour filters.
#include <algorithm>
#include <cmath>

#include "ToneColorPixels.h"
#include "tavHostInterface.h"

namespace tav::tone {

int ReadClamped(tavHostInterface& host, const char* name, int32_t* member, int32_t lo, int32_t hi) {
  int v = 0;
  const int status = host.getIntParameter(name, &v);
  if (status == 0) *member = v < lo ? lo : v > hi ? hi : v;
  return status;
}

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
  curve.SetLinear(0, 100 + brightness / 2);
  curve.ApplyLinear(1024, 100 + contrast);
  curve.Clamp();
  curve.SmoothMax(5 * protectShadows);
  curve.SmoothMin(5 * protectHighlights);
}

namespace {

// A colour channel as a byte: 255 x channel truncated; a channel outside 0..1 (another host) or
// not a number is first brought to the nearest end (NaN to 0).
int32_t ChannelByte(double c) {
  if (!(c > 0.0)) return 0;
  if (c > 1.0) c = 1.0;
  return int32_t(c * 255.0);
}

}  // namespace

ColorOffsets OffsetsOfColor(const tavColor& color) {
  const int32_t cR = ChannelByte(color.red), cG = ChannelByte(color.green), cB = ChannelByte(color.blue);
  const int32_t m = (cR + cG + cB) / 3;
  return {8 * (2 * cR - m) / 3, 8 * (2 * cG - m) / 3, 8 * (2 * cB - m) / 3};
}

void BuildColorStylizerContrastCurve(ToneCurve& curve, int32_t contrast) {
  curve.Reset();
  curve.SetLinear(1200, 2 * contrast + 100);
  curve.Clamp();
  curve.Smooth(3 * std::min(contrast, 130 - contrast) + 10);
}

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
