// The pixel-loop frame of the point filters: each output pixel comes from the input pixel at the
// same place (or the nearest one inside the input image), the filter's members and its curves.
//
// A filter supplies only its per-pixel arithmetic, as a small object with
//     void operator()(int32_t& r, int32_t& g, int32_t& b) const;
// that turns the three working values of a pixel (planes 0, 1, 2) into its three output working
// values. The frame does everything else, identically for every filter:
//  - working values: an 8-bit sample s enters as s << 3, a 16-bit sample as s >> 5 (0..2047,
//    2048 standing for 1.0); an output v is written as 0 below 0, 255 from 2048 up, else v >> 3
//    (8 bits), or v limited to 0..2047 and << 5 (16 bits, so at most 65504);
//  - reading: every pixel of the rectangle outside the input image reads the nearest pixel
//    inside it (rows and columns clamped independently); tiles are found once per row, or once
//    per call when one tile holds the whole clamped input rectangle;
//  - the cancel query is asked once before each output row; a true answer ends the loop with
//    the rows before complete, and the result is still 0;
//  - output goes through output runs that end on 64-byte (SSE2: 128-byte) boundaries of the
//    output; the SSE and SSE2 members prefetch their input and write with non-temporal stores,
//    fenced before they return (the SSE2 member computes straight into the output, whole 64-byte
//    lines with non-temporal stores, the pieces before and after them with plain ones, and asks
//    the next row's input and its partial output lines into the cache as it goes).
// Every implementation level runs the same arithmetic in the same order: the members differ only
// in memory traffic, so all of them write identical bytes.
//
// Status: 0 done (also for an empty rectangle, and after a cancel); 80 the output rectangle is not
// held by one tile of the output image, or some input row has no tile; 83 the input is not a
// three-plane image of 8- or 16-bit samples, or the output's format differs from the input's.
// After 80 or 83 nothing was written. Regions are released on every way out.
#ifndef TAV_POINT_FRAME_H
#define TAV_POINT_FRAME_H

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tavImage.h"
#include "tavImageKernels.h"
#include "tavThreads.h"

namespace tav::point {

// ---------------------------------------------------------------------------------------------
// Working values

inline int32_t In8(uint8_t s) { return int32_t(s) << 3; }
inline int32_t In16(uint16_t s) { return int32_t(s) >> 5; }
inline uint8_t Out8(int32_t v) { return v < 0 ? 0 : v >= 2048 ? 255 : uint8_t(v >> 3); }
inline uint16_t Out16(int32_t v) { return uint16_t((v < 0 ? 0 : v > 2047 ? 2047 : v) << 5); }

template <typename Sample>
struct SampleIO;

template <>
struct SampleIO<uint8_t> {
  static constexpr int32_t kBytes = 1;
  static int32_t Read(const uint8_t* p) { return In8(*p); }
  static void Write(uint8_t* p, int32_t v) { *p = Out8(v); }
};

template <>
struct SampleIO<uint16_t> {
  static constexpr int32_t kBytes = 2;
  // Samples are native 16-bit words; memcpy keeps the reads legal on any alignment.
  static int32_t Read(const uint8_t* p) {
    uint16_t s;
    std::memcpy(&s, p, 2);
    return In16(s);
  }
  static void Write(uint8_t* p, int32_t v) {
    const uint16_t s = Out16(v);
    std::memcpy(p, &s, 2);
  }
};

// ---------------------------------------------------------------------------------------------
// Levels: the run size and the flush routine of each member

template <int32_t Level, typename Sample>
struct LevelIO {
  static constexpr int32_t kRunBytes = 64;
  static void Flush(tavOutputRun* run) { sizeof(Sample) == 1 ? FlushRun8(run) : FlushRun16(run); }
};

template <typename Sample>
struct LevelIO<kTavLevelSSE, Sample> {
  static constexpr int32_t kRunBytes = 64;
  static void Flush(tavOutputRun* run) { sizeof(Sample) == 1 ? FlushRun8SSE(run) : FlushRun16SSE(run); }
};

template <typename Sample>
struct LevelIO<kTavLevelSSE2, Sample> {
  static constexpr int32_t kRunBytes = 128;
  static void Flush(tavOutputRun* run) { sizeof(Sample) == 1 ? FlushRun8SSE2(run) : FlushRun16SSE2(run); }
};

// The member a level runs: SSE2 for 3, SSE for 2, portable for 1, 4 and every other value.
inline int32_t MemberLevel(int32_t level) {
  return level == kTavLevelSSE2 ? kTavLevelSSE2 : level == kTavLevelSSE ? kTavLevelSSE : kTavLevelPortable;
}

// Sample size of a call: 1 or 2 bytes, or 0 when the frame cannot serve the pair of images.
// One-plane images and pairs of different formats are refused: the loops read and write three
// planes of the input's sample size, which such an output could not hold.
int32_t SampleBytesOf(const _tavImage* in, const _tavImage* out);

// Copies the input's samples over rect to the output unchanged (a filter whose setting selects
// no effect), without the working values that would drop the low bits of 16-bit samples. 83 for
// images the frame cannot serve, 80 when an image does not hold rect.
int32_t WriteThrough(_tavImage* in, _tavImage* out, const tavRect& rect);

// ---------------------------------------------------------------------------------------------
// The loop

namespace detail {

// Output run that is always closed: flushed and unlocked on every way out of the loop.
template <int32_t Level, typename Sample>
class RunGuard {
 public:
  RunGuard() = default;
  ~RunGuard() {
    if (m_open) tavOutputRunClose(&run, &LevelIO<Level, Sample>::Flush);
  }
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

