// The control-point mask and the blend through it.
//
// A filter's result reaches the image only through a grey mask: the maximum sample (255 or
// 65535) takes the filtered value, 0 keeps the source. Without control points the mask is the
// base effect everywhere; with points every mask value is a weighted average of the base effect
// and the points' opacities, smoothed by two box blurs and a step that keeps strong edges.
//
// Rules for the operations below:
//  - Images are three-plane planar images of 24 or 48 bits per pixel; masks are one-plane
//    grey images of the same sample size (8 or 16 bits). Rectangles are in the working-scale
//    pixels of the images, relative to the filter rectangle's origin.
//  - Status 0 done; 83 images of different depths, a depth other than 24 or 48 bits per pixel,
//    or a mask of another sample size; 80 a rectangle that an image's tiles do not hold, a
//    rectangle outside the image at the working scale, or a scale outside 0 < scale <= 1; -108
//    scratch storage could not be allocated; the copy kernel's codes from the mask copy.
//    After any status other than 0 the mask and the output are unchanged.
//  - Nothing takes a lock; the only shared state is the weight table, filled once.
#ifndef TAV_CONTROL_POINT_MASK_H
#define TAV_CONTROL_POINT_MASK_H

#include <cstdint>

#include "tavImage.h"

// One control point as the filter object hands it to the mask: position in full-resolution
// pixels relative to the filter rectangle's origin, relative size, opacity 0..1 and the mean
// colour of the unfiltered image at the point (each 0..1).
struct ControlPointSample {
  int32_t x;
  int32_t y;
  float size;
  float opacity;
  double red;
  double green;
  double blue;
};
static_assert(sizeof(ControlPointSample) == 40, "the point record is 40 bytes");

// out = rect grown by trunc(24 * scale) on every side, clipped to 0..clip. Returns 0.
int32_t ControlPointMarginRect(const tavRect* rect, const tavSize* clip, tavRect* out, double scale);

// out = the smallest rectangle holding a and b; out may be a or b.
void UnionRect(const tavRect* a, const tavRect* b, tavRect* out);

// Writes the mask over rect. imageSize: the filter rectangle at full resolution; source: the
// unfiltered image at the working scale holding rect grown by trunc(24 * scale) (clipped to
// the image); output: the image the blend will write (only its depth is looked at).
int32_t BuildControlPointMask(int32_t count, const ControlPointSample* points, const tavSize* imageSize,
                              const tavRect* rect, _tavImage* source, float baseEffect, double scale,
                              _tavImage* output, _tavImage* mask);

// output = (filtered * m + source * (M - m)) / M over rect; output may be filtered itself.
int32_t BlendByMask(const tavRect* rect, _tavImage* source, _tavImage* filtered, _tavImage* mask,
                    _tavImage* output);

#endif  // TAV_CONTROL_POINT_MASK_H
