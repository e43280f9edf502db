// The frame of the multi-pass filter kernels (texture and stylize filters): a kernel builds scratch
// images from the input, fills them in passes and through the host's blurs, and writes the output
// in a last pass. It uses the point frame's pieces throughout (PointFrame.h, PositionalFrame.h):
// the same working values (8-bit s << 3, 16-bit s >> 5; writes limited to 0..2047, so a 16-bit
// sample is at most 65504), the same clamped source reader with its per-level prefetch, the same
// output runs and flushes per level, the same dispatcher (83 for a pair of images the frame cannot
// serve) and the same scratch images.
//
// What this header adds:
//  - RowReader: working values of three planes along a row, positions outside the image or the
//    reader's window repeating the nearest pixel, usable from any start column and row;
//  - Writer: the three working values of each pixel, in order along a row, into output runs;
//  - PointSampler: reads and in-place writes at computed positions, clamped to the window;
//  - Rows: the row loop of a pass, asking the cancel query before each row; a true answer ends
//    that pass only, and the kernel goes on with its later steps (which ask again);
//  - the reach of the host's blurs, for margins that every scale keeps large enough.
//
// Every implementation level computes the same values; the members differ only in prefetching,
// run length and non-temporal stores.
#ifndef TAV_KERNEL_FRAME_H
#define TAV_KERNEL_FRAME_H

#include <cstdint>

#include "PointFilter.h"
#include "PointFrame.h"
#include "PositionalFrame.h"
#include "SoftGlowFrame.h"
#include "tavHostInterface.h"
#include "tavImageKernels.h"

namespace tav::kernel {

using tav::point::HostCancel;
using tav::position::DispatchLoops;  // Filter: 83, or Loop<Level, Sample> of the level in force
using tav::position::GrowClipped;
using tav::position::kStatusNoScratch;
using tav::position::Scratch;
using tav::position::TruncSat;

// ---------------------------------------------------------------------------------------------
// Readers and writers

template <int32_t Level, typename Sample>
class RowReader {
 public:
  using IO = tav::point::SampleIO<Sample>;
  static constexpr int32_t kBytes = IO::kBytes;

  // Reads within window (clamped into the image); every row of it must find a tile (Ok()).
  RowReader(_tavImage* image, const tavRect& window) : m_reader(image, window, kBytes, Level) {}
  bool Ok() const { return m_reader.Ok(); }

  // Places the reader on column x of row y; both may lie outside the window.
  void Start(int32_t x, int32_t y) { m_reader.StartRow(y, x); }
  int32_t Plane(int k) const { return IO::Read(m_reader.Plane(k)); }
  void Read(int32_t v[3]) const {
    const uint8_t* p = m_reader.Sample();
    const ptrdiff_t d = m_reader.PlaneDistance();
    v[0] = IO::Read(p);
    v[1] = IO::Read(p + d);
    v[2] = IO::Read(p + 2 * d);
  }
  void Advance() { m_reader.Advance(); }

 private:
  tavSourceReader m_reader;
};

template <int32_t Level, typename Sample>
class Writer {
 public:
  using IO = tav::point::SampleIO<Sample>;
  using L = tav::point::LevelIO<Level, Sample>;
  static constexpr int32_t kBytes = IO::kBytes;

  // Locks r of dst; false when one tile of dst does not hold r (then nothing is ever written).
  bool Open(_tavImage* dst, const tavRect& r) {
    m_ok = m_guard.Open(dst, r) && tav::point::detail::Holds(m_guard.run.tile.rect, r);
    if (!m_ok) m_guard.run.runCount = 0;
    return m_ok;
  }
  void Start(int32_t x, int32_t y) { tavOutputRunStartRow(&m_guard.run, x, y, kBytes, L::kRunBytes, &L::Flush); }
  void Put(int32_t a, int32_t b, int32_t c) {
    tavOutputRun& run = m_guard.run;
    const size_t at = static_cast<size_t>(run.runCount) * kBytes;
    IO::Write(run.runBuffer[0] + at, a);
    IO::Write(run.runBuffer[1] + at, b);
    IO::Write(run.runBuffer[2] + at, c);
    if (++run.runCount == run.runLimit) L::Flush(&run);
  }

 private:
  tav::point::detail::RunGuard<Level, Sample> m_guard;  // flushes and unlocks when closed
  bool m_ok = false;
};

// Reads and writes single pixels at computed positions: a position is clamped into the image
// and then into the tile that holds it, so a one-tile scratch image repeats its edge pixels.
// Images of several tiles are locked again per pixel that leaves the current tile.
template <typename Sample>
class PointSampler {
 public:
  using IO = tav::point::SampleIO<Sample>;
  static constexpr int32_t kBytes = IO::kBytes;