  bool Open(_tavImage* out, const tavRect& rect) {
    m_open = true;  // an empty region is still unlocked
    return tavOutputRunOpen(&run, out, &rect);
  }
  tavOutputRun run;

 private:
  bool m_open = false;
};

inline bool Holds(const tavRect& outer, const tavRect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && int64_t(inner.x) + inner.w <= int64_t(outer.x) + outer.w &&
         int64_t(inner.y) + inner.h <= int64_t(outer.y) + outer.h;
}

}  // namespace detail

namespace detail {

// k pixels from three plane rows into the run's three buffers. The pointers never overlap
// (the run buffers belong to the frame), which the compiler must know to vectorise.
template <class IO, typename Pixel>
inline void Span(const uint8_t* __restrict s0, const uint8_t* __restrict s1, const uint8_t* __restrict s2,
                 uint8_t* __restrict o0, uint8_t* __restrict o1, uint8_t* __restrict o2, int32_t k,
                 const Pixel& pixel) {
  constexpr int32_t kBytes = IO::kBytes;
  for (int32_t i = 0; i < k; ++i) {
    int32_t red = IO::Read(s0 + i * kBytes);
    int32_t green = IO::Read(s1 + i * kBytes);
    int32_t blue = IO::Read(s2 + i * kBytes);
    pixel(red, green, blue);
    IO::Write(o0 + i * kBytes, red);
    IO::Write(o1 + i * kBytes, green);
    IO::Write(o2 + i * kBytes, blue);
  }
}

#if defined(__SSE2__)
// A pixel step may also offer
//     void Step4(__m128i& r, __m128i& g, __m128i& b) const;
// the same arithmetic on four pixels' working values (int32 lanes, each 0..2047 on entry) for
// the SSE2 member, written where the compiler's own vectorisation is slow. It must give exactly
// what operator() gives for every lane.
template <class Pixel, class = void>
struct HasStep4 : std::false_type {};
template <class Pixel>
struct HasStep4<Pixel, std::void_t<decltype(std::declval<const Pixel&>().Step4(std::declval<__m128i&>(),
                                                                                std::declval<__m128i&>(),
                                                                                std::declval<__m128i&>()))>>
    : std::true_type {};

// It may instead offer
//     void Step8(__m128i& r, __m128i& g, __m128i& b) const;
// on eight pixels' working values in int16 lanes (each 0..2047 on entry): for every lane exactly
// what operator() gives, saturated to -32768..32767 (which changes no output sample). 8-bit and
// 16-bit rows then never leave 16-bit lanes.
template <class Pixel, class = void>
struct HasStep8 : std::false_type {};
template <class Pixel>
struct HasStep8<Pixel, std::void_t<decltype(std::declval<const Pixel&>().Step8(std::declval<__m128i&>(),
                                                                                std::declval<__m128i&>(),
                                                                                std::declval<__m128i&>()))>>
    : std::true_type {};

// Out8 on eight lanes: the signed pack holds v within -32768..32767, which changes neither the
// sign nor whether v >> 3 reaches 255; v >> 3 on the 16-bit lanes then keeps its sign, so the
// unsigned pack that follows gives 0 below 0, 255 from 2048 up, else v >> 3.
inline __m128i Out8x8(__m128i lo, __m128i hi) { return _mm_srai_epi16(_mm_packs_epi32(lo, hi), 3); }

// Out16 on eight lanes: the signed pack saturates in order, so limiting its 16-bit lanes to
// 0..2047 gives v limited to 0..2047; << 5 then fits the lane (at most 65504).
inline __m128i Out16x8(__m128i lo, __m128i hi) {
  const __m128i v = _mm_packs_epi32(lo, hi);
  return _mm_slli_epi16(_mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(2047)), 5);
}

// The SSE2 member's span: 16 (8-bit) or 8 (16-bit) pixels per round widened to int32 lanes and
// packed back with a few instructions, the step's four-lane form run on them, or its scalar form
// lane by lane in pixel order; the rest of the span as usual. put(p, v) stores 16 output bytes.
// Every 64 bytes of a plane row also ask the same bytes `next` further on (the next row, or 0:
// the bytes at hand) into the cache: spread over the pass, the prefetches never queue up behind
// each other as a burst at the row's start would.
template <class IO, typename Pixel, class Put>
inline void SpanSSE2(const uint8_t* s0, const uint8_t* s1, const uint8_t* s2, uint8_t* o0, uint8_t* o1, uint8_t* o2,
                     int32_t k, ptrdiff_t next, const Pixel& pixel, const Put& put) {
  constexpr int32_t kBytes = IO::kBytes;
  constexpr int32_t kRound = kBytes == 1 ? 16 : 8;
  constexpr int kGroups = kRound / 4;
  const __m128i zero = _mm_setzero_si128();
  const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  // Written out in each loop, never as a helper call: a call made of prefetches alone has no
  // effect the compiler can see, and it drops such calls where it does not inline them.
#define TAV_POINT_AHEAD(at)                                                             \
  if (((at) & 63) == 0) {                                                               \
    _mm_prefetch(reinterpret_cast<const char*>(s0 + (at) + next), _MM_HINT_T0);         \
    _mm_prefetch(reinterpret_cast<const char*>(s1 + (at) + next), _MM_HINT_T0);         \
    _mm_prefetch(reinterpret_cast<const char*>(s2 + (at) + next), _MM_HINT_T0);         \
  }
  // Sixteen 8-bit samples as s << 3 (shifted once per eight, then widened), or eight 16-bit ones as s >> 5.
  const auto widen = [&](const uint8_t* p, __m128i out[4]) {
    if constexpr (kBytes == 1) {
      const __m128i a = load(p);
      const __m128i lo = _mm_slli_epi16(_mm_unpacklo_epi8(a, zero), 3);
      const __m128i hi = _mm_slli_epi16(_mm_unpackhi_epi8(a, zero), 3);
      out[0] = _mm_unpacklo_epi16(lo, zero);
      out[1] = _mm_unpackhi_epi16(lo, zero);
      out[2] = _mm_unpacklo_epi16(hi, zero);
      out[3] = _mm_unpackhi_epi16(hi, zero);
    } else {
      const __m128i a = _mm_srli_epi16(load(p), 5);
      out[0] = _mm_unpacklo_epi16(a, zero);
      out[1] = _mm_unpackhi_epi16(a, zero);
    }
  };
  const auto narrow = [](const __m128i v[4]) {
    if constexpr (kBytes == 1)
      return _mm_packus_epi16(Out8x8(v[0], v[1]), Out8x8(v[2], v[3]));
    else
      return Out16x8(v[0], v[1]);
  };
  int32_t i = 0;
  if constexpr (HasStep8<Pixel>::value) {
    // Sixteen 8-bit samples as two vectors of s << 3, or eight 16-bit ones as one of s >> 5; back
    // with the 16-bit halves of Out8x8 and Out16x8.
    const __m128i limit = _mm_set1_epi16(2047);
    for (; i + kRound <= k; i += kRound) {
      const ptrdiff_t at = ptrdiff_t(i) * kBytes;
      TAV_POINT_AHEAD(at)
      if constexpr (kBytes == 1) {
        const __m128i a0 = load(s0 + at), a1 = load(s1 + at), a2 = load(s2 + at);
        __m128i rl = _mm_slli_epi16(_mm_unpacklo_epi8(a0, zero), 3);
        __m128i gl = _mm_slli_epi16(_mm_unpacklo_epi8(a1, zero), 3);
        __m128i bl = _mm_slli_epi16(_mm_unpacklo_epi8(a2, zero), 3);
        __m128i rh = _mm_slli_epi16(_mm_unpackhi_epi8(a0, zero), 3);
        __m128i gh = _mm_slli_epi16(_mm_unpackhi_epi8(a1, zero), 3);
        __m128i bh = _mm_slli_epi16(_mm_unpackhi_epi8(a2, zero), 3);
        pixel.Step8(rl, gl, bl);
        pixel.Step8(rh, gh, bh);
        put(o0 + at, _mm_packus_epi16(_mm_srai_epi16(rl, 3), _mm_srai_epi16(rh, 3)));
        put(o1 + at, _mm_packus_epi16(_mm_srai_epi16(gl, 3), _mm_srai_epi16(gh, 3)));
        put(o2 + at, _mm_packus_epi16(_mm_srai_epi16(bl, 3), _mm_srai_epi16(bh, 3)));
      } else {
        __m128i r = _mm_srli_epi16(load(s0 + at), 5);
        __m128i g = _mm_srli_epi16(load(s1 + at), 5);
        __m128i b = _mm_srli_epi16(load(s2 + at), 5);
        pixel.Step8(r, g, b);
        const auto out16 = [&](__m128i v) {
          return _mm_slli_epi16(_mm_min_epi16(_mm_max_epi16(v, zero), limit), 5);
        };
        put(o0 + at, out16(r));
        put(o1 + at, out16(g));
        put(o2 + at, out16(b));
      }
    }
  }
  for (; i + kRound <= k; i += kRound) {
    const ptrdiff_t at = ptrdiff_t(i) * kBytes;
    TAV_POINT_AHEAD(at)
    __m128i r[4], g[4], b[4];
    widen(s0 + at, r);
    widen(s1 + at, g);
    widen(s2 + at, b);
    if constexpr (HasStep4<Pixel>::value) {
      for (int q = 0; q < kGroups; ++q) pixel.Step4(r[q], g[q], b[q]);
    } else {
      alignas(16) int32_t R[kRound], G[kRound], B[kRound];
      for (int q = 0; q < kGroups; ++q) {
        _mm_store_si128(reinterpret_cast<__m128i*>(R + 4 * q), r[q]);
        _mm_store_si128(reinterpret_cast<__m128i*>(G + 4 * q), g[q]);
        _mm_store_si128(reinterpret_cast<__m128i*>(B + 4 * q), b[q]);
      }
      for (int32_t j = 0; j < kRound; ++j) pixel(R[j], G[j], B[j]);
      for (int q = 0; q < kGroups; ++q) {
        r[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(R + 4 * q));
        g[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(G + 4 * q));
        b[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(B + 4 * q));
      }
    }
    put(o0 + at, narrow(r));
    put(o1 + at, narrow(g));
    put(o2 + at, narrow(b));
  }
  if (i < k) {
    const ptrdiff_t rest = ptrdiff_t(i) * kBytes & ~ptrdiff_t(63);
    TAV_POINT_AHEAD(rest)
  }
#undef TAV_POINT_AHEAD
  Span<IO>(s0 + i * kBytes, s1 + i * kBytes, s2 + i * kBytes, o0 + i * kBytes, o1 + i * kBytes, o2 + i * kBytes,
           k - i, pixel);
}

struct PutUnaligned {
  void operator()(uint8_t* p, __m128i v) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};
struct PutStreamed {
  void operator()(uint8_t* p, __m128i v) const { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }
};
#endif

// Rows [y0, y1) of the rectangle. The rows ask `stop` before each row; the caller has checked the
// whole rectangle, so every band finds its tiles.
template <int32_t Level, typename Sample, typename Pixel, typename Stop>
void RunBand(_tavImage* in, _tavImage* out, const tavRect& rect, int32_t y0, int32_t y1, const Stop& stop,
             const Pixel& pixel) {
  using IO = SampleIO<Sample>;
  using L = LevelIO<Level, Sample>;
  constexpr int32_t kBytes = IO::kBytes;
  const tavRect band{rect.x, y0, rect.w, y1 - y0};
  // The SSE2 member asks the next row into the cache itself, along its pass (SpanSSE2); the
  // reader's own prefetches would only queue in front of those.
  tavSourceReader reader(in, band, kBytes, Level == kTavLevelSSE2 ? kTavLevelPortable : Level);
  RunGuard<Level, Sample> guard;
  tavOutputRun& run = guard.run;
  if (!reader.Ok() || !guard.Open(out, band)) {
    run.runCount = 0;
    return;
  }
  // Planes 1 and 2 of a whole run are 16-byte aligned too when the plane distance allows it.
  [[maybe_unused]] const bool direct = run.tile.planeDistance % 16 == 0;
  for (int32_t r = y0; r < y1; ++r) {
    if (stop()) break;
    reader.StartRow(r, rect.x);
    tavOutputRunStartRow(&run, rect.x, r, kBytes, L::kRunBytes, &L::Flush);
#if defined(__SSE2__)
    if constexpr (Level == kTavLevelSSE2) {
      // The next row's first and last lines of each plane take plain stores (their other bytes
      // belong to the neighbours): asked into the cache now, their stores do not wait for them.
      if (r + 1 < y1) {
        const uint8_t* first = run.out + run.tile.rowStride;
        const uint8_t* last = first + (ptrdiff_t(rect.w) * kBytes - 1);
        for (int k = 0; k < 3; ++k) {
          _mm_prefetch(reinterpret_cast<const char*>(first + k * ptrdiff_t(run.tile.planeDistance)), _MM_HINT_T0);
          _mm_prefetch(reinterpret_cast<const char*>(last + k * ptrdiff_t(run.tile.planeDistance)), _MM_HINT_T0);
        }
      }
    }
#endif
    for (int32_t left = rect.w; left > 0;) {
      // Inside a tile the samples follow at a plain step up to its edge: take them as one
      // stretch; at and beyond an edge the reader moves pixel by pixel.
      const int32_t plain = reader.Contiguous();
      const int32_t n = plain + 1 < left ? plain + 1 : left;
      const uint8_t* p = reader.Sample();
      const ptrdiff_t planes = reader.PlaneDistance();
      if constexpr (Level != kTavLevelSSE2) reader.PrefetchNextRow(n);
      // The stretch in pieces that end on run boundaries: each piece is a plain loop over three
      // plane rows, with the pixel step inlined, which the compiler can vectorise.
#if defined(__SSE2__)
      if constexpr (Level == kTavLevelSSE2) {
        // The SSE2 member writes straight into the output, never through the run buffers: the
        // whole 64-byte lines of plane 0's stretch with non-temporal stores, the pieces of lines
        // before and after them with plain ones (the rest of such a line belongs to a neighbour).
        // run.out moves along; runCount stays 0, so closing the run flushes nothing.
        constexpr int32_t kLine = 64 / kBytes;
        const ptrdiff_t outPlanes = run.tile.planeDistance;
        const ptrdiff_t next = reader.NextRowDistance();
        for (int32_t done = 0; done < n;) {
          const uint8_t* s0 = p + ptrdiff_t(done) * kBytes;
          uint8_t* o0 = run.out;
          const uint32_t into = uint32_t(reinterpret_cast<uintptr_t>(o0) & 63u);
          const int32_t head = into % kBytes != 0 ? n - done : int32_t((64u - into) & 63u) / kBytes;
          int32_t k;
          if (head == 0 && n - done >= kLine) {
            k = (n - done) / kLine * kLine;
            if (direct)
              SpanSSE2<IO>(s0, s0 + planes, s0 + 2 * planes, o0, o0 + outPlanes, o0 + 2 * outPlanes, k, next, pixel,
                           PutStreamed{});
            else
              SpanSSE2<IO>(s0, s0 + planes, s0 + 2 * planes, o0, o0 + outPlanes, o0 + 2 * outPlanes, k, next, pixel,
                           PutUnaligned{});
          } else {
            k = head > 0 && head < n - done ? head : n - done;
            SpanSSE2<IO>(s0, s0 + planes, s0 + 2 * planes, o0, o0 + outPlanes, o0 + 2 * outPlanes, k, next, pixel,
                         PutUnaligned{});
          }
          run.out += ptrdiff_t(k) * kBytes;
          done += k;
        }
      } else
#endif
      {
        for (int32_t done = 0; done < n;) {
          const int32_t room = run.runLimit - run.runCount;
          const int32_t k = n - done < room ? n - done : room;
          const uint8_t* s0 = p + ptrdiff_t(done) * kBytes;
          const size_t at = static_cast<size_t>(run.runCount) * kBytes;
          Span<IO>(s0, s0 + planes, s0 + 2 * planes, run.runBuffer[0] + at, run.runBuffer[1] + at,
                   run.runBuffer[2] + at, k, pixel);
          done += k;
          run.runCount += k;
          if (run.runCount == run.runLimit) L::Flush(&run);
        }
      }
      left -= n;
      if (left > 0) {
        reader.Skip(n - 1);
        reader.Advance();
      }
    }
  }
}

}  // namespace detail

