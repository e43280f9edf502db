// Images over test-owned buffers, poisoned around and between the pixels so that a stray
// write shows up as a changed byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tavImage.h"

namespace blurtest {

constexpr uint8_t kPoison = 0xA5;

class TestImage {
 public:
  // A one-tile image of width x height at the origin; rows padded to a multiple of 16 bytes
  // plus 16, planes 16-byte aligned with a gap, the whole buffer poisoned.
  TestImage(int32_t width, int32_t height, tavColorMode mode, int32_t bytesPerSample)
      : width_(width), height_(height), bps_(bytesPerSample) {
    planes_ = mode == tavColorModeGray ? 1 : (mode == tavColorModeCMYK ? 4 : 3);
    rowStride_ = (int64_t(width) * bps_ + 15) / 16 * 16 + 16;
    planeDistance_ = rowStride_ * height + 32;
    bytes_.assign(size_t(planeDistance_ * planes_ + 64), kPoison);
    image_ = tavImageCreate4Buffer(tavSize{width, height}, tavRect{0, 0, width, height}, mode, bps_, rowStride_,
                                   planeDistance_, bytes_.data(), 1);
    data_ = image_->data[0];
  }
  ~TestImage() { tavImageFree(image_); }
  TestImage(const TestImage&) = delete;
  TestImage& operator=(const TestImage&) = delete;

  _tavImage* get() const { return image_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t planes() const { return planes_; }

  uint8_t* At(int p, int x, int y) { return data_ + p * planeDistance_ + y * rowStride_ + x * bps_; }
  uint32_t Get(int p, int x, int y) {
    if (bps_ == 1) return *At(p, x, y);
    uint16_t v;
    std::memcpy(&v, At(p, x, y), 2);
    return v;
  }
  void Set(int p, int x, int y, uint32_t v) {
    if (bps_ == 1) {
      *At(p, x, y) = uint8_t(v);
    } else {
      const uint16_t s = uint16_t(v);
      std::memcpy(At(p, x, y), &s, 2);
    }
  }
  template <class Fn> void Fill(Fn fn) {
    for (int p = 0; p < planes_; ++p)
      for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) Set(p, x, y, fn(p, x, y));
  }
  std::vector<uint32_t> Row(int p, int y) {
    std::vector<uint32_t> out;
    for (int x = 0; x < width_; ++x) out.push_back(Get(p, x, y));
    return out;
  }
  // Every byte of the planes from the first sample on, padding and gaps included.
  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(data_, data_ + planeDistance_ * planes_); }

 private:
  int32_t width_, height_, bps_, planes_;
  int64_t rowStride_, planeDistance_;
  std::vector<uint8_t> bytes_;
  _tavImage* image_ = nullptr;
  uint8_t* data_ = nullptr;
};

// A reproducible sample pattern that is not smooth, for level and placement comparisons.
inline uint32_t Pattern(int p, int x, int y, int bps) {
  const uint32_t v = uint32_t(x * 2654435761u ^ (y + 7) * 40503u ^ (p + 3) * 977u);
  return bps == 1 ? (v >> 7) & 0xFF : (v >> 3) & 0xFFFF;
}

}  // namespace blurtest
