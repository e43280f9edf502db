// Small planar images for the filter-object tests: owned records over one tile, with sample
// access by plane and image position.
#ifndef TESTS_FILTEROBJECT_TEST_IMAGES_H
#define TESTS_FILTEROBJECT_TEST_IMAGES_H

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "tavImage.h"

namespace testimg {

struct ImageDeleter {
  void operator()(_tavImage* image) const { tavImageFree(image); }
};
using ImagePtr = std::unique_ptr<_tavImage, ImageDeleter>;

// An image of width x height whose one tile covers `tile` (the whole image when tile.w is 0);
// channels 3 (RGB) or 1 (grey), bytes 1 or 2. Rows carry `pad` extra bytes.
inline ImagePtr Make(int32_t width, int32_t height, int32_t channels, int32_t bytes, tavRect tile = {0, 0, 0, 0},
                     int32_t pad = 0) {
  if (tile.w == 0) tile = tavRect{0, 0, width, height};
  const int64_t rowStride = int64_t(tile.w) * bytes + pad;
  const int64_t plane = rowStride * tile.h;
  uint8_t* buffer = new uint8_t[size_t(plane * channels + 15)]();
  const tavColorMode mode = channels == 1 ? tavColorModeGray : tavColorModeRGB;
  return ImagePtr(tavImageCreate4Buffer(tavSize{width, height}, tile, mode, bytes, rowStride, plane, buffer, 0));
}

inline uint8_t* SampleAt(_tavImage* image, int32_t plane, int32_t x, int32_t y) {
  const int32_t t = 0;
  const int32_t bytes = tavImageBytesPerSample(image);
  return image->data[t] + plane * image->planeDistance[t] + int64_t(y - image->tileRect[t].y) * image->rowStride[t] +
         int64_t(x - image->tileRect[t].x) * bytes;
}

inline uint32_t Get(_tavImage* image, int32_t plane, int32_t x, int32_t y) {
  const uint8_t* p = SampleAt(image, plane, x, y);
  if (tavImageBytesPerSample(image) == 1) return *p;
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

inline void Set(_tavImage* image, int32_t plane, int32_t x, int32_t y, uint32_t value) {
  uint8_t* p = SampleAt(image, plane, x, y);
  if (tavImageBytesPerSample(image) == 1) {
    *p = uint8_t(value);
  } else {
    const uint16_t v = uint16_t(value);
    std::memcpy(p, &v, 2);
  }
}

// Sets every sample of the tile: f(plane, x, y).
inline void Fill(_tavImage* image, const std::function<uint32_t(int32_t, int32_t, int32_t)>& f) {
  const tavRect& r = image->tileRect[0];
  for (int32_t k = 0; k < image->channels; ++k)
    for (int32_t y = r.y; y < r.y + r.h; ++y)
      for (int32_t x = r.x; x < r.x + r.w; ++x) Set(image, k, x, y, f(k, x, y));
}

// A repeatable pattern with every sample different from its neighbours.
inline uint32_t Pattern(int32_t k, int32_t x, int32_t y, uint32_t max) {
  return (uint32_t(k) * 7919u + uint32_t(x) * 104729u + uint32_t(y) * 1299709u + uint32_t(x * y) * 31u) % (max + 1);
}

}  // namespace testimg

#endif  // TESTS_FILTEROBJECT_TEST_IMAGES_H
