// The blur cores: gather source rows with edges repeated, run the passes, hand result rows
// to the writer. The levels share every arithmetic step; they differ in prefetching and, at
// SSE2, in doing four lanes per instruction with the same per-lane operations.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "BlurFrame.h"
#include "tavThreads.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace tav::blur {

namespace {

std::atomic<AllocFunction> g_alloc{nullptr};

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline void PrefetchNta(const uint8_t* p) {
#if defined(__SSE2__)
  _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_NTA);
#else
  (void)p;
#endif
}

inline uint32_t LoadSample(const uint8_t* p, int32_t bytesPerSample) {
  if (bytesPerSample == 1) return *p;
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// GatherPlane over a row in pieces of several tiles: the columns are clamped into the pieces
// (which the reader made to hold every column of the image the blur reads), and the reading
// pointer moves on to the next piece where one ends, with a prefetch at each new piece. Kept
// out of line so that the one-tile gather of the callers compiles as it would without it.
template <class Put>
[[gnu::noinline]] void GatherPieces(const RowReader& src, const SourceRow& row, int plane, int64_t x0,
                                    int32_t count, int prefetchBytes, Put put) {
  const int32_t bps = src.bytesPerSample;
  const RowPiece* pieces = row.pieces;
  const RowPiece& first = pieces[0];
  const RowPiece& lastPiece = pieces[row.pieceCount - 1];
  auto at = [&](const RowPiece& pc, int64_t c) {
    return pc.data + plane * pc.planeDistance + static_cast<ptrdiff_t>(c - pc.x0) * bps;
  };
  const int64_t leftEnd = std::min<int64_t>(count, std::max<int64_t>(0, first.x0 - x0));
  const int64_t midEnd = std::max(leftEnd, std::min<int64_t>(count, lastPiece.x1 - x0));
  int64_t i = 0;
  if (leftEnd > 0) {
    const uint32_t edge = LoadSample(at(first, first.x0), bps);
    for (; i < leftEnd; ++i) put(int32_t(i), edge);
  }
  const uintptr_t mask = static_cast<uintptr_t>(prefetchBytes) - 1;
  for (int32_t k = 0; i < midEnd && k < row.pieceCount; ++k) {
    const RowPiece& pc = pieces[k];
    const int64_t end = std::min<int64_t>(midEnd, pc.x1 - x0);
    if (i >= end) continue;
    const uint8_t* p = at(pc, x0 + i);
    if (prefetchBytes > 0) PrefetchNta(p);
    for (; i < end; ++i, p += bps) {
      if (prefetchBytes > 0 && (reinterpret_cast<uintptr_t>(p) & mask) == 0) PrefetchNta(p + prefetchBytes);
      put(int32_t(i), bps == 1 ? uint32_t(*p) : LoadSample(p, 2));
    }
  }
  if (i < count) {
    const uint32_t edge = LoadSample(at(lastPiece, lastPiece.x1 - 1), bps);
    for (; i < count; ++i) put(int32_t(i), edge);
  }
}

// Calls put(i, sample) for columns x0 .. x0 + count - 1 of one plane of a source row,
// every column clamped into the image: the columns left of it repeat column 0, those right of
// it the last column, and the ones between are read in order with the level's prefetch.
template <class Put>
void GatherPlane(const RowReader& src, const SourceRow& row, int plane, int64_t x0, int32_t count,
                 int prefetchBytes, Put put) {
  if (row.pieces != nullptr) {
    GatherPieces(src, row, plane, x0, count, prefetchBytes, put);
    return;
  }
  const int32_t bps = src.bytesPerSample;
  const uint8_t* base = row.data + plane * row.planeDistance;
  const int64_t last = src.width - 1;
  auto at = [&](int64_t c) { return base + static_cast<ptrdiff_t>(c - src.originX) * bps; };
  const int64_t leftEnd = std::min<int64_t>(count, std::max<int64_t>(0, -x0));        // columns < 0
  const int64_t midEnd = std::max(leftEnd, std::min<int64_t>(count, last + 1 - x0));  // columns <= last
  if (prefetchBytes > 0) PrefetchNta(at(Clamp64(x0, 0, last)));
  int64_t i = 0;
  if (leftEnd > 0) {
    const uint32_t edge = LoadSample(at(0), bps);
    for (; i < leftEnd; ++i) put(int32_t(i), edge);
  }
  const uintptr_t mask = static_cast<uintptr_t>(prefetchBytes) - 1;
  if (i < midEnd) {
    for (const uint8_t* p = at(x0 + i); i < midEnd; ++i, p += bps) {
      if (prefetchBytes > 0 && (reinterpret_cast<uintptr_t>(p) & mask) == 0) PrefetchNta(p + prefetchBytes);
      put(int32_t(i), bps == 1 ? uint32_t(*p) : LoadSample(p, 2));
    }
  }
  if (i < count) {
    const uint32_t edge = LoadSample(at(last), bps);
    for (; i < count; ++i) put(int32_t(i), edge);
  }
}

constexpr uint64_t kMaxElements = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

// Parts to split n rows into: one per thread of the pool, each of at least minRows rows.
int32_t PartCount(int64_t n, int64_t minRows) {
  const int64_t most = std::max<int64_t>(1, n / std::max<int64_t>(minRows, 1));
  return int32_t(std::min<int64_t>(tav::ThreadCount(), most));
}

// The first object and parts - 1 forks of it; fewer parts when it cannot fork.
template <class T>
int32_t Forks(T& first, int32_t parts, std::vector<std::unique_ptr<T>>* own, std::vector<T*>* all) {
  all->assign(1, &first);
  for (int32_t p = 1; p < parts; ++p) {
    std::unique_ptr<T> fork = first.Fork();
    if (!fork) break;
    all->push_back(fork.get());
    own->push_back(std::move(fork));
  }
  return int32_t(all->size());
}

// body(part, begin, end) for part p of `parts` covering rows [p n / parts, (p + 1) n / parts),
// over the thread pool; the first status other than done is the result.
template <class Body>
int RunParts(int32_t parts, int64_t n, const Body& body) {
  if (parts <= 1) return body(0, 0, n);
  std::atomic<int> status{kStatusDone};
  tav::ForEachBand(parts, 1, [&](int32_t b, int32_t e, bool) {
    for (int32_t p = b; p < e; ++p) {
      const int r = body(p, n * p / parts, n * (p + 1) / parts);
      int expected = kStatusDone;
      if (r != kStatusDone) status.compare_exchange_strong(expected, r);
    }
  });
  return status.load();
}

// Grey vertical passes over a batch of n columns held side by side (stride 64), all columns
// at once; each column's sums run exactly as a one-column pass would.
void GreyBoxPassColumns(int32_t* buf, int32_t n, int32_t count, int32_t box, int32_t shift,
                        uint32_t* sums) {
  constexpr int32_t kStride = 64;
  for (int32_t c = 0; c < n; ++c) sums[c] = 0;
  for (int32_t i = 0; i < box; ++i)
    for (int32_t c = 0; c < n; ++c) sums[c] += static_cast<uint32_t>(buf[i * kStride + c]);
  for (int32_t i = 0; i < count; ++i) {
    int32_t* out = buf + i * kStride;
    const int32_t* in = buf + (i + box) * kStride;
    const bool more = i + 1 < count;
    for (int32_t c = 0; c < n; ++c) {
      const uint32_t leaving = static_cast<uint32_t>(out[c]);
      out[c] = static_cast<int32_t>(sums[c] >> shift);
      if (more) sums[c] = sums[c] + static_cast<uint32_t>(in[c]) - leaving;
    }
  }
}

void StoreSample(uint8_t* p, int32_t bytesPerSample, uint32_t v) {
  if (bytesPerSample == 1) {
    *p = static_cast<uint8_t>(v);
  } else {
    const uint16_t s = static_cast<uint16_t>(v);
    std::memcpy(p, &s, sizeof s);
  }
}

}  // namespace

