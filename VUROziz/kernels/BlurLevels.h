// The blurs with the implementation level given by the caller instead of the cached one, so
// that tests can run every level's members in one process.
#pragma once

#include <cstdint>

#include "tavImage.h"

namespace tav::blur {

int32_t LinearBlurAtLevel(_tavImage* src, _tavImage* dst, const tavRect* rect, double radius, int32_t level);
int32_t LinearBlurColorAtLevel(_tavImage* src, _tavImage* dst, const tavRect* rect, double radius,
                               int32_t level);
int32_t RealBlurAtLevel(_tavImage* src, _tavImage* dst, const tavRect* rect, double sigma, int32_t level);

}  // namespace tav::blur
