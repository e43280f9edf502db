// What the per-pixel objects of the point filters share (FoliagePixels.h, InkPixels.h, ...).
//
// Each object is built once per Filter call from the members that PreFilter set (values and the
// entry of input 0 of each tone curve) and maps the three working values of a pixel in place.
// All values are int32; every division truncates toward zero, also for negative operands, and
// the order of the operations is part of the result: keep it as written. Curves are read through
// the entry of input 0, for inputs -2048..4094.
#ifndef TAV_POINT_PIXEL_MATH_H
#define TAV_POINT_PIXEL_MATH_H

#include <cstdint>

namespace tav::point {

inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }
inline int32_t Limit(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace tav::point

#endif  // TAV_POINT_PIXEL_MATH_H