void SetAllocFunctionForTesting(AllocFunction fn) { g_alloc.store(fn); }

WorkBlock::~WorkBlock() { std::free(raw_); }

bool WorkBlock::Allocate(uint64_t count, uint64_t elementSize) {
  std::free(raw_);
  raw_ = aligned_ = nullptr;
  if (elementSize != 0 && count > (std::numeric_limits<uint64_t>::max() - 128) / elementSize) return false;
  const uint64_t bytes = count * elementSize + 64;  // used from the first 64-byte boundary above
  if (bytes > std::numeric_limits<size_t>::max()) return false;
  AllocFunction fn = g_alloc.load();
  raw_ = fn ? fn(static_cast<size_t>(bytes)) : std::malloc(static_cast<size_t>(bytes));
  if (!raw_) return false;
  const uintptr_t a = reinterpret_cast<uintptr_t>(raw_);
#if defined(__linux__)
  // Blocks of a whole image's rows are touched once per call; large pages spare most of the
  // page faults of that first touch. Only a hint: failure changes nothing.
  constexpr uintptr_t kHuge = uintptr_t(2) << 20;
  if (bytes >= 4 * kHuge) {
    const uintptr_t from = (a + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (a + bytes) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
#endif
  aligned_ = reinterpret_cast<void*>((a + 64) & ~uintptr_t(63));
  return true;
}

int PrefetchBytesForLevel(int level) { return level == 3 ? 128 : (level == 2 ? 64 : 0); }

// ---------------------------------------------------------------------------------------
// Grey linear blur: rows into a scratch plane of source-sized values, then 64-column batches
// down the scratch plane into the destination.

int GreyLinearBlur(RowReader& src, PlaneWriter& dst, const GreyJob& job) {
  const Area& rc = job.rect;
  const GreyPlan& p = job.plan;
  const int32_t r3 = 3 * p.r;
  const int32_t top = std::max<int32_t>(0, rc.y - r3);
  const int32_t bottom = std::min<int64_t>(src.height, int64_t(rc.y) + rc.h + r3) - 1;
  const int64_t scratchRows = int64_t(bottom) - top + 1;
  const int64_t lineLen = 6 * int64_t(p.r) + rc.w;
  const int64_t batchLen = 64 * (6 * int64_t(p.r) + rc.h);
  if (scratchRows < 1) return kStatusBadArea;
  if (uint64_t(scratchRows) * uint64_t(rc.w) > kMaxElements || uint64_t(batchLen) > kMaxElements ||
      uint64_t(lineLen) > kMaxElements)
    return kStatusBadArea;

  // Rows, then batches of 64 columns, each split over the thread pool with a reader and line
  // buffers per part; the destination rows are plain addresses any part may write.
  std::vector<std::unique_ptr<RowReader>> ownReaders;
  std::vector<RowReader*> readers;
  const int32_t rowParts = Forks(src, PartCount(scratchRows, 16), &ownReaders, &readers);
  const int64_t batches = (int64_t(rc.w) + 63) / 64;
  const int32_t batchParts = PartCount(batches, 1);

  WorkBlock scratchBlock;
  std::vector<WorkBlock> workBlocks(static_cast<size_t>(std::max(rowParts, batchParts)));
  if (!scratchBlock.Allocate(uint64_t(scratchRows) * uint64_t(rc.w), sizeof(uint16_t))) return kStatusNoMemory;
  for (WorkBlock& b : workBlocks)
    if (!b.Allocate(uint64_t(std::max(lineLen, batchLen)), sizeof(int32_t))) return kStatusNoMemory;
  uint16_t* scratch = scratchBlock.As<uint16_t>();
  const GreyPipeline pl = job.pipeline;

  // Rows: source to scratch, results in source-sample terms.
  const int rows = RunParts(rowParts, scratchRows, [&](int32_t part, int64_t begin, int64_t end) {
    int32_t* work = workBlocks[size_t(part)].As<int32_t>();
    RowReader& reader = *readers[size_t(part)];
    for (int32_t y = top + int32_t(begin); y < top + int32_t(end); ++y) {
      SourceRow row;
      if (!reader.Row(y, &row)) return kStatusBadArea;
      GatherPlane(reader, row, 0, int64_t(rc.x) - r3, static_cast<int32_t>(lineLen), job.prefetchBytes,
                  [&](int32_t i, uint32_t s) { work[i] = GreyEnter(pl, s); });
      GreyThreePasses(work, 1, rc.w, p);
      uint16_t* out = scratch + int64_t(y - top) * rc.w;
      for (int32_t k = 0; k < rc.w; ++k) out[k] = static_cast<uint16_t>(GreyLeave(pl, GreyRound(work[k], p)));
    }
    return kStatusDone;
  });
  if (rows != kStatusDone) return rows;

  // Columns: scratch to destination, 64 adjacent columns at a time. Rows outside the image
  // repeat its first or last row, which the scratch plane holds.
  const int32_t lines = 6 * p.r + rc.h;
  const bool widen = pl == GreyPipeline::Fine8 || dst.bytesPerSample > src.bytesPerSample;
  return RunParts(batchParts, batches, [&](int32_t part, int64_t begin, int64_t end) {
    int32_t* work = workBlocks[size_t(part)].As<int32_t>();
    uint32_t sums[64];
    for (int32_t bx = int32_t(begin) * 64; bx < rc.w && bx < int32_t(end) * 64; bx += 64) {
      const int32_t n = std::min<int32_t>(64, rc.w - bx);
      for (int32_t j = 0; j < lines; ++j) {
        const int32_t sy = Clamp(rc.y - r3 + j, 0, src.height - 1);
        const uint16_t* in = scratch + int64_t(sy - top) * rc.w + bx;
        if (job.prefetchBytes > 0 && j + 1 < lines) {
          const int32_t ny = Clamp(rc.y - r3 + j + 1, 0, src.height - 1);
          PrefetchNta(reinterpret_cast<const uint8_t*>(scratch + int64_t(ny - top) * rc.w + bx));
        }
        int32_t* line = work + int64_t(j) * 64;
        for (int32_t c = 0; c < n; ++c) line[c] = GreyEnter(pl, in[c]);
      }
      GreyBoxPassColumns(work, n, rc.h + 4 * p.r, p.box, p.shift, sums);
      GreyBoxPassColumns(work, n, rc.h + 2 * p.r, p.box, p.shift, sums);
      GreyBoxPassColumns(work, n, rc.h, p.box, p.shift, sums);
      for (int32_t j = 0; j < rc.h; ++j) {
        uint8_t* out = dst.Row(rc.y + j) + int64_t(bx) * dst.bytesPerSample;
        const int32_t* line = work + int64_t(j) * 64;
        for (int32_t c = 0; c < n; ++c) {
          const uint32_t v = static_cast<uint32_t>(GreyLeave(pl, GreyRound(line[c], p)));
          // An 8-bit result stored in a 16-bit plane converts as the copies do: times 256.
          StoreSample(out + int64_t(c) * dst.bytesPerSample, dst.bytesPerSample, widen ? v << 8 : v);
        }
      }
    }
    return kStatusDone;
  });
}

// ---------------------------------------------------------------------------------------
// Colour linear blur: every row of the band through three passes into its slot of 3w
// interleaved integers, then three passes down all slots at once.

namespace {

// Columns [0, width) of slots whose rows lie slotLen apart; columns never meet, so a band of
// columns can run on its own.
void ColorVerticalPass(int32_t* slots, int64_t slotLen, int64_t width, int32_t count, int32_t q, int32_t shift,
                       uint32_t* acc, bool vector) {
  std::fill(acc, acc + width, 0u);
  for (int32_t j = 0; j < q; ++j) {
    const int32_t* s = slots + j * slotLen;
    for (int64_t c = 0; c < width; ++c) acc[c] += static_cast<uint32_t>(s[c]);
  }
  for (int32_t j = 0; j < count; ++j) {
    int32_t* out = slots + int64_t(j) * slotLen;
    const int32_t* in = slots + int64_t(j + q) * slotLen;
    const bool more = j + 1 < count;
    int64_t c = 0;
#if defined(__SSE2__)
    if (vector) {
      const __m128i sh = _mm_cvtsi32_si128(shift);
      for (; c + 4 <= width; c += 4) {
        const __m128i leaving = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + c));
        __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + c));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), _mm_sra_epi32(sum, sh));
        if (more) {
          sum = _mm_add_epi32(sum, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c)));
          sum = _mm_sub_epi32(sum, leaving);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + c), sum);
        }
      }
    }
