// The linear and real blurs of the image suite.
//
// Rules for both blurs (see tavImage.h for the image record and the status codes):
//  - Status 0 done; 80 the rectangle leaves the source or the destination or finds no tile, or
//    the radius (sigma) is negative, not finite or too large; 83 no member writes this
//    source/destination pair; -108 working storage could not be allocated.
//    After any status other than 0 nothing was written.
//  - The rectangle is read and written at the same place in both images; src and dst may be
//    the same image. Source positions outside the image repeat the nearest edge pixel.
//  - Nothing outside the rectangle changes. All implementation levels write identical bytes.
//  - Every result rounded to 8 bits and written into a 16-bit destination is stored times 256,
//    as the copies convert.
//  - No exception leaves these functions.
#ifndef TAV_BLUR_H
#define TAV_BLUR_H

#include <cstdint>

#include "tavImage.h"

// Three box passes of width 2 trunc(radius) + 1 along the rows, then three down the columns.
// Grey sources run the grey pipelines; every other source goes to tavImageLinearBlurColor.
// Radius 0 copies the rectangle (tavImageCopyRect, mask 7). Radii from 512 up give 80.
// A destination without a depth class (CMYK) gives 0 with nothing written.
int32_t tavImageLinearBlur(_tavImage* src, _tavImage* dst, const tavRect* rect, double radius);

// The linear blur of three-plane (RGB, Lab) images: box width 2P + 1 with P the radius rounded
// down (a radius within 1.5e-8 below an integer counts as it), 32-bit sums kept in range by a
// shift plan, one single-precision scale and truncation per sample. Destinations need three
// planes (else 83).
int32_t tavImageLinearBlurColor(_tavImage* src, _tavImage* dst, const tavRect* rect, double radius);

// Gaussian blur of three-plane images with standard deviation sigma, cut where a weight falls to
// 1/256 and at 599 taps per side, in single precision with truncated results. A sigma that
// gives one tap (at most about 0.30028) copies the rectangle. Either image without a depth
// class, or with other than three planes, gives 83.
int32_t tavImageRealBlur(_tavImage* src, _tavImage* dst, const tavRect* rect, double sigma);

#endif  // TAV_BLUR_H
