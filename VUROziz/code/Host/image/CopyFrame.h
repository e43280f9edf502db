// The frame every copy member shares: source reader, the all-planes path through an output run,
// and the one-plane passes. Members differ in sample sizes, plane count and level only.
#ifndef TAV_COPY_FRAME_H
#define TAV_COPY_FRAME_H

#include "tavImageKernels.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavcopy {

// 8 -> 16 multiplies by 256 (255 gives 65280); 16 -> 8 keeps the high byte, truncated.
template <typename S, typename D>
inline D Convert(S s) {
  if constexpr (std::is_same_v<S, D>) {
    return s;
  } else if constexpr (sizeof(S) == 1) {
    return static_cast<D>(static_cast<uint32_t>(s) << 8);
  } else {
    return static_cast<D>(s >> 8);
  }
}

template <typename T>
inline T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

template <typename T>
inline void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof(T));
}

// n bytes of one row; non-temporal 16-byte stores when asked and the rows do not overlap
// (a copy within one image may), else memmove.
inline void CopyRow(uint8_t* d, const uint8_t* s, size_t n, bool stream) {
#if defined(__SSE2__)
  if (stream && n >= 256 && (d + n <= s || s + n <= d)) {
    const size_t head = (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15;
    std::memcpy(d, s, head);
    size_t i = head;
    for (; i + 64 <= n; i += 64) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
      const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
    }
    std::memcpy(d + i, s + i, n - i);
    return;
  }
#else
  (void)stream;
#endif
  std::memmove(d, s, n);
}

template <int Level, int Planes, int SampleBytes>
constexpr void (*FlushFor())(tavOutputRun*) {
  if constexpr (Level == kTavLevelSSE2) {
    if constexpr (Planes == 3) return SampleBytes == 1 ? &FlushRun8SSE2 : &FlushRun16SSE2;
    else return SampleBytes == 1 ? &FlushPlaneRun8SSE2 : &FlushPlaneRun16SSE2;
  } else if constexpr (Level == kTavLevelSSE) {
    if constexpr (Planes == 3) return SampleBytes == 1 ? &FlushRun8SSE : &FlushRun16SSE;
    else return SampleBytes == 1 ? &FlushPlaneRun8SSE : &FlushPlaneRun16SSE;
  } else {
    if constexpr (Planes == 3) return SampleBytes == 1 ? &FlushRun8 : &FlushRun16;
    else return SampleBytes == 1 ? &FlushPlaneRun8 : &FlushPlaneRun16;
  }
}

// Level is 1 (portable), 2 (SSE) or 3 (SSE2); Planes is 3 for colour sources, 1 for grey ones.
template <int Level, int Planes, typename S, typename D>
struct CopyMember {
  static constexpr int32_t kRunBytes = Level == kTavLevelSSE2 ? 128 : 64;
  static constexpr int32_t kSrcBytes = sizeof(S);
  static constexpr int32_t kDstBytes = sizeof(D);

  static int32_t Run(_tavImage* src, _tavImage* dst, const tavRect* srcRect, const tavPoint* dstPoint,
                     int32_t channelMask) {
    if (channelMask == 0) return kTavStatusDone;
    const bool allPlanes = channelMask == 7;
    // A grey source has plane 0 only; a colour source writes the planes its mask selects.
    const int32_t planes = Planes == 1 ? (channelMask & 1) | (allPlanes ? 1 : 0) : channelMask & 7;
    if (planes == 0) return kTavStatusDone;
    const int32_t highestPlane = allPlanes ? Planes - 1 : (planes & 4) ? 2 : (planes & 2) ? 1 : 0;
    if (highestPlane >= dst->channels) return kTavStatusBadRect;
    if (!tavSourceServable(src, *srcRect)) return kTavStatusBadRect;
    if (allPlanes) return AllPlanes(src, dst, *srcRect, *dstPoint);
    for (int k = 0; k < Planes; ++k) {
      if (planes & (1 << k)) {
        const int32_t status = OnePlane(src, dst, *srcRect, *dstPoint, k);
        if (status != kTavStatusDone) return status;
      }
    }
    return kTavStatusDone;
  }