  PointSampler(_tavImage* image, const tavRect& window, int32_t mode) : m_image(image), m_mode(mode) {
    const tavRect w = tavClampSourceRect(window, image->width, image->height);
    Lock(tavRect{w.x, w.y, w.w, w.h});
    if (m_region.tiles == nullptr) Lock(tavRect{w.x, w.y, 1, 1});
  }
  ~PointSampler() { m_image->procs->UnlockRegion(m_image, &m_region); }
  PointSampler(const PointSampler&) = delete;
  PointSampler& operator=(const PointSampler&) = delete;

  bool Ok() const { return m_region.tiles != nullptr; }

  void Read(int32_t px, int32_t py, int32_t v[3]) {
    const uint8_t* p = At(px, py);
    v[0] = IO::Read(p);
    v[1] = IO::Read(p + m_tile.planeDistance);
    v[2] = IO::Read(p + 2 * static_cast<ptrdiff_t>(m_tile.planeDistance));
  }
  // The three values converted as every write is, stored at once (no runs).
  void Write(int32_t px, int32_t py, int32_t a, int32_t b, int32_t c) {
    uint8_t* p = At(px, py);
    IO::Write(p, a);
    IO::Write(p + m_tile.planeDistance, b);
    IO::Write(p + 2 * static_cast<ptrdiff_t>(m_tile.planeDistance), c);
  }

 private:
  void Lock(const tavRect& r) {
    if (m_locked) m_image->procs->UnlockRegion(m_image, &m_region);
    m_image->procs->LockRegion(m_image, &r, m_mode, &m_region);
    m_locked = true;
    if (m_region.tiles != nullptr) m_tile = m_region.tiles[0];
  }
  static int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
  uint8_t* At(int32_t px, int32_t py) {
    const int32_t cx = Clamp(px, 0, m_image->width - 1);
    const int32_t cy = Clamp(py, 0, m_image->height - 1);
    if (cx < m_tile.rect.x || cy < m_tile.rect.y || cx >= m_tile.rect.x + m_tile.rect.w ||
        cy >= m_tile.rect.y + m_tile.rect.h) {
      const tavImageTile keep = m_tile;
      Lock(tavRect{cx, cy, 1, 1});
      if (m_region.tiles == nullptr) {
        // No tile holds the pixel: keep to the last tile (clamped into it below).
        Lock(keep.rect);
        if (m_region.tiles == nullptr) m_tile = keep;
      }
    }
    const int32_t col = Clamp(px - m_tile.rect.x, 0, m_tile.rect.w - 1);
    const int32_t row = Clamp(py - m_tile.rect.y, 0, m_tile.rect.h - 1);
    return m_tile.data + static_cast<ptrdiff_t>(row) * m_tile.rowStride + static_cast<ptrdiff_t>(col) * kBytes;
  }

  _tavImage* m_image;
  int32_t m_mode;
  bool m_locked = false;
  tavImageRegion m_region{};
  tavImageTile m_tile{};
};

// ---------------------------------------------------------------------------------------------
// Passes

// The row loop of a pass over rows y0 .. y0 + h - 1: the cancel query before each row, then
// row(y). False when the query ended the pass.
template <typename Cancel, typename Row>
bool Rows(int32_t y0, int32_t h, const Cancel& cancel, Row&& row) {
  for (int32_t y = y0; y < y0 + h; ++y) {
    if (cancel()) return false;
    row(y);
  }
  return true;
}

// Sets every sample of a scratch image to 0: for a scratch image made without clearing whose blur
// or copy failed, so that nothing unwritten is ever read. Returns status unchanged.
int32_t ClearUnless(int32_t status, _tavImage* image);

// The part of rect inside a width x height image (w or h 0 when none is): what a blur or copy
// over rect may be given, since the readers repeat the image's edge pixels for the rest.
tavRect InsideImage(const tavRect& rect, int32_t width, int32_t height);

// ---------------------------------------------------------------------------------------------
// Reach of the host's blurs, in pixels beyond the blurred rectangle

// The Gaussian blur of standard deviation sigma: its half-width (0 for a sigma that copies, and
// for a sigma that is negative or not finite, which the blur refuses).
int32_t RealBlurReach(double sigma);

// The linear blur of radius r: three box passes, each reaching trunc(r) further.
int32_t LinearBlurReach(double radius);

// A margin: trunc(k x scale), saturating, or reach when that is larger.
int32_t MarginAtLeast(double k, double scale, int32_t reach);

// A table of count int32 values, filled from the platform generator right after seeding it with
// 0: draws draws per entry, entry = sum(draw % modulus) + offset. Serialised, since the generator
// is process-wide.
void FillNoiseTable(int32_t* table, int32_t count, int32_t draws, int32_t modulus, int32_t offset);

}  // namespace tav::kernel

#endif  // TAV_KERNEL_FRAME_H

// The six loops of a kernel class, made in its source file: Portable, SSE and SSE2 at 8 and 16
// bits (each a member template Loop<Level, Sample>, dispatched by tav::position::DispatchLoops).
#define TAV_KERNEL_LOOPS(Class) TAV_POSITIONAL_LOOPS(Class)