// Rows [0, count) of a pass of `width` pixels split into bands over the thread pool:
// band(begin, end, stop) computes rows [begin, end) with readers and writers of its own, asking
// stop() before each row and leaving the band when it answers true. The cancel query is asked
// only on the calling thread, before each row it computes; its true answer stops every band
// before its next row. With one thread it is asked before each row, as in the plain loops.
// False when the query stopped the pass.
template <typename Cancel, typename Band>
bool ForEachRowBand(int32_t count, int32_t width, const Cancel& cancel, const Band& band) {
  if (count <= 0) return true;
  std::atomic<bool> cancelled{false};
  const auto onCaller = [&] {
    if (cancelled.load(std::memory_order_relaxed)) return true;
    if (!cancel()) return false;
    cancelled.store(true, std::memory_order_relaxed);
    return true;
  };
  const auto onWorker = [&] { return cancelled.load(std::memory_order_relaxed); };
  // Bands of a few rows or more, so that a band's set-up stays small next to its pixels.
  const int32_t grain = width >= 2048 ? 1 : 2048 / (width > 0 ? width : 1);
  // Other threads may start before the calling thread's first row: a cancel already pending
  // still writes nothing.
  if (count > grain && tav::ThreadCount() > 1 && cancel()) return false;
  tav::ForEachBand(
      count, grain,
      [&](int32_t begin, int32_t end, bool mine) {
        if (mine)
          band(begin, end, onCaller);
        else
          band(begin, end, onWorker);
      },
      &cancelled);
  return !cancelled.load(std::memory_order_relaxed);
}

