// Test images with poisoned guard bytes around every plane, and a plain reference copy.
#ifndef TAV_TEST_IMAGES_H
#define TAV_TEST_IMAGES_H

#include "tavImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace tavtest {

constexpr uint8_t kPoison = 0xA5;

// One-tile image over a buffer of the test's own. The tile covers the whole image; every plane
// is surrounded by guard bytes and its rows carry padding, all filled with kPoison at first.
// The first sample lies `offset` bytes past a 128-byte boundary (a multiple of 16).
class TestImage {
 public:
  TestImage(tavColorMode mode, int32_t bytes, int32_t width, int32_t height, int32_t offset = 0,
            int32_t rowPad = 16)
      : m_bytes(bytes), m_width(width), m_height(height) {
    m_channels = mode == tavColorModeGray ? 1 : mode == tavColorModeCMYK ? 4 : 3;
    m_rowStride = (int64_t(width) * bytes + rowPad + 15) / 16 * 16;
    m_planeDistance = m_rowStride * height + kGuard;
    m_storage.assign(static_cast<size_t>(kGuard * 2 + 128 + offset + m_planeDistance * m_channels + kGuard), kPoison);
    uint8_t* base = m_storage.data() + kGuard;
    base += (128 - reinterpret_cast<uintptr_t>(base) % 128) % 128;
    m_data = base + offset;
    m_image = tavImageCreate4Buffer(tavSize{width, height}, tavRect{0, 0, width, height}, mode, bytes, m_rowStride,
                                    m_planeDistance, m_data, 1);
  }
  ~TestImage() { tavImageFree(m_image); }
  TestImage(const TestImage&) = delete;
  TestImage& operator=(const TestImage&) = delete;

  _tavImage* get() const { return m_image; }
  int32_t width() const { return m_width; }
  int32_t height() const { return m_height; }
  int32_t bytes() const { return m_bytes; }
  int32_t channels() const { return m_channels; }
  const std::vector<uint8_t>& storage() const { return m_storage; }
  std::vector<uint8_t>& storage() { return m_storage; }

  uint8_t* At(int32_t k, int32_t x, int32_t y) const {
    return m_data + k * m_planeDistance + y * m_rowStride + x * m_bytes;
  }
  uint32_t Get(int32_t k, int32_t x, int32_t y) const {
    if (m_bytes == 1) return *At(k, x, y);
    uint16_t v;
    std::memcpy(&v, At(k, x, y), 2);
    return v;
  }
  void Set(int32_t k, int32_t x, int32_t y, uint32_t v) {
    if (m_bytes == 1) {
      *At(k, x, y) = static_cast<uint8_t>(v);
    } else {
      const uint16_t s = static_cast<uint16_t>(v);
      std::memcpy(At(k, x, y), &s, 2);
    }
  }
  // Random samples in every pixel of every plane; padding and guards keep the poison.
  void FillRandom(uint32_t seed) {
    std::mt19937 rng(seed);
    for (int32_t k = 0; k < m_channels; ++k)
      for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x) Set(k, x, y, rng() & (m_bytes == 1 ? 0xFFu : 0xFFFFu));
  }

 private:
  static constexpr int64_t kGuard = 64;
  int32_t m_bytes, m_width, m_height, m_channels = 0;
  int64_t m_rowStride = 0, m_planeDistance = 0;
  std::vector<uint8_t> m_storage;
  uint8_t* m_data = nullptr;
  _tavImage* m_image = nullptr;
};

inline uint32_t ConvertSample(uint32_t s, int32_t srcBytes, int32_t dstBytes) {
  if (srcBytes == dstBytes) return s;
  return srcBytes == 1 ? s * 256 : s / 256;
}

// What a copy must leave in dst: planes the mask selects (a grey source: plane 0 for 1 and 7)
// take the source sample at the clamped position, converted; nothing else changes.
inline void ReferenceCopy(const TestImage& src, TestImage& dst, const tavRect& r, const tavPoint& p, int32_t mask) {
  const bool grey = src.channels() == 1;
  for (int32_t k = 0; k < 3; ++k) {
    const bool selected = grey ? (k == 0 && (mask == 1 || mask == 7)) : (mask & (1 << k)) != 0;
    if (!selected) continue;
    for (int32_t j = 0; j < r.h; ++j) {
      const int32_t sy = std::clamp(r.y + j, 0, src.height() - 1);
      for (int32_t i = 0; i < r.w; ++i) {
        const int32_t sx = std::clamp(r.x + i, 0, src.width() - 1);
        dst.Set(k, p.x + i, p.y + j, ConvertSample(src.Get(k, sx, sy), src.bytes(), dst.bytes()));
      }
    }
  }
}

}  // namespace tavtest

#endif  // TAV_TEST_IMAGES_H