#else
    (void)vector;
#endif
    for (; c < width; ++c) {
      const uint32_t leaving = static_cast<uint32_t>(out[c]);
      out[c] = static_cast<int32_t>(acc[c]) >> shift;
      if (more) acc[c] = acc[c] + static_cast<uint32_t>(in[c]) - leaving;
    }
  }
}

}  // namespace

int ColorLinearBlur(RowReader& src, RunWriter& dst, const ColorJob& job) {
  const Area& rc = job.rect;
  const ColorPlan& cp = job.plan;
  const int32_t P = cp.p;
  const int64_t bandRows = int64_t(rc.h) + 6 * int64_t(P);
  const int64_t bandTop = int64_t(rc.y) - 3 * P;
  const int64_t firstRow = std::max<int64_t>(0, bandTop);
  const int64_t lastRow = std::min<int64_t>(src.height, bandTop + bandRows) - 1;
  const int64_t slotLen = 3 * int64_t(rc.w);
  const int64_t lineLen = int64_t(rc.w) + 6 * int64_t(P);
  if (lastRow < firstRow) return kStatusBadArea;
  if (uint64_t(bandRows) * uint64_t(slotLen) > kMaxElements || uint64_t(3 * lineLen) > kMaxElements)
    return kStatusBadArea;

  // Rows, columns and output rows each split over the thread pool; every part has its own
  // reader, writer and line buffers, and columns or rows of its own.
  std::vector<std::unique_ptr<RowReader>> ownReaders;
  std::vector<RowReader*> readers;
  std::vector<std::unique_ptr<RunWriter>> ownWriters;
  std::vector<RunWriter*> writers;
  const int32_t rowParts = Forks(src, PartCount(lastRow - firstRow + 1, 16), &ownReaders, &readers);
  const int32_t outParts = Forks(dst, PartCount(rc.h, 16), &ownWriters, &writers);
  const int32_t columnParts = PartCount(slotLen, 256);

  WorkBlock store, accBlock;
  std::vector<WorkBlock> lineBlocks(static_cast<size_t>(rowParts)), outBlocks(static_cast<size_t>(outParts));
  if (!store.Allocate(uint64_t(bandRows) * uint64_t(slotLen), sizeof(int32_t)) ||
      !accBlock.Allocate(uint64_t(slotLen), sizeof(uint32_t)))
    return kStatusNoMemory;
  for (WorkBlock& b : lineBlocks)
    if (!b.Allocate(uint64_t(3 * lineLen), sizeof(int32_t))) return kStatusNoMemory;
  for (WorkBlock& b : outBlocks)
    if (!b.Allocate(uint64_t(slotLen), sizeof(uint32_t))) return kStatusNoMemory;
  int32_t* slots = store.As<int32_t>();
  uint32_t* acc = accBlock.As<uint32_t>();

  const int rows = RunParts(rowParts, lastRow - firstRow + 1, [&](int32_t part, int64_t begin, int64_t end) {
    int32_t* lines = lineBlocks[size_t(part)].As<int32_t>();
    RowReader& reader = *readers[size_t(part)];
    for (int64_t y = firstRow + begin; y < firstRow + end; ++y) {
      SourceRow row;
      if (!reader.Row(static_cast<int32_t>(y), &row)) return kStatusBadArea;
      int32_t* slot = slots + (y - bandTop) * slotLen;
      for (int plane = 0; plane < 3; ++plane) {
        int32_t* line = lines + plane * lineLen;
        GatherPlane(reader, row, plane, int64_t(rc.x) - 3 * P, static_cast<int32_t>(lineLen), job.prefetchBytes,
                    [&](int32_t i, uint32_t s) { line[i] = static_cast<int32_t>(job.fine ? s << 8 : s); });
        ColorBoxPass(line, 1, rc.w + 4 * P, cp.q, cp.shift[0]);
        ColorBoxPass(line, 1, rc.w + 2 * P, cp.q, cp.shift[1]);
        ColorBoxPass(line, 1, rc.w, cp.q, cp.shift[2]);
        for (int32_t k = 0; k < rc.w; ++k) slot[3 * int64_t(k) + plane] = line[k];
      }
    }
    return kStatusDone;
  });
  if (rows != kStatusDone) return rows;
  // Rows outside the image repeat the nearest row read.
  for (int64_t y = bandTop; y < firstRow; ++y)
    std::memcpy(slots + (y - bandTop) * slotLen, slots + (firstRow - bandTop) * slotLen, slotLen * 4);
  for (int64_t y = lastRow + 1; y < bandTop + bandRows; ++y)
    std::memcpy(slots + (y - bandTop) * slotLen, slots + (lastRow - bandTop) * slotLen, slotLen * 4);

  RunParts(columnParts, slotLen, [&](int32_t, int64_t begin, int64_t end) {
    int32_t* columns = slots + begin;
    const int64_t width = end - begin;
    ColorVerticalPass(columns, slotLen, width, rc.h + 4 * P, cp.q, cp.shift[3], acc + begin, job.vector);
    ColorVerticalPass(columns, slotLen, width, rc.h + 2 * P, cp.q, cp.shift[4], acc + begin, job.vector);
    ColorVerticalPass(columns, slotLen, width, rc.h, cp.q, cp.shift[5], acc + begin, job.vector);
    return kStatusDone;
  });

  // Output: converted samples, plane by plane.
  return RunParts(outParts, rc.h, [&](int32_t part, int64_t begin, int64_t end) {
    uint32_t* out = outBlocks[size_t(part)].As<uint32_t>();
    uint32_t* outs[3] = {out, out + rc.w, out + 2 * int64_t(rc.w)};
    for (int32_t j = int32_t(begin); j < int32_t(end); ++j) {
      const int32_t* slot = slots + int64_t(j) * slotLen;
      for (int32_t k = 0; k < rc.w; ++k)
        for (int plane = 0; plane < 3; ++plane) {
          const int32_t t = ColorConvert(slot[3 * int64_t(k) + plane], cp.f);
          // A fine result is an 8-bit value; the 16-bit destination takes it times 256.
          outs[plane][k] = job.fine ? static_cast<uint32_t>(t >> 8) << 8 : static_cast<uint32_t>(t);
        }
      writers[size_t(part)]->WriteRow(rc.y + j, outs[0], outs[1], outs[2]);
    }
    return kStatusDone;
  });
}

