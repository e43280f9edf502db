// Plain planar buffers adapted to the blur frame, for tests of the cores without images.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "BlurFrame.h"

namespace blurtest {

// A planar image in one buffer: planes of height rows of width samples, no padding.
struct Planes {
  int32_t width = 0, height = 0, planes = 1, bytesPerSample = 1;
  // Samples wider than one byte are stored in the machine's byte order, as Get and Set copy them
  // with memcpy.
  std::vector<uint8_t> bytes;

  Planes(int32_t w, int32_t h, int32_t np, int32_t bps, uint32_t fill = 0)
      : width(w), height(h), planes(np), bytesPerSample(bps), bytes(size_t(w) * h * np * bps) {
    // Filling through Set writes whole samples, so a 16-bit fill such as 0x0102 keeps both its
    // bytes.
    for (int p = 0; p < np; ++p)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Set(p, x, y, fill);
  }
  int64_t RowStride() const { return int64_t(width) * bytesPerSample; }
  int64_t PlaneDistance() const { return RowStride() * height; }
  // With width 5, height 3 and 2-byte samples, a row is 10 bytes and a plane 30, so At(1, 2, 1) is
  // byte 30 + 10 + 4 = 44. Indices must be in range: x equal to width already lands on the next
  // row.
  uint8_t* At(int p, int x, int y) { return bytes.data() + p * PlaneDistance() + y * RowStride() + x * bytesPerSample; }
  uint32_t Get(int p, int x, int y) {
    if (bytesPerSample == 1) return *At(p, x, y);
    uint16_t v;
    std::memcpy(&v, At(p, x, y), 2);
    return v;
  }
  // Keeps only the low bits that fit: 0x1FF is stored as 0xFF in a one-byte sample.
  void Set(int p, int x, int y, uint32_t v) {
    if (bytesPerSample == 1) {
      *At(p, x, y) = uint8_t(v);
    } else {
      const uint16_t s = uint16_t(v);
      std::memcpy(At(p, x, y), &s, 2);
    }
  }
  std::vector<uint32_t> Row(int p, int y) {
    std::vector<uint32_t> out;
    for (int x = 0; x < width; ++x) out.push_back(Get(p, x, y));
    return out;
  }
};

class PlainReader : public tav::blur::RowReader {
 public:
  // Holds a reference, so img must outlive the reader.
  explicit PlainReader(Planes& img) : img_(img) {
    width = img.width;
    height = img.height;
    bytesPerSample = img.bytesPerSample;
    originX = 0;
  }
  bool Row(int32_t y, tav::blur::SourceRow* row) override {
    // Points into the image itself without copying; the same row of plane p lies p * planeDistance
    // bytes further on.
    row->data = img_.At(0, 0, y);
    row->planeDistance = img_.PlaneDistance();
    return true;
  }

 private:
  Planes& img_;
};

class PlainPlaneWriter : public tav::blur::PlaneWriter {
 public:
  PlainPlaneWriter(Planes& img, int32_t x) : img_(img), x_(x) { bytesPerSample = img.bytesPerSample; }
  // Column x_ of plane 0 is the start of the row handed out, so the caller's sample 0 lands there.
  uint8_t* Row(int32_t y) override { return img_.At(0, x_, y); }

 private:
  Planes& img_;
  int32_t x_;
};

class PlainRunWriter : public tav::blur::RunWriter {
 public:
  PlainRunWriter(Planes& img, int32_t x, int32_t w) : img_(img), x_(x), w_(w) {}
  void WriteRow(int32_t y, const uint32_t* p0, const uint32_t* p1, const uint32_t* p2) override {
    const uint32_t* planes[3] = {p0, p1, p2};
    // The image needs at least three planes, and each input w_ values; with x_ = 4 and w_ = 3,
    // columns 4 to 6 are written.
    for (int p = 0; p < 3; ++p)
      for (int32_t k = 0; k < w_; ++k) img_.Set(p, x_ + k, y, planes[p][k]);
  }

 private:
  Planes& img_;
  int32_t x_, w_;
};

}  // namespace blurtest
