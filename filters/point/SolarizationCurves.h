// Solarization's curves, also drawn outside a filter instance (the thumbnails of its method list
// are rendered with them at build time).
#ifndef TAV_SOLARIZATION_CURVES_H
#define TAV_SOLARIZATION_CURVES_H

#include <cstdint>

#include "ToneCurve.h"

namespace tav::point {

// Solarization: the solarization curve (a tent peaking at input 20 x elapsedTime, squared,
// limited, smoothed) and the contrast curve (1.2 times as steep through 1024, smoothed).
// saturation must already lie in 0..100; method is the list index (above 6: black and white,
// whose steepness follows the saturation).
void BuildSolarizationCurves(ToneCurve& solarize, ToneCurve& contrast, int32_t elapsedTime, int32_t saturation,
                             int32_t method);

}  // namespace tav::point

#endif  // TAV_SOLARIZATION_CURVES_H