// ---------------------------------------------------------------------------------------
// Real blur: the rows of the band through the horizontal taps into an intermediate plane
// set, then the vertical taps for each destination row.

namespace {

// out[k] = sum over t of w(t) * in[k + r + t], t ascending, in single precision. The sums of a
// block of outputs stay in registers over a group of taps instead of going through memory once
// per tap, and a group reads few enough rows at a time for the caches to keep up with them; each
// output still starts from 0 and adds its products in tap order, so the bytes are those of one
// output at a time.
void RealTaps(const RealKernel& kern, const float* const* rows, int32_t n, float* out, bool vector) {
  // rows[t + r] points at the input for tap t, aligned with out[0].
  constexpr int32_t kGroup = 16;
  const int32_t taps = 2 * kern.r + 1;
  const float* weights = kern.taps.data() + (kMaxRealRadius - kern.r);  // weights[t + r] is w(t)
  for (int32_t t0 = 0; t0 < taps; t0 += kGroup) {
    const int32_t t1 = std::min(taps, t0 + kGroup);
    const bool first = t0 == 0;
    int32_t k = 0;
#if defined(__SSE2__)
    if (vector) {
      const auto start = [&](int32_t at) { return first ? _mm_setzero_ps() : _mm_loadu_ps(out + at); };
      for (; k + 16 <= n; k += 16) {
        __m128 a0 = start(k), a1 = start(k + 4), a2 = start(k + 8), a3 = start(k + 12);
        for (int32_t t = t0; t < t1; ++t) {
          const __m128 w4 = _mm_set1_ps(weights[t]);
          const float* in = rows[t] + k;
          a0 = _mm_add_ps(a0, _mm_mul_ps(w4, _mm_loadu_ps(in)));
          a1 = _mm_add_ps(a1, _mm_mul_ps(w4, _mm_loadu_ps(in + 4)));
          a2 = _mm_add_ps(a2, _mm_mul_ps(w4, _mm_loadu_ps(in + 8)));
          a3 = _mm_add_ps(a3, _mm_mul_ps(w4, _mm_loadu_ps(in + 12)));
        }
        _mm_storeu_ps(out + k, a0);
        _mm_storeu_ps(out + k + 4, a1);
        _mm_storeu_ps(out + k + 8, a2);
        _mm_storeu_ps(out + k + 12, a3);
      }
      for (; k + 4 <= n; k += 4) {
        __m128 a = start(k);
        for (int32_t t = t0; t < t1; ++t)
          a = _mm_add_ps(a, _mm_mul_ps(_mm_set1_ps(weights[t]), _mm_loadu_ps(rows[t] + k)));
        _mm_storeu_ps(out + k, a);
      }
    }
#else
    (void)vector;
#endif
    for (; k + 4 <= n; k += 4) {
      float a0 = first ? 0.0f : out[k], a1 = first ? 0.0f : out[k + 1], a2 = first ? 0.0f : out[k + 2],
            a3 = first ? 0.0f : out[k + 3];
      for (int32_t t = t0; t < t1; ++t) {
        const float* in = rows[t] + k;
        a0 = a0 + weights[t] * in[0];
        a1 = a1 + weights[t] * in[1];
        a2 = a2 + weights[t] * in[2];
        a3 = a3 + weights[t] * in[3];
      }
      out[k] = a0;
      out[k + 1] = a1;
      out[k + 2] = a2;
      out[k + 3] = a3;
    }
    for (; k < n; ++k) {
      float a = first ? 0.0f : out[k];
      for (int32_t t = t0; t < t1; ++t) a = a + weights[t] * rows[t][k];
      out[k] = a;
    }
  }
}

}  // namespace