// One member of the frame: Level is kTavLevelPortable, kTavLevelSSE or kTavLevelSSE2; Sample is
// uint8_t or uint16_t and must match both images (the dispatcher checks it). cancel is any
// callable returning bool. The caller guarantees three planes in both images.
//
// The rows are split into bands over the thread pool (tavThreads.h). The cancel query is asked
// only on the calling thread, before each row it computes; its answer stops every band before
// its next row. With one thread it is asked before each row, as described above.
template <int32_t Level, typename Sample, typename Pixel, typename Cancel>
int32_t RunRows(_tavImage* in, _tavImage* out, const tavRect& rect, const Cancel& cancel, const Pixel& pixel) {
  constexpr int32_t kBytes = SampleIO<Sample>::kBytes;

  if (rect.w <= 0 || rect.h <= 0) return kTavStatusDone;  // nothing to write
  {
    // The input side: the clamped input rectangle, found in one tile or row by row.
    tavSourceReader reader(in, rect, kBytes, Level);
    if (!reader.Ok()) return kTavStatusBadRect;
    // The output side: the whole rectangle must lie in the one tile the runs write into.
    detail::RunGuard<Level, Sample> guard;
    tavOutputRun& run = guard.run;
    const bool held = guard.Open(out, rect) && detail::Holds(run.tile.rect, rect);
    run.runCount = 0;  // nothing written yet
    if (!held) return kTavStatusBadRect;
  }

  ForEachRowBand(rect.h, rect.w, cancel, [&](int32_t begin, int32_t end, const auto& stop) {
    detail::RunBand<Level, Sample>(in, out, rect, rect.y + begin, rect.y + end, stop, pixel);
  });
  return kTavStatusDone;  // each band's guard flushed its last run, fenced and unlocked
}

