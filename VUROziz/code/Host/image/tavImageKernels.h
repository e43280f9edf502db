// Internals of the image kernels shared with the blurs and the tests: the level parser, the
// clamped source reader with its cursor, the copy members and the region-copy walk.
#ifndef TAV_IMAGE_KERNELS_H
#define TAV_IMAGE_KERNELS_H

#include "tavImage.h"

#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// The level a KESTREL_IMPLSEL value selects (null: unset).
int32_t tavParseImplementationLevel(const char* value);

// ---------------------------------------------------------------------------------------------
// Source reader
//
// Reads a source rectangle whose coordinates may lie outside the image: every coordinate is
// clamped into the image, so positions outside repeat the nearest edge pixel. Per sample it tests
// one counter. Usage:
//   tavSourceReader in(src, rect, sampleBytes, level);   // locks with mode 1
//   if (!in.Ok()) ...                                     // no tile for some row: read nothing
//   for each row sy: in.StartRow(sy, rect.x); for each sample: in.Plane(k) ...; in.Advance();
// The regions are unlocked by the destructor (or Release).

// Clamps {x, y, w, h} into a width x height image: the column and row ranges actually read.
tavRect tavClampSourceRect(const tavRect& rect, int32_t width, int32_t height);

class tavSourceReader {
 public:
  tavSourceReader(_tavImage* image, const tavRect& rect, int32_t sampleBytes, int32_t level);
  ~tavSourceReader() { Release(); }
  tavSourceReader(const tavSourceReader&) = delete;
  tavSourceReader& operator=(const tavSourceReader&) = delete;

  // True when every row of the rectangle finds a tile.
  bool Ok() const { return m_ok; }
  void Release();

  // Places the cursor on source row sy (clamped) at column x (clamped to the row's tiles).
  void StartRow(int32_t sy, int32_t x);

  const uint8_t* Sample() const { return m_p; }
  const uint8_t* Plane(int k) const { return m_p + static_cast<ptrdiff_t>(k) * m_planeDistance; }
  int32_t PlaneDistance() const { return m_planeDistance; }

  void Advance() {
    if (--m_count >= 0) {
      m_p += m_step;
      if (m_prefetchBytes && (reinterpret_cast<uintptr_t>(m_p) % uintptr_t(m_prefetchBytes)) == 0) {
        Prefetch(m_prefetchBytes);
      }
    } else {
      AdvanceSlow();
    }
  }

  // True when one tile holds every sample the reader reads (one lock for the whole rectangle).
  bool OneTile() const { return m_covers; }

  // Samples that can be read from Sample() onwards at a plain step, with as many Advance calls.
  int32_t Contiguous() const { return m_step != 0 ? m_count : 0; }
  // n plain advances at once; n <= Contiguous().
  void Skip(int32_t n) {
    const uint8_t* from = m_p;
    m_p += static_cast<ptrdiff_t>(n) * m_step;
    m_count -= n;
    if (m_prefetchBytes) {
      const uintptr_t b = uintptr_t(m_prefetchBytes);
      for (uintptr_t a = (reinterpret_cast<uintptr_t>(from) / b + 1) * b; a <= reinterpret_cast<uintptr_t>(m_p);
           a += b) {
        PrefetchAt(reinterpret_cast<const uint8_t*>(a) + m_prefetchBytes);
      }
    }
  }

  // The same n samples from Sample() onwards one row further down the tile, asked into the cache
  // ahead of use (a row of a tile is too short a stream for the hardware to find on its own);
  // nothing past the tile's last row. n <= Contiguous() + 1.
  void PrefetchNextRow(int32_t n) const {
#if defined(__SSE2__)
    if (!m_prefetchBytes || m_step == 0 || m_tile == nullptr || m_tileRow + 1 >= m_tile->rect.h) return;
    const uint8_t* next = m_p + m_tile->rowStride;
    const ptrdiff_t bytes = static_cast<ptrdiff_t>(n) * m_sampleBytes;
    for (int k = 0; k < m_prefetchPlanes; ++k) {
      const uint8_t* plane = next + static_cast<ptrdiff_t>(k) * m_planeDistance;
      for (ptrdiff_t b = 0; b < bytes; b += 64) _mm_prefetch(reinterpret_cast<const char*>(plane + b), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(plane + bytes - 1), _MM_HINT_T0);
    }
#else
    (void)n;
#endif
  }

  // Bytes from Sample() to the same sample one row further down its tile: 0 on the tile's last row
  // and where the cursor stands still (outside the tile's columns). For a caller that asks the next
  // row into the cache itself, spread over its own pass along this one.
  ptrdiff_t NextRowDistance() const {
    if (m_step == 0 || m_tile == nullptr || m_tileRow + 1 >= m_tile->rect.h) return 0;
    return m_tile->rowStride;
  }

  // Prefetch of one plane or all three, as the caller reads.
  void SetPrefetchPlanes(int planes) { m_prefetchPlanes = planes; }

 private:
  void AdvanceSlow();
  void SetCursor(int32_t col);
  void Prefetch(int32_t ahead) { PrefetchAt(m_p + ahead); }
  void PrefetchAt(const uint8_t* p) const {
#if defined(__SSE2__)
    for (int k = 0; k < m_prefetchPlanes; ++k) {
      _mm_prefetch(reinterpret_cast<const char*>(p + static_cast<ptrdiff_t>(k) * m_planeDistance), _MM_HINT_NTA);
    }
#else
    (void)p;
#endif
  }
  bool LockRow(int32_t row);

  _tavImage* m_image;
  tavRect m_clamped;
  int32_t m_sampleBytes;
  int32_t m_prefetchBytes;  // 0 portable, 64 SSE, 128 SSE2
  int m_prefetchPlanes = 3;
  bool m_ok = false;
  bool m_covers = false;
  bool m_locked = false;
  tavImageRegion m_region{};
  // cursor
  const tavImageTile* m_tile = nullptr;
  int32_t m_tilesRight = 0;
  int32_t m_tileRow = 0;
  const uint8_t* m_p = nullptr;
  int32_t m_planeDistance = 0;
  int32_t m_step = 0;
  int32_t m_count = 0;
};

// True when the reader would find a tile for every row of rect (locks and unlocks, reads nothing).
bool tavSourceServable(_tavImage* image, const tavRect& rect);

// ---------------------------------------------------------------------------------------------
// Copy members and the region-copy walk

// kernel(src, dst, srcRect, dstPoint, channelMask): 0 lets the walk go on.
typedef int32_t (*tavCopyKernel)(_tavImage* src, _tavImage* dst, const tavRect* srcRect, const tavPoint* dstPoint,
                                 int32_t channelMask);

// The member for a source family, the sample sizes of both sides (1 or 2 bytes) and a level
// (3 SSE2, 2 SSE, anything else portable).
tavCopyKernel tavCopyMember(bool greySource, int32_t srcBytes, int32_t dstBytes, int32_t level);

// The member tavImageCopy runs for a pair of images, or null when the destination has no depth
// class (the source's class is tested before).
tavCopyKernel tavChooseCopyKernel(const _tavImage* src, const _tavImage* dst, int32_t level);

// tavImageCopy with the kernel choice made by chooser.
typedef tavCopyKernel (*tavCopyKernelChooser)(const _tavImage* src, const _tavImage* dst, int32_t level);
int32_t tavImageCopyWith(_tavImage* src, _tavImage* dst, const tavRect* rect, const tavPoint* dstPoint,
                         int32_t channelMask, tavCopyKernelChooser chooser);

#endif  // TAV_IMAGE_KERNELS_H