namespace {

// What one part of the real blur keeps between rows: its reader, the columns it computes, the
// ring of horizontal results of the last 2r + 1 band rows, a gathered row and the vertical sums.
struct RealPart {
  RowReader* reader = nullptr;
  int32_t x0 = 0, w = 0;  // columns rc.x + x0 .. rc.x + x0 + w - 1
  WorkBlock ring, row, acc;
  std::vector<const float*> tap;
  int32_t done = 0;  // the last band row whose horizontal results the ring holds

  bool Allocate(int64_t ringRows, int32_t r) {
    tap.resize(size_t(2 * r + 1));
    return ring.Allocate(uint64_t(3) * uint64_t(w) * uint64_t(ringRows), sizeof(float)) &&
           row.Allocate(uint64_t(3) * uint64_t(int64_t(w) + 2 * int64_t(r)), sizeof(float)) &&
           acc.Allocate(uint64_t(3) * uint64_t(w), sizeof(float));
  }
};

// Output row y of the part's columns into out[plane][0 .. w - 1], after the horizontal taps of
// every band row it needs that the ring does not hold yet. Rows come top to bottom.
bool RealRow(RealPart& part, const RealJob& job, int32_t b0, int32_t b1, int64_t ringRows, int32_t y,
             uint32_t* const out[3]) {
  const Area& rc = job.rect;
  const RealKernel& kern = *job.kernel;
  const int32_t r = kern.r;
  const int64_t rowLen = int64_t(part.w) + 2 * int64_t(r);
  float* ring = part.ring.As<float>();
  float* rowBuf = part.row.As<float>();
  float* acc = part.acc.As<float>();
  const float** tap = part.tap.data();
  auto slot = [&](int32_t by, int plane) { return ring + ((int64_t(by - b0) % ringRows) * 3 + plane) * part.w; };
  const int32_t need = std::min(b1, y + r);
  for (int32_t by = std::max(part.done + 1, std::max(b0, y - r)); by <= need; ++by) {
    SourceRow row;
    if (!part.reader->Row(by, &row)) return false;
    for (int plane = 0; plane < 3; ++plane) {
      float* line = rowBuf + plane * rowLen;
      GatherPlane(*part.reader, row, plane, int64_t(rc.x) + part.x0 - r, static_cast<int32_t>(rowLen),
                  job.prefetchBytes, [&](int32_t i, uint32_t s) { line[i] = RealEnter(job.path, s); });
      for (int32_t t = -r; t <= r; ++t) tap[t + r] = line + r + t;
      RealTaps(kern, tap, part.w, slot(by, plane), job.vector);
    }
  }
  part.done = std::max(part.done, need);
  for (int plane = 0; plane < 3; ++plane) {
    for (int32_t t = -r; t <= r; ++t) tap[t + r] = slot(Clamp(y + t, b0, b1), plane);
    float* a = acc + int64_t(plane) * part.w;
    RealTaps(kern, tap, part.w, a, job.vector);
    for (int32_t k = 0; k < part.w; ++k) out[plane][k] = RealLeave(job.path, a[k]);
  }
  return true;
}

}  // namespace

