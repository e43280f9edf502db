// The image the filter benchmarks render: a whole-image RGB record over a 128-byte-aligned buffer
// with rows of a multiple of 16 bytes, filled with a fixed pseudo-random pattern.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "tavImage.h"

namespace tavbench {

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};

struct BenchImage {
  BenchImage(int32_t width, int32_t height, int32_t bytes) {
    rowStride = (int64_t(width) * bytes + 15) / 16 * 16;
    planeDistance = rowStride * height;
    size = static_cast<size_t>(planeDistance * 3);
    pixels.reset(static_cast<uint8_t*>(std::aligned_alloc(128, size)));
    for (size_t i = 0; i < size; ++i) pixels.get()[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    image = tavImageCreate4Buffer(tavSize{width, height}, tavRect{0, 0, width, height}, tavColorModeRGB, bytes,
                                  rowStride, planeDistance, pixels.get(), 1);
  }
  ~BenchImage() { tavImageFree(image); }
  BenchImage(const BenchImage&) = delete;
  BenchImage& operator=(const BenchImage&) = delete;
  int64_t rowStride, planeDistance;
  size_t size;
  std::unique_ptr<uint8_t, FreeDeleter> pixels;
  _tavImage* image;
};

}  // namespace tavbench
