// Images over test-owned buffers, poisoned around and between the pixels so that a stray
// write shows up as a changed byte.
#pragma once

#include <algorithm>
#include <atomic>
#include <climits>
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

// The same pixels as a TestImage, held in columns x rows tiles of uneven sizes, each in its own
// poisoned buffer. Its region operations hand out the grid of tiles that meet a rectangle, row
// by row, left to right (the built-in ones hand out at most one tile), and count the locks
// still held.
class GridImage {
 public:
  GridImage(int32_t width, int32_t height, tavColorMode mode, int32_t bytesPerSample, int32_t columns, int32_t rows)
      : bps_(bytesPerSample) {
    const int32_t planes = mode == tavColorModeGray ? 1 : 3;
    const std::vector<int32_t> xs = Cuts(width, columns), ys = Cuts(height, rows);
    std::vector<tavRect> rects;
    std::vector<int64_t> strides, distances;
    std::vector<uint8_t*> buffers;
    const std::vector<uint8_t> externals(size_t(columns * rows), 1);
    buffers_.resize(size_t(columns * rows));
    for (int32_t j = 0; j < rows; ++j)
      for (int32_t i = 0; i < columns; ++i) {
        const tavRect r{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
        const int64_t stride = (int64_t(r.w) * bps_ + 15) / 16 * 16 + 16;
        const int64_t distance = stride * r.h + 48;
        std::vector<uint8_t>& b = buffers_[size_t(j * columns + i)];
        b.assign(size_t(distance * planes + 32), kPoison);
        rects.push_back(r);
        strides.push_back(stride);
        distances.push_back(distance);
        buffers.push_back(b.data());
      }
    image_ = tavImageCreate(columns * rows, tavSize{width, height}, mode, bps_, rects.data(), strides.data(),
                            distances.data(), buffers.data(), externals.data());
    image_->procs->LockRegion = &GridLock;
    image_->procs->UnlockRegion = &GridUnlock;
  }
  ~GridImage() { tavImageFree(image_); }
  GridImage(const GridImage&) = delete;
  GridImage& operator=(const GridImage&) = delete;

  _tavImage* get() const { return image_; }
  // Regions locked and not yet unlocked, over every image of this kind.
  static std::atomic<int>& Held() {
    static std::atomic<int> held{0};
    return held;
  }

  void Set(int p, int32_t x, int32_t y, uint32_t v) {
    const tavRect probe{x, y, 1, 1};
    const int32_t t = tavImageFindTile(image_, &probe);
    const tavRect& r = image_->tileRect[t];
    uint8_t* a = image_->data[t] + p * image_->planeDistance[t] + int64_t(y - r.y) * image_->rowStride[t] +
                 int64_t(x - r.x) * bps_;
    if (bps_ == 1) {
      *a = uint8_t(v);
    } else {
      const uint16_t s = uint16_t(v);
      std::memcpy(a, &s, 2);
    }
  }
  template <class Fn> void Fill(Fn fn) {
    for (int p = 0; p < image_->channels; ++p)
      for (int32_t y = 0; y < image_->height; ++y)
        for (int32_t x = 0; x < image_->width; ++x) Set(p, x, y, fn(p, x, y));
  }

 private:
  // The first tile of a row or column is the smallest.
  static std::vector<int32_t> Cuts(int32_t size, int32_t parts) {
    std::vector<int32_t> c{0};
    for (int32_t k = 1; k < parts; ++k) c.push_back(size * k / parts - (k == 1 ? size / (4 * parts) : 0));
    c.push_back(size);
    return c;
  }
  static void GridLock(_tavImage* image, const tavRect* rect, int32_t mode, tavImageRegion* region) {
    std::vector<tavImageTile> tiles;
    int32_t columns = 0, rows = 0, lastY = INT32_MIN;
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (int32_t t = 0; t < image->tileCount; ++t) {
      const tavRect& r = image->tileRect[t];
      if (r.x >= rect->x + rect->w || rect->x >= r.x + r.w || r.y >= rect->y + rect->h || rect->y >= r.y + r.h)
        continue;
      if (r.y != lastY) {
        ++rows;
        columns = 0;
        lastY = r.y;
      }
      ++columns;
      tiles.push_back(tavImageTile{image->data[t], int32_t(image->planeDistance[t]), image->rowStride[t], r});
      x0 = std::min(x0, r.x);
      y0 = std::min(y0, r.y);
      x1 = std::max(x1, r.x + r.w);
      y1 = std::max(y1, r.y + r.h);
    }
    region->mode = mode;
    region->bounds = tavRect{-1, -1, 0, 0};
    region->tileColumns = region->tileRows = 0;
    region->tiles = nullptr;
    ++Held();
    if (tiles.empty()) return;
    region->bounds = tavRect{x0, y0, x1 - x0, y1 - y0};
    region->tileColumns = columns;
    region->tileRows = rows;
    region->tiles = new tavImageTile[tiles.size()];
    std::copy(tiles.begin(), tiles.end(), region->tiles);
  }
  static void GridUnlock(_tavImage*, tavImageRegion* region) {
    --Held();
    delete[] region->tiles;
    region->tiles = nullptr;
    region->bounds = tavRect{-1, -1, 0, 0};
    region->tileColumns = region->tileRows = 0;
  }

  int32_t bps_;
  std::vector<std::vector<uint8_t>> buffers_;
  _tavImage* image_ = nullptr;
};

// A reproducible sample pattern that is not smooth, for level and placement comparisons.
inline uint32_t Pattern(int p, int x, int y, int bps) {
  const uint32_t v = uint32_t(x * 2654435761u ^ (y + 7) * 40503u ^ (p + 3) * 977u);
  return bps == 1 ? (v >> 7) & 0xFF : (v >> 3) & 0xFFFF;
}

}  // namespace blurtest
