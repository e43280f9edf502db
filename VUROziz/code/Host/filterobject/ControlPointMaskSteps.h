// The steps of the control-point mask, one member per depth, for the mask builder, its tests
// and its benchmark. Each step trusts its arguments: the builder checks them first.
#ifndef TAV_CONTROL_POINT_MASK_STEPS_H
#define TAV_CONTROL_POINT_MASK_STEPS_H

#include <cstdint>

#include "ControlPointMask.h"

// Weight table: 20000 entries, entry i = 10^6 / (floor(i / 5) + 1)^3. Filled once per process.
constexpr int32_t kControlPointWeightCount = 20000;
void InitControlPointWeightTable();
const float* ControlPointWeightTable();  // fills the table on first use

// What the raw mask needs of one point, derived per call.
struct ControlPointKey {
  float cx;       // centre at the working scale
  float cy;
  float falloff;  // F: weight of the distance
  float opacity;
  int32_t kL;     // colour key in the 16-bit terms of the pixels
  int32_t kRG;
  int32_t kGB;
};
ControlPointKey MakeControlPointKey(const ControlPointSample& point, const tavSize& imageSize, double scale);

// Weight-table index of a point's score s: floor(s / 32768) + 1, kept inside the table. Scores
// past the table (points of size near 0 far away, or a degenerate falloff) take the last entry,
// which is negligible beside the base weight.
inline int32_t ControlPointWeightIndex(float score) {
  constexpr float kLast = float(kControlPointWeightCount - 1) * 32768.0f;
  if (!(score < kLast)) return kControlPointWeightCount - 1;
  const int32_t s = score > 0.0f ? int32_t(score) : 0;
  const int32_t index = s / 32768 + 1;
  return index < kControlPointWeightCount - 1 ? index : kControlPointWeightCount - 1;
}

// The refinement curve g of a depth (1: 8-bit, 2: 16-bit) and its constants.
struct MaskRefineConstants {
  int32_t threshold;
  float c1;
  float c2;
};
MaskRefineConstants MaskRefineConstantsFor(int32_t bytesPerSample);
int32_t MaskRefineCurve(int32_t bytesPerSample, int32_t a);

// A one-plane view of a tile: sample (x, y) at base + (y - rect.y) * rowStride + (x - rect.x) * bytes.
struct MaskPlane {
  uint8_t* base;
  int32_t rowStride;
  tavRect rect;
};

// Raw mask over `work` into dst; src is the three planes of the source tile, plane distance
// apart, and reads clamp to width x height (the source image) and to its tile.
void ComputeControlPointMask8(int32_t count, const ControlPointKey* keys, const MaskPlane& src,
                              int64_t planeDistance, int32_t width, int32_t height, float baseEffect,
                              const tavRect& work, const MaskPlane& dst);
void ComputeControlPointMask16(int32_t count, const ControlPointKey* keys, const MaskPlane& src,
                               int64_t planeDistance, int32_t width, int32_t height, float baseEffect,
                               const tavRect& work, const MaskPlane& dst);
// Box average of radius r over rect, in place; reads clamp to the plane's rect.
void BoxBlurMask8(const MaskPlane& plane, const tavRect& rect, int32_t r);
void BoxBlurMask16(const MaskPlane& plane, const tavRect& rect, int32_t r);
// mask = sharp + sign(D) g(|D|) with D = blurred - sharp, over rect.
void RefineControlPointMask8(const MaskPlane& mask, const MaskPlane& blurred, const tavRect& rect);
void RefineControlPointMask16(const MaskPlane& mask, const MaskPlane& blurred, const tavRect& rect);
// Every sample of rect becomes trunc(baseEffect * M), kept in 0..M.
void FillMask8(const MaskPlane& mask, const tavRect& rect, float baseEffect);
void FillMask16(const MaskPlane& mask, const tavRect& rect, float baseEffect);
// Three planes, each a plane distance after the previous one.
struct BlendPlanes {
  MaskPlane plane0;
  int64_t planeDistance;
};
void BlendByMask8(const tavRect& rect, const BlendPlanes& source, const BlendPlanes& filtered,
                  const MaskPlane& mask, const BlendPlanes& output);
void BlendByMask16(const tavRect& rect, const BlendPlanes& source, const BlendPlanes& filtered,
                   const MaskPlane& mask, const BlendPlanes& output);

#endif  // TAV_CONTROL_POINT_MASK_STEPS_H
