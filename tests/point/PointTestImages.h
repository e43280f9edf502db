// Three-plane test images for the point filters: one tile or a grid of tiles over test-owned,
// poisoned buffers, and the shared check that every level and every tiling writes the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "PointFrame.h"
#include "tavThreads.h"
#include "tavImage.h"

namespace pointtest {

constexpr uint8_t kPoison = 0xA5;

// Counts of the grid images' region calls, to show that every lock is released.
struct LockCounts {
  int locks = 0;
  int unlocks = 0;
};

// Counted from every thread the frame's bands run on.
struct SharedLockCounts {
  std::atomic<int> locks{0};
  std::atomic<int> unlocks{0};
};

// An image of width x height pixels at the image origin, or at (originX, originY) for an output
// that must cover a rectangle reaching outside the input. Split into columns x rows tiles of
// uneven sizes when either is above 1; such an image locks a region as the grid of tiles that
// meet the rectangle (the built-in images hand out one tile holding all of it, or none).
class TestImage {
 public:
  TestImage(int32_t width, int32_t height, int32_t bytesPerSample, int32_t columns = 1, int32_t rows = 1,
            int32_t originX = 0, int32_t originY = 0, uint8_t poison = kPoison)
      : m_width(width), m_height(height), m_bytes(bytesPerSample), m_ox(originX), m_oy(originY) {
    // Uneven cuts: the first tile of a row or column is the smallest.
    std::vector<int32_t> xs = Cuts(width, columns), ys = Cuts(height, rows);
    const int32_t n = columns * rows;
    std::vector<tavRect> rects;
    std::vector<int64_t> strides, distances;
    std::vector<uint8_t*> buffers;
    std::vector<uint8_t> externals(size_t(n), 1);
    m_buffers.resize(size_t(n));
    for (int32_t j = 0; j < rows; ++j) {
      for (int32_t i = 0; i < columns; ++i) {
        const tavRect r{originX + xs[i], originY + ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
        const int64_t stride = (int64_t(r.w) * m_bytes + 15) / 16 * 16 + 16;
        const int64_t distance = stride * r.h + 48;
        std::vector<uint8_t>& b = m_buffers[size_t(j * columns + i)];
        b.assign(size_t(distance * 3 + 32), poison);
        rects.push_back(r);
        strides.push_back(stride);
        distances.push_back(distance);
        buffers.push_back(b.data());
      }
    }
    m_image = tavImageCreate(n, tavSize{originX + width, originY + height}, tavColorModeRGB, m_bytes, rects.data(),
                             strides.data(), distances.data(), buffers.data(), externals.data());
    // The record's size is the input's: an output placed at a negative origin still reports it.
    m_image->width = width;
    m_image->height = height;
    if (n > 1) {
      m_image->procs->LockRegion = &GridLock;
      m_image->procs->UnlockRegion = &GridUnlock;
      Owners().push_back(this);
    }
  }
  ~TestImage() {
    auto& owners = Owners();
    for (size_t i = 0; i < owners.size(); ++i)
      if (owners[i] == this) owners.erase(owners.begin() + long(i));
    tavImageFree(m_image);
  }
  TestImage(const TestImage&) = delete;
  TestImage& operator=(const TestImage&) = delete;

  _tavImage* get() const { return m_image; }
  int32_t bytes() const { return m_bytes; }
  LockCounts counts() const { return LockCounts{m_counts.locks.load(), m_counts.unlocks.load()}; }

  // Sample address of plane p at image pixel (x, y).
  uint8_t* At(int p, int32_t x, int32_t y) {
    const tavRect probe{x, y, 1, 1};
    const int32_t t = tavImageFindTile(m_image, &probe);
    if (t < 0) {
      ADD_FAILURE() << "no tile at " << x << ", " << y;
      static uint8_t nowhere[8];
      return nowhere;
    }
    const tavRect& r = m_image->tileRect[t];
    return m_image->data[t] + p * m_image->planeDistance[t] + int64_t(y - r.y) * m_image->rowStride[t] +
           int64_t(x - r.x) * m_bytes;
  }
  uint32_t Get(int p, int32_t x, int32_t y) {
    uint8_t* a = At(p, x, y);
    if (m_bytes == 1) return *a;
    uint16_t v;
    std::memcpy(&v, a, 2);
    return v;
  }
  void Set(int p, int32_t x, int32_t y, uint32_t v) {
    uint8_t* a = At(p, x, y);
    if (m_bytes == 1) {
      *a = uint8_t(v);
    } else {
      const uint16_t s = uint16_t(v);
      std::memcpy(a, &s, 2);
    }
  }
  void SetPixel(int32_t x, int32_t y, uint32_t r, uint32_t g, uint32_t b) {
    Set(0, x, y, r);
    Set(1, x, y, g);
    Set(2, x, y, b);
  }
  // Random samples over the whole range, from a fixed seed.
  void FillRandom(uint32_t seed) {
    std::mt19937 rng(seed);
    for (int p = 0; p < 3; ++p)
      for (int32_t y = m_oy; y < m_oy + m_height; ++y)
        for (int32_t x = m_ox; x < m_ox + m_width; ++x) Set(p, x, y, m_bytes == 1 ? rng() & 0xFF : rng() & 0xFFFF);
  }
  void Fill(uint32_t r, uint32_t g, uint32_t b) {
    for (int32_t y = m_oy; y < m_oy + m_height; ++y)
      for (int32_t x = m_ox; x < m_ox + m_width; ++x) SetPixel(x, y, r, g, b);
  }
  // Every buffer byte, padding and poison included.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> all;
    for (const auto& b : m_buffers) all.insert(all.end(), b.begin(), b.end());
    return all;
  }
  // Pixel values of all three planes over a rectangle, row by row.
  std::vector<uint32_t> Pixels(const tavRect& r) {
    std::vector<uint32_t> v;
    for (int32_t y = r.y; y < r.y + r.h; ++y)
      for (int32_t x = r.x; x < r.x + r.w; ++x)
        for (int p = 0; p < 3; ++p) v.push_back(Get(p, x, y));
    return v;
  }

