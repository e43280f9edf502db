// The sweep of preview scales: a filter renders tiles of a preview image at scale 1 / f for
// f = 1..400 from an input that holds only the pixels its GetFilterBounds asked for, as the
// preview hands them over. A kernel that read beyond them would find no tile, which the frame and
// the host's blurs answer with a non-zero status, so every call must return 0.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ipmLUFilter.h"
#include "tavImage.h"

namespace stylizetest {

// A width x height image whose only tile is `tile`, filled with a fixed pattern.
class OneTileImage {
 public:
  OneTileImage(int32_t width, int32_t height, const tavRect& tile, int32_t bytes, uint32_t seed) {
    const int64_t stride = (int64_t(tile.w) * bytes + 15) / 16 * 16;
    const int64_t distance = stride * tile.h;
    m_pixels.assign(size_t(distance * 3 + 16), 0);
    uint32_t s = seed;
    for (uint8_t& b : m_pixels) {
      s = s * 1664525u + 1013904223u;
      b = uint8_t(s >> 24);
    }
    m_image = tavImageCreate4Buffer(tavSize{width, height}, tile, tavColorModeRGB, bytes, stride, distance,
                                    m_pixels.data(), 1);
  }
  ~OneTileImage() { tavImageFree(m_image); }
  OneTileImage(const OneTileImage&) = delete;
  OneTileImage& operator=(const OneTileImage&) = delete;
  _tavImage* get() const { return m_image; }

 private:
  std::vector<uint8_t> m_pixels;
  _tavImage* m_image;
};

// Renders the rectangles of a 240 x 180 preview image at every factor; render(call) runs the
// filter's Filter (or a member). With oneRectPerFactor the three rectangles take turns from factor
// to factor (for kernels whose calls are costly). Returns the number of calls that did not return 0.
template <typename Render>
int SweepPreviewScales(ipmLUFilter& filter, int32_t bytes, const Render& render, bool oneRectPerFactor = false) {
  constexpr int lastFactor = 400;
  constexpr int32_t kW = 240, kH = 180;
  // Small tiles keep the sweep quick: at the smallest scales a grid kernel counts one cell per pixel.
  const tavRect rects[] = {{100, 70, 20, 14}, {0, 0, 24, 18}, {220, 166, 20, 14}};
  int failures = 0;
  for (int f = 1; f <= lastFactor; ++f) {
    const double scale = 1.0 / f;
    for (int k = 0; k < 3; ++k) {
      if (oneRectPerFactor && k != f % 3) continue;
      const tavRect& rect = rects[k];
      IPM_CALL_GETFILTERBOUNDS bounds{kW, kH, rect, rect, scale};
      filter.GetFilterBounds(&bounds);
      OneTileImage in(kW, kH, bounds.needed, bytes, uint32_t(f * 31 + rect.x));
      OneTileImage out(kW, kH, rect, bytes, 7);
      IPM_CALL_FILTER call{in.get(), out.get(), rect, scale, 4, 0};
      const int status = render(&call);
      if (status != 0) {
        ++failures;
        ADD_FAILURE() << "factor " << f << ", rect at " << rect.x << ", " << rect.y << ": status " << status;
      }
    }
  }
  return failures;
}

}  // namespace stylizetest