// The dispatcher's choice for a call: the sample size of the images (0: refused with 83) and the
// member level. Members(bytes, level) is called with bytes 1 or 2 and a member level.
template <typename Members>
int32_t Dispatch(const _tavImage* in, const _tavImage* out, int32_t level, const Members& members) {
  const int32_t bytes = SampleBytesOf(in, out);
  if (bytes == 0) return kTavStatusBadDepth;
  return members(bytes, MemberLevel(level));
}

// The six thin members of a filter class, in the order the dispatcher picks them.
template <class Owner, class Call>
struct RowMembers {
  int (Owner::*rows8)(Call*);
  int (Owner::*rows16)(Call*);
  int (Owner::*rows8SSE)(Call*);
  int (Owner::*rows16SSE)(Call*);
  int (Owner::*rows8SSE2)(Call*);
  int (Owner::*rows16SSE2)(Call*);
};

// A filter's Filter: the level is asked on every call; the images' format picks the 8- or
// 16-bit member, the level its portable, SSE or SSE2 form.
template <class Owner, class Call>
int32_t DispatchRows(Owner* self, Call* call, const RowMembers<Owner, Call>& m) {
  return Dispatch(call->src, call->dst, GetImplementationLevel(), [&](int32_t bytes, int32_t level) {
    const bool wide = bytes == 2;
    switch (level) {
      case kTavLevelSSE2: return (self->*(wide ? m.rows16SSE2 : m.rows8SSE2))(call);
      case kTavLevelSSE: return (self->*(wide ? m.rows16SSE : m.rows8SSE))(call);
      default: return (self->*(wide ? m.rows16 : m.rows8))(call);
    }
  });
}

// The body of one thin member: the call's images and rectangle through RunRows.
template <int32_t Level, typename Sample, class Call, typename Pixel, typename Cancel>
int32_t Rows(Call* call, const Cancel& cancel, const Pixel& pixel) {
  return RunRows<Level, Sample>(call->src, call->dst, call->rect, cancel, pixel);
}

}  // namespace tav::point

#endif  // TAV_POINT_FRAME_H