int RealBlur(RowReader& src, RunWriter& dst, const RealJob& job) {
  const Area& rc = job.rect;
  const RealKernel& kern = *job.kernel;
  const int32_t r = kern.r;
  const int32_t b0 = std::max<int32_t>(0, rc.y - r);
  const int32_t b1 = static_cast<int32_t>(std::min<int64_t>(src.height, int64_t(rc.y) + rc.h + r) - 1);
  if (b1 < b0) return kStatusBadArea;
  const int64_t bandRows = int64_t(b1) - b0 + 1;
  const int64_t rowLen = int64_t(rc.w) + 2 * int64_t(r);
  // The horizontal results of a row are needed by the 2r + 1 output rows around it only: each
  // part keeps them in a ring of 2r + 1 rows (fewer when the band has fewer), so the working
  // memory stays small and warm instead of holding the whole band.
  const int64_t ringRows = std::min<int64_t>(2 * int64_t(r) + 1, bandRows);
  if (uint64_t(3) * uint64_t(rc.w) * uint64_t(ringRows) > kMaxElements || uint64_t(3 * rowLen) > kMaxElements)
    return kStatusBadArea;

  // Output rows split over the thread pool; each part reads the source rows it needs with a
  // reader of its own (2r rows more than its share) and writes through a writer of its own.
  // Where the rows are too few for every thread, the columns are split instead: each part then
  // computes its columns of every row, a chunk of rows at a time, and the chunk's rows are
  // written once every part has done them. Both ways compute every output alike.
  std::vector<std::unique_ptr<RowReader>> ownReaders;
  std::vector<RowReader*> readers;
  std::vector<std::unique_ptr<RunWriter>> ownWriters;
  std::vector<RunWriter*> writers;
  // A part writes its rows while the part below still reads the rows above its share: over
  // shared pixels only one part may run.
  const int32_t rowWanted = job.sameImage ? 1 : PartCount(rc.h, std::max<int64_t>(64, 2 * ringRows));
  const int32_t columnWanted = job.sameImage ? 1 : PartCount(rc.w, 64);
  const bool byColumns = columnWanted > rowWanted;
  const int32_t wanted = byColumns ? columnWanted : rowWanted;
  const int32_t parts = std::min(Forks(src, wanted, &ownReaders, &readers), Forks(dst, wanted, &ownWriters, &writers));

  std::vector<RealPart> state(static_cast<size_t>(parts));
  for (int32_t p = 0; p < parts; ++p) {
    RealPart& part = state[size_t(p)];
    part.reader = readers[size_t(p)];
    part.x0 = byColumns ? int32_t(int64_t(rc.w) * p / parts) : 0;
    part.w = byColumns ? int32_t(int64_t(rc.w) * (p + 1) / parts) - part.x0 : rc.w;
    part.done = b0 - 1;
    if (!part.Allocate(ringRows, r)) return kStatusNoMemory;
  }

  // Every source row a part reads is checked before any part writes: a row without a tile
  // leaves the destination untouched.
  for (int32_t y = b0; y <= b1; ++y) {
    SourceRow row;
    if (!src.Row(y, &row)) return kStatusBadArea;
  }

  if (!byColumns || parts <= 1) {
    std::vector<WorkBlock> outBlocks(static_cast<size_t>(parts));
    for (WorkBlock& block : outBlocks)
      if (!block.Allocate(uint64_t(3) * uint64_t(rc.w), sizeof(uint32_t))) return kStatusNoMemory;
    return RunParts(parts, rc.h, [&](int32_t p, int64_t begin, int64_t end) {
      RealPart& part = state[size_t(p)];
      uint32_t* samples = outBlocks[size_t(p)].As<uint32_t>();
      uint32_t* const out[3] = {samples, samples + rc.w, samples + 2 * int64_t(rc.w)};
      for (int32_t j = int32_t(begin); j < int32_t(end); ++j) {
        if (!RealRow(part, job, b0, b1, ringRows, rc.y + j, out)) return kStatusBadArea;
        writers[size_t(p)]->WriteRow(rc.y + j, out[0], out[1], out[2]);
      }
      return kStatusDone;
    });
  }

  constexpr int32_t kChunkRows = 32;
  const int32_t chunkRows = std::min(kChunkRows, rc.h);
  WorkBlock chunk;
  if (!chunk.Allocate(uint64_t(3) * uint64_t(rc.w) * uint64_t(chunkRows), sizeof(uint32_t))) return kStatusNoMemory;
  uint32_t* samples = chunk.As<uint32_t>();
  auto at = [&](int32_t i, int plane) { return samples + (int64_t(i) * 3 + plane) * rc.w; };
  for (int32_t j0 = 0; j0 < rc.h; j0 += chunkRows) {
    const int32_t n = std::min(chunkRows, rc.h - j0);
    const int computed = RunParts(parts, parts, [&](int32_t p, int64_t, int64_t) {
      RealPart& part = state[size_t(p)];
      for (int32_t i = 0; i < n; ++i) {
        uint32_t* const out[3] = {at(i, 0) + part.x0, at(i, 1) + part.x0, at(i, 2) + part.x0};
        if (!RealRow(part, job, b0, b1, ringRows, rc.y + j0 + i, out)) return kStatusBadArea;
      }
      return kStatusDone;
    });
    if (computed != kStatusDone) return computed;
    RunParts(std::min(parts, n), n, [&](int32_t p, int64_t begin, int64_t end) {
      for (int32_t i = int32_t(begin); i < int32_t(end); ++i)
        writers[size_t(p)]->WriteRow(rc.y + j0 + i, at(i, 0), at(i, 1), at(i, 2));
      return kStatusDone;
    });
  }
  return kStatusDone;
}

}  // namespace tav::blur