  // Reads n samples of every plane through the cursor into the run buffers, converted.
  static void Gather(tavSourceReader& in, tavOutputRun& run, int32_t n) {
    int32_t i = 0;
    while (i < n) {
      // Samples at a plain step from here; the last of them advances the usual way.
      const int32_t m = std::min(n - i, in.Contiguous() + 1);
      for (int k = 0; k < Planes; ++k) {
        const uint8_t* s = in.Plane(k);
        uint8_t* b = run.runBuffer[k] + static_cast<size_t>(i) * kDstBytes;
        if constexpr (std::is_same_v<S, D>) {
          // A whole run has a size known here, so the copy is inlined rather than called.
          if (m * kDstBytes == kRunBytes) {
            std::memcpy(b, s, kRunBytes);
          } else {
            std::memcpy(b, s, static_cast<size_t>(m) * kDstBytes);
          }
        } else {
          for (int32_t j = 0; j < m; ++j) Store<D>(b + j * kDstBytes, Convert<S, D>(Load<S>(s + j * kSrcBytes)));
        }
      }
      if (m > 1) in.Skip(m - 1);
      in.Advance();
      i += m;
    }
  }

  // Rows without gaps on both sides, read from one tile without repeated edges, make each plane
  // one block: copied in one call, at the speed of memcpy. False when the area is not such a block.
  static bool WholePlanes(tavSourceReader& in, tavOutputRun& run, const tavRect& r, const tavPoint& p,
                          bool stream) {
    const int64_t rowBytes = int64_t(r.w) * kDstBytes;
    if (r.h < 2 || r.x < 0 || r.y < 0 || !in.OneTile() || run.tile.rowStride != rowBytes) return false;
    const tavRect& t = run.tile.rect;
    if (p.x < t.x || p.y < t.y || int64_t(p.x) + r.w > int64_t(t.x) + t.w || int64_t(p.y) + r.h > int64_t(t.y) + t.h)
      return false;
    in.StartRow(r.y + 1, r.x);
    const uint8_t* second = in.Plane(0);
    in.StartRow(r.y, r.x);
    if (in.Contiguous() + 1 < r.w || second - in.Plane(0) != rowBytes) return false;
    uint8_t* out = run.tile.data + int64_t(p.y - t.y) * rowBytes + int64_t(p.x - t.x) * kDstBytes;
    // A copy within one image whose areas meet goes row by row, as ever: a block move would
    // not smear the rows alike.
    const size_t n = size_t(rowBytes * r.h);
    for (int k = 0; k < Planes; ++k) {
      for (int j = 0; j < Planes; ++j) {
        const uintptr_t a = reinterpret_cast<uintptr_t>(in.Plane(k));
        const uintptr_t b = reinterpret_cast<uintptr_t>(out + static_cast<ptrdiff_t>(j) * run.tile.planeDistance);
        if (a < b + n && b < a + n) return false;
      }
    }
    for (int k = 0; k < Planes; ++k)
      CopyRow(out + static_cast<ptrdiff_t>(k) * run.tile.planeDistance, in.Plane(k), n, stream);
    return true;
  }