 private:
  static std::vector<int32_t> Cuts(int32_t size, int32_t parts) {
    std::vector<int32_t> c{0};
    int32_t left = size;
    for (int32_t k = parts; k > 1; --k) {
      const int32_t piece = left / k - (k > 2 ? 1 : 0) * (left / (3 * k));
      c.push_back(c.back() + (piece > 0 ? piece : 1));
      left = size - c.back();
    }
    c.push_back(size);
    return c;
  }
  static std::vector<TestImage*>& Owners() {
    static std::vector<TestImage*> owners;
    return owners;
  }
  static TestImage* Owner(const _tavImage* image) {
    for (TestImage* t : Owners())
      if (t->m_image == image) return t;
    return nullptr;
  }
  static void GridLock(_tavImage* image, const tavRect* rect, int32_t mode, tavImageRegion* region) {
    TestImage* self = Owner(image);
    ++self->m_counts.locks;
    region->mode = mode;
    region->bounds = tavRect{-1, -1, 0, 0};
    region->tileColumns = region->tileRows = 0;
    region->tiles = nullptr;
    std::vector<tavImageTile> tiles;
    int32_t columns = 0, rows = 0, lastY = INT32_MIN;
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (int32_t t = 0; t < image->tileCount; ++t) {
      const tavRect& r = image->tileRect[t];
      const bool meets = r.x < rect->x + std::max(rect->w, 1) && rect->x < r.x + r.w &&
                         r.y < rect->y + std::max(rect->h, 1) && rect->y < r.y + r.h;
      if (!meets) continue;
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
    if (tiles.empty()) return;
    region->bounds = tavRect{x0, y0, x1 - x0, y1 - y0};
    region->tileColumns = columns;
    region->tileRows = rows;
    region->tiles = new tavImageTile[tiles.size()];
    std::copy(tiles.begin(), tiles.end(), region->tiles);
  }
  static void GridUnlock(_tavImage* image, tavImageRegion* region) {
    TestImage* self = Owner(image);
    if (self) ++self->m_counts.unlocks;
    delete[] region->tiles;
    region->tiles = nullptr;
    region->bounds = tavRect{-1, -1, 0, 0};
    region->tileColumns = region->tileRows = 0;
  }

  int32_t m_width, m_height, m_bytes, m_ox, m_oy;
  std::vector<std::vector<uint8_t>> m_buffers;
  _tavImage* m_image = nullptr;
  SharedLockCounts m_counts;
};

// Runs one member of a filter: level (1, 2, 3), input, output, rectangle; returns the status.
using RunMember = std::function<int32_t(int32_t level, _tavImage* in, _tavImage* out, const tavRect& rect)>;

// Every member of a pixel arithmetic, through the frame with a cancel query that never fires.
template <typename Pixel>
RunMember FrameMembers(const Pixel& pixel) {
  return [pixel](int32_t level, _tavImage* in, _tavImage* out, const tavRect& rect) -> int32_t {
    using namespace tav::point;
    const auto never = [] { return false; };
    const bool wide = tavImageBytesPerSample(in) == 2;
    switch (level) {
      case kTavLevelSSE2:
        return wide ? RunRows<kTavLevelSSE2, uint16_t>(in, out, rect, never, pixel)
                    : RunRows<kTavLevelSSE2, uint8_t>(in, out, rect, never, pixel);
      case kTavLevelSSE:
        return wide ? RunRows<kTavLevelSSE, uint16_t>(in, out, rect, never, pixel)
                    : RunRows<kTavLevelSSE, uint8_t>(in, out, rect, never, pixel);
      default:
        return wide ? RunRows<kTavLevelPortable, uint16_t>(in, out, rect, never, pixel)
                    : RunRows<kTavLevelPortable, uint8_t>(in, out, rect, never, pixel);
    }
  };
}

// The shared identity check: on random images (fixed seed) of 8 and 16 bits, over a rectangle
// that reaches past every edge of the input, the portable, SSE and SSE2 members write identical
// bytes, an input split into a grid of tiles gives the same bytes as one tile, and rows split
// over 8 threads the same bytes as one thread. Every pixel of the rectangle is written: an output
// poisoned differently gives the same pixels.
// gridInput false keeps to inputs of one tile, for filters whose host blur reads each row from one
// tile (it answers 80 to rows spread over several); wholeImage runs over exactly the image, for
// filters whose host blur also needs the rectangle inside it.
inline void ExpectLevelsAndTilesAgree(const RunMember& run, uint32_t seed = 20261213, bool gridInput = true,
                                      bool wholeImage = false) {
  constexpr int32_t kW = 157, kH = 83;
  const tavRect rect = wholeImage ? tavRect{0, 0, kW, kH} : tavRect{-5, -2, kW + 9, kH + 4};
  struct RestoreThreads {
    ~RestoreThreads() { tav::SetThreadCount(0); }
  } restore;
  for (int32_t bytes : {1, 2}) {
    SCOPED_TRACE(bytes == 1 ? "8-bit" : "16-bit");
    TestImage single(kW, kH, bytes);
    TestImage grid(kW, kH, bytes, 3, 2);
    single.FillRandom(seed);
    grid.FillRandom(seed);
    std::vector<uint8_t> reference;
    for (int32_t threads : {1, 8})
    for (int32_t level : {kTavLevelPortable, kTavLevelSSE, kTavLevelSSE2}) {
      for (TestImage* in : {&single, &grid}) {
        if (in == &grid && !gridInput) continue;
        SCOPED_TRACE(testing::Message() << "level " << level << (in == &grid ? ", grid of tiles" : ", one tile")
                                        << ", threads " << threads);
        tav::SetThreadCount(threads);
        TestImage out(rect.w, rect.h, bytes, 1, 1, rect.x, rect.y);
        ASSERT_EQ(0, run(level, in->get(), out.get(), rect));
        if (reference.empty()) {
          reference = out.Bytes();
          TestImage other(rect.w, rect.h, bytes, 1, 1, rect.x, rect.y, uint8_t(~kPoison));
          ASSERT_EQ(0, run(level, in->get(), other.get(), rect));
          EXPECT_EQ(out.Pixels(rect), other.Pixels(rect)) << "pixels left unwritten";
        } else {
          EXPECT_EQ(reference, out.Bytes());
        }
      }
    }
  }
}

}  // namespace pointtest
