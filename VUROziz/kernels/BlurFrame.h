// The frame the three blur cores run in: where source rows come from, where result rows go,
// and the call's working storage. Images are adapted to it in ImageBlur.cpp; tests adapt
// plain buffers. Nothing here depends on the image record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "BlurPipelines.h"

namespace tav::blur {

struct Area {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

// The part of a source row that one tile holds: columns x0 .. x1 - 1, data the address of
// the plane-0 sample at column x0.
struct RowPiece {
  int64_t x0 = 0, x1 = 0;
  const uint8_t* data = nullptr;
  int64_t planeDistance = 0;
};

// One source row as the reader locked it: the address of the plane-0 sample at column
// `originX`, and the distance to the next plane. Columns are clamped into the image by the
// cores, so only columns originX .. originX + (clamped read width) - 1 are ever read.
// A row that lies in tiles side by side comes as pieces instead (data unused): adjacent, left
// to right, together holding those columns; columns beyond the pieces repeat their end samples.
struct SourceRow {
  const uint8_t* data = nullptr;
  int64_t planeDistance = 0;
  const RowPiece* pieces = nullptr;  // valid until the reader's next Row call
  int32_t pieceCount = 0;
};

class RowReader {
 public:
  virtual ~RowReader() = default;
  // Row y (already clamped into the image), rows requested top to bottom.
  // false: the row has no tile; the core stops and writes nothing.
  virtual bool Row(int32_t y, SourceRow* row) = 0;
  // Another reader over the same rows with its own state, for a band of rows on another
  // thread; nullptr (the default) keeps the core on one thread.
  virtual std::unique_ptr<RowReader> Fork() const { return nullptr; }
  int32_t width = 0, height = 0;   // the image's size, the clamping bounds
  int32_t bytesPerSample = 1;      // 1 or 2
  int32_t originX = 0;             // leftmost column the rows are read from
};

// Where the grey blur writes: plane 0 of each destination row of the rectangle. Row may be
// called from several threads at once (for different rows).
class PlaneWriter {
 public:
  virtual ~PlaneWriter() = default;
  // Address of the sample at column rect.x of row y in plane 0.
  virtual uint8_t* Row(int32_t y) = 0;
  int32_t bytesPerSample = 1;
};

// Where the colour and real blurs write: one row of three planes at a time, samples in the
// destination's size (uint8_t or uint16_t values in 32-bit slots), left to right.
class RunWriter {
 public:
  virtual ~RunWriter() = default;
  virtual void WriteRow(int32_t y, const uint32_t* plane0, const uint32_t* plane1,
                        const uint32_t* plane2) = 0;
  // Another writer into the same rectangle with its own runs, for a band of rows on another
  // thread; nullptr (the default) keeps the core on one thread.
  virtual std::unique_ptr<RunWriter> Fork() const { return nullptr; }
};

// Working storage: 64-byte aligned blocks from malloc, freed with the owner. Allocation goes
// through a replaceable function so tests can make it fail.
using AllocFunction = void* (*)(size_t);
void SetAllocFunctionForTesting(AllocFunction fn);  // nullptr restores malloc

class WorkBlock {
 public:
  WorkBlock() = default;
  WorkBlock(const WorkBlock&) = delete;
  WorkBlock& operator=(const WorkBlock&) = delete;
  ~WorkBlock();
  // false when count * size overflows or the allocation fails.
  bool Allocate(uint64_t count, uint64_t elementSize);
  template <class T> T* As() const { return static_cast<T*>(aligned_); }

 private:
  void* raw_ = nullptr;
  void* aligned_ = nullptr;
};

// Prefetch distance of a level: 0 portable, 64 SSE, 128 SSE2. Only memory traffic depends on it.
int PrefetchBytesForLevel(int level);

// The three cores. Each checks nothing about images; the entries have validated the request
// (rect inside both images, w and h at least 1, depths supported). They return kStatusDone,
// kStatusNoMemory (a block could not be allocated), kStatusBadArea (a size beyond 32-bit
// element counts, or a source row without a tile); on failure nothing has been written.

struct GreyJob {
  Area rect;
  GreyPlan plan;
  GreyPipeline pipeline = GreyPipeline::Plain8;
  int prefetchBytes = 0;
};
int GreyLinearBlur(RowReader& src, PlaneWriter& dst, const GreyJob& job);

struct ColorJob {
  Area rect;
  ColorPlan plan;
  bool fine = false;       // 8-bit source entered as sample << 8, results shifted back
  int prefetchBytes = 0;
  bool vector = false;     // SSE2: four integers per instruction
};
int ColorLinearBlur(RowReader& src, RunWriter& dst, const ColorJob& job);

struct RealJob {
  Area rect;
  const RealKernel* kernel = nullptr;
  RealPath path = RealPath::Eight;
  int prefetchBytes = 0;
  bool vector = false;     // SSE2: four columns per instruction
  // Every pixel has one address in source and destination (the same image, or records over
  // the same tiles): rows go top to bottom in one part, each written after the rows it reads.
  bool sameImage = false;
};
int RealBlur(RowReader& src, RunWriter& dst, const RealJob& job);

}  // namespace tav::blur