  static int32_t AllPlanes(_tavImage* src, _tavImage* dst, const tavRect& r, const tavPoint& p) {
    constexpr auto flush = FlushFor<Level, Planes, kDstBytes>();
    tavSourceReader in(src, r, kSrcBytes, Level);
    in.SetPrefetchPlanes(Planes);
    tavOutputRun run;
    const tavRect area{p.x, p.y, r.w, r.h};
    if (!tavOutputRunOpen(&run, dst, &area)) {
      dst->procs->UnlockRegion(dst, &run.region);
      return kTavStatusBadRect;
    }
    struct Closer {
      tavOutputRun* run;
      ~Closer() { tavOutputRunClose(run, flush); }
    } closer{&run};
    // Large copies at the SSE2 level bypass the cache as the runs do; the close fences them.
    const bool stream = Level == kTavLevelSSE2 && int64_t(r.w) * r.h * Planes * kDstBytes >= (int64_t(4) << 20);
    if constexpr (std::is_same_v<S, D>) {
      if (WholePlanes(in, run, r, p, stream)) return kTavStatusDone;
    }
    for (int32_t row = 0; row < r.h; ++row) {
      in.StartRow(r.y + row, r.x);
      tavOutputRunStartRow(&run, p.x, p.y + row, kDstBytes, kRunBytes, flush);
      if constexpr (std::is_same_v<S, D>) {
        // A row that lies whole in one source tile is copied plane by plane at memory speed:
        // the same bytes as the runs, without passing through their buffers.
        if (in.Contiguous() + 1 >= r.w) {
          const size_t bytes = static_cast<size_t>(r.w) * kDstBytes;
          for (int k = 0; k < Planes; ++k)
            CopyRow(run.out + static_cast<ptrdiff_t>(k) * run.tile.planeDistance, in.Plane(k), bytes, stream);
          continue;
        }
      }
      for (int32_t left = r.w; left > 0;) {
        const int32_t n = std::min(run.runLimit, left);
        Gather(in, run, n);
        run.runCount = n;
        flush(&run);
        left -= n;
      }
    }
    return kTavStatusDone;  // the closer unlocks the destination, then the reader the source
  }

  static int32_t OnePlane(_tavImage* src, _tavImage* dst, const tavRect& r, const tavPoint& p, int k) {
    tavSourceReader in(src, r, kSrcBytes, Level);
    in.SetPrefetchPlanes(Planes);
    const tavRect d = tavClampSourceRect(tavRect{p.x, p.y, r.w, r.h}, dst->width, dst->height);
    struct Region {
      _tavImage* image;
      tavImageRegion region{};
      ~Region() { image->procs->UnlockRegion(image, &region); }
    } out{dst};
    const tavRect first{d.x, d.y, 1, 1};
    dst->procs->LockRegion(dst, &first, kTavLockSamples, &out.region);
    const tavRect& b = out.region.bounds;
    // The whole clamped area must lie in the locked tile: nothing is written otherwise.
    if (!out.region.tiles || !(b.x <= d.x && b.y <= d.y && int64_t(d.x) + d.w <= int64_t(b.x) + b.w &&
                               int64_t(d.y) + d.h <= int64_t(b.y) + b.h)) {
      return kTavStatusBadRect;
    }
    const tavImageTile tile = out.region.tiles[0];
    uint8_t* plane = tile.data + static_cast<ptrdiff_t>(k) * tile.planeDistance;
    for (int32_t row = 0; row < r.h; ++row) {
      in.StartRow(r.y + row, r.x);
      const int32_t drow = std::clamp<int32_t>(p.y + row - tile.rect.y, 0, tile.rect.h - 1);
      int32_t dcol = p.x - tile.rect.x;
      uint8_t* q = plane + static_cast<ptrdiff_t>(drow) * tile.rowStride +
                   static_cast<ptrdiff_t>(std::clamp<int32_t>(dcol, 0, tile.rect.w - 1)) * kDstBytes;
      for (int32_t i = 0; i < r.w; ++i) {
        Store<D>(q, Convert<S, D>(Load<S>(in.Plane(k))));
        in.Advance();
        ++dcol;
        // Pixels left of the tile all land on its column 0, the one inside it last.
        if (dcol > 0 && dcol < tile.rect.w) q += kDstBytes;
      }
    }
    return kTavStatusDone;
  }
};

}  // namespace tavcopy

#endif  // TAV_COPY_FRAME_H
