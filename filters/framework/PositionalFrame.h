// What the positional filters add to the pixel-loop frame: the pixel's place, scratch images
// read beside the input (a blurred copy, a mask), a first pass that writes a mask, the centre
// point, the gradient angle, the per-call dither and the guards for sizes that tiny images or
// stored values make degenerate.
//
// The row loop is the point filters' (PointFrame.h): same working values, same reader with edge
// replication, same output runs and flushes per level, the cancel query before every row. A
// positional pixel object also learns the row before its pixels and the column of each pixel:
//     void Row(int32_t y);
//     void operator()(int32_t x, int32_t v[3], const int32_t* extra);
// where extra holds the working values of planes 0, 1, 2 of each scratch image read beside the
// input at the same pixel (3 x N values; null when N is 0).
//
// At the SSE2 level a pixel object may also offer the same arithmetic on four pixels of a row,
//     void Step4(int32_t x, __m128i v[3], const __m128i* extra);
// where x is the first pixel's column, v[c] holds plane c of the four pixels (int32 lanes, in
// column order) and extra[3k + c] plane c of scratch image k (null when N is 0). The frame then
// hands it 16 (8-bit) or 8 (16-bit) pixels per round as four-pixel groups from the left, and the
// rest of each stretch pixel by pixel, so the pixels are still visited in the scalar order: a
// step that draws grain draws lane 0's first. Step4 must give exactly what operator() gives.
#ifndef TAV_POSITIONAL_FRAME_H
#define TAV_POSITIONAL_FRAME_H

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "PointFrame.h"
#include "tavHostInterface.h"

namespace tav::position {

using tav::point::In16;
using tav::point::In8;
using tav::point::Out16;
using tav::point::Out8;

// ---------------------------------------------------------------------------------------------
// Arithmetic guards

// A double truncated toward zero into int32; NaN gives 0, values beyond the range saturate.
inline int32_t TruncSat(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// A divisor that a tiny image or selection makes zero counts as 1.
inline int64_t NonZero(int64_t d) { return d == 0 ? 1 : d; }

inline int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

inline int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// round(sqrt(a * a + b * b)) for two distances that may come from a centre far outside the image.
// Beyond 2^30 every caller limits the result far below it, so a and b are held there: the sum
// stays exact in 64 bits and every result that 32 bits could hold is unchanged.
inline int64_t RoundedHypot(int64_t a, int64_t b) {
  a = Clamp64(a, -(int64_t(1) << 30), int64_t(1) << 30);
  b = Clamp64(b, -(int64_t(1) << 30), int64_t(1) << 30);
  return std::llround(std::sqrt(static_cast<double>(a * a + b * b)));
}

// ---------------------------------------------------------------------------------------------
// Centre point, gradient angle, dither

struct Centre {
  int32_t x;
  int32_t y;
};

// The centre of a picked point ("positionPicker"): (-1, -1) is the middle of the input image,
// ((width - 1) / 2, (height - 1) / 2); any other point is stored in whole-image coordinates and is
// first moved by the filter rectangle's corner (origin), then multiplied by the working scale and
// truncated, as control points are.
Centre CentreOf(tavPoint picked, tavPoint origin, int32_t width, int32_t height, double scale);

// The filter rectangle's corner in whole-image coordinates, as the host reports it; (0, 0) from a
// host that reports none.
tavPoint FilterOrigin(tavHostInterface& host);

// The centre a placed filter's eyedropper picks ("positionPicker"), with the filter rectangle's
// corner it was read with: the defaults put it in the middle, each run reads both.
struct PickedCentre {
  static constexpr const char kName[] = "positionPicker";
  tavPoint picked{-1, -1};
  tavPoint origin{0, 0};  // the filter rectangle's corner, in whole-image pixels

  static int WriteDefault(tavHostInterface& host) {
    tavPoint middle{-1, -1};
    return host.setPointParameter(kName, &middle);
  }
  void Read(tavHostInterface& host) {
    host.getPointParameter(kName, &picked);
    origin = FilterOrigin(host);
  }
  // The centre in the pixels of an input of this size at this working scale.
  Centre In(int32_t width, int32_t height, double scale) const { return CentreOf(picked, origin, width, height, scale); }
};

// The light or gradient direction for a rotation of 0..360: ((r - 50) x 47.2 / 180 + 36.7) / 15 in
// double, in this order.
inline double GradientAngle(int32_t rotation) { return ((rotation - 50) * 47.2 / 180 + 36.7) / 15; }

// The per-call dither: a 32-bit state seeded with the output rectangle's x + y, stepped as
// state x 214013 + 2531011 modulo 2^32. Tiles and preview blocks seed their own.
struct Dither {
  uint32_t state;
  explicit Dither(const tavRect& rect) : state(uint32_t(rect.x) + uint32_t(rect.y)) {}
  uint32_t Step() {
    state = state * 214013u + 2531011u;
    return state;
  }
  // Moves the state as far as n steps would, in log2(n) rounds: the step is an affine map, and
  // applying it twice is x -> a^2 x + (a + 1) c.
  void Skip(uint64_t n) {
    uint32_t a = 214013u, c = 2531011u, mul = 1u, add = 0u;
    for (; n != 0; n >>= 1) {
      if (n & 1) {
        mul *= a;
        add = add * a + c;
      }
      c *= a + 1u;
      a *= a;
    }
    state = state * mul + add;
  }
  static int32_t Bits15(uint32_t s) { return int32_t((s >> 16) & 0x7fff); }
  static int32_t Bits2(uint32_t s) { return int32_t((s >> 16) & 3); }
};

// ---------------------------------------------------------------------------------------------
// Scratch images

// A scratch image from the host for the input's format over rect, released on every way out.
// The pixels are cleared, so nothing stale is ever read from it; a caller that writes every pixel
// it later reads before reading it may leave them as they come (clear false).
class Scratch {
 public:
  Scratch(tavHostInterface& host, _tavImage* like, const tavRect& rect, bool clear = true);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  _tavImage* get() const { return m_image; }
  explicit operator bool() const { return m_image != nullptr; }

 private:
  tavHostInterface& m_host;
  _tavImage* m_image;
};

// Status of a call whose scratch image the host could not make; nothing is written.
inline constexpr int32_t kStatusNoScratch = -108;

// rect grown by margin on every side and clipped to the width x height image.
tavRect GrowClipped(const tavRect& rect, int32_t margin, int32_t width, int32_t height);

// ---------------------------------------------------------------------------------------------
// The loops

namespace detail {

// The working values of pixel i of a stretch: the input's three planes into v, and those of the N
// scratch images read beside it into values.
template <class IO, int N>
inline void ReadPlaced(const uint8_t* p, ptrdiff_t planes, const uint8_t* const* q, const ptrdiff_t* qPlanes, int32_t i,
                       int32_t v[3], int32_t* values) {
  constexpr int32_t kBytes = IO::kBytes;
  const uint8_t* at = p + static_cast<ptrdiff_t>(i) * kBytes;
  v[0] = IO::Read(at);
  v[1] = IO::Read(at + planes);
  v[2] = IO::Read(at + 2 * planes);
  for (int k = 0; k < N; ++k) {
    const uint8_t* s = q[k] + static_cast<ptrdiff_t>(i) * kBytes;
    values[3 * k] = IO::Read(s);
    values[3 * k + 1] = IO::Read(s + qPlanes[k]);
    values[3 * k + 2] = IO::Read(s + 2 * qPlanes[k]);
  }
}

#if defined(__SSE2__)
template <class Pixel, class = void>
struct HasPlacedStep4 : std::false_type {};
template <class Pixel>
struct HasPlacedStep4<Pixel, std::void_t<decltype(std::declval<Pixel&>().Step4(
                                 int32_t(0), std::declval<__m128i*>(), std::declval<const __m128i*>()))>>
    : std::true_type {};

// Rounds of 16 (8-bit) or 8 (16-bit) pixels through the step's four-lane form, over the k pixels
// of a stretch from pixel `first` (input p, scratch images q) into the output at o; x is the
// first one's column. Returns the pixels done; the caller does the rest one by one.
template <class IO, int N, class Pixel>
inline int32_t PlacedLanes(const uint8_t* p, ptrdiff_t planes, const uint8_t* const* q, const ptrdiff_t* qPlanes,
                           int32_t first, uint8_t* const o[3], int32_t k, int32_t x, Pixel& pixel) {
  constexpr int32_t kBytes = IO::kBytes;
  constexpr int32_t kRound = kBytes == 1 ? 16 : 8;
  const __m128i zero = _mm_setzero_si128();
  const auto load = [](const uint8_t* a) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a)); };
  const auto store = [](uint8_t* a, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(a), v); };
  // The sixteen or eight samples at a as four-lane groups of working values, in column order.
  const auto widen = [&](const uint8_t* a, __m128i out[4]) {
    if constexpr (kBytes == 1) {
      const __m128i b = load(a);
      const __m128i lo = _mm_slli_epi16(_mm_unpacklo_epi8(b, zero), 3);
      const __m128i hi = _mm_slli_epi16(_mm_unpackhi_epi8(b, zero), 3);
      out[0] = _mm_unpacklo_epi16(lo, zero);
      out[1] = _mm_unpackhi_epi16(lo, zero);
      out[2] = _mm_unpacklo_epi16(hi, zero);
      out[3] = _mm_unpackhi_epi16(hi, zero);
    } else {
      const __m128i w = _mm_srli_epi16(load(a), 5);
      out[0] = _mm_unpacklo_epi16(w, zero);
      out[1] = _mm_unpackhi_epi16(w, zero);
    }
  };
  constexpr int kGroups = kRound / 4;
  int32_t i = 0;
  for (; i + kRound <= k; i += kRound, x += kRound) {
    __m128i in[3][4];
    __m128i side[3 * N + 1][4];  // one more slot keeps the array legal for N = 0
    const ptrdiff_t at = (static_cast<ptrdiff_t>(first) + i) * kBytes;
    for (int c = 0; c < 3; ++c) widen(p + at + c * planes, in[c]);
    for (int s = 0; s < N; ++s)
      for (int c = 0; c < 3; ++c)
        widen(q[s] + at + c * qPlanes[s], side[3 * s + c]);
    __m128i v[3][4];
    for (int g = 0; g < kGroups; ++g) {
      __m128i lanes[3] = {in[0][g], in[1][g], in[2][g]};
      __m128i extra[3 * N + 1];
      for (int e = 0; e < 3 * N; ++e) extra[e] = side[e][g];
      pixel.Step4(x + 4 * g, lanes, N > 0 ? extra : nullptr);
      for (int c = 0; c < 3; ++c) v[c][g] = lanes[c];
    }
    for (int c = 0; c < 3; ++c) {
      uint8_t* at = o[c] + static_cast<size_t>(i) * kBytes;
      if constexpr (kBytes == 1)
        store(at, _mm_packus_epi16(tav::point::detail::Out8x8(v[c][0], v[c][1]),
                                   tav::point::detail::Out8x8(v[c][2], v[c][3])));
      else
        store(at, tav::point::detail::Out16x8(v[c][0], v[c][1]));
    }
  }
  return i;
}
#endif

}  // namespace detail

namespace detail {

// The placed-row loop on the calling thread alone.
template <int32_t Level, typename Sample, int N, typename Pixel, typename Cancel>
int32_t PlacedRows(_tavImage* in, _tavImage* const* extra, _tavImage* out, const tavRect& rect,
                   const Cancel& cancel, Pixel& pixel) {
  using IO = tav::point::SampleIO<Sample>;
  using L = tav::point::LevelIO<Level, Sample>;
  constexpr int32_t kBytes = IO::kBytes;

  if (rect.w <= 0 || rect.h <= 0) return kTavStatusDone;
  tavSourceReader reader(in, rect, kBytes, Level);
  if (!reader.Ok()) return kTavStatusBadRect;
  std::optional<tavSourceReader> side[N + 1];  // one more slot keeps the array legal for N = 0
  for (int k = 0; k < N; ++k) {
    side[k].emplace(extra[k], rect, kBytes, Level);
    if (!side[k]->Ok()) return kTavStatusBadRect;
  }
  tav::point::detail::RunGuard<Level, Sample> guard;
  tavOutputRun& run = guard.run;
  if (!guard.Open(out, rect) || !tav::point::detail::Holds(run.tile.rect, rect)) {
    run.runCount = 0;
    return kTavStatusBadRect;
  }

  int32_t values[3 * (N + 1)] = {};
  const int32_t yEnd = rect.y + rect.h;
  for (int32_t y = rect.y; y < yEnd; ++y) {
    if (cancel()) break;
    reader.StartRow(y, rect.x);
    for (int k = 0; k < N; ++k) side[k]->StartRow(y, rect.x);
    tavOutputRunStartRow(&run, rect.x, y, kBytes, L::kRunBytes, &L::Flush);
    pixel.Row(y);
    int32_t x = rect.x;
    for (int32_t left = rect.w; left > 0;) {
      int32_t n = reader.Contiguous() + 1;
      for (int k = 0; k < N; ++k) {
        const int32_t m = side[k]->Contiguous() + 1;
        if (m < n) n = m;
      }
      if (n > left) n = left;
      const uint8_t* p = reader.Sample();
      const ptrdiff_t planes = reader.PlaneDistance();
      const uint8_t* q[N + 1] = {};
      ptrdiff_t qPlanes[N + 1] = {};
      for (int k = 0; k < N; ++k) {
        q[k] = side[k]->Sample();
        qPlanes[k] = side[k]->PlaneDistance();
      }
      int32_t i = 0;
#if defined(__SSE2__)
      if constexpr (Level == kTavLevelSSE2 && detail::HasPlacedStep4<Pixel>::value) {
        // The stretch in pieces that end where the run is full, each a round of lanes and a rest.
        while (i < n) {
          const int32_t room = run.runLimit - run.runCount;
          const int32_t k = n - i < room ? n - i : room;
          const size_t at = static_cast<size_t>(run.runCount) * kBytes;
          uint8_t* const o[3] = {run.runBuffer[0] + at, run.runBuffer[1] + at, run.runBuffer[2] + at};
          const int32_t done = detail::PlacedLanes<IO, N>(p, planes, q, qPlanes, i, o, k, x, pixel);
          x += done;
          for (int32_t j = done; j < k; ++j, ++x) {
            int32_t v[3];
            detail::ReadPlaced<IO, N>(p, planes, q, qPlanes, i + j, v, values);
            pixel(x, v, N > 0 ? values : nullptr);
            IO::Write(o[0] + static_cast<size_t>(j) * kBytes, v[0]);
            IO::Write(o[1] + static_cast<size_t>(j) * kBytes, v[1]);
            IO::Write(o[2] + static_cast<size_t>(j) * kBytes, v[2]);
          }
          i += k;
          run.runCount += k;
          if (run.runCount == run.runLimit) L::Flush(&run);
        }
      }
#endif
      for (; i < n; ++i, ++x) {
        int32_t v[3];
        detail::ReadPlaced<IO, N>(p, planes, q, qPlanes, i, v, values);
        pixel(x, v, N > 0 ? values : nullptr);
        const size_t at = static_cast<size_t>(run.runCount) * kBytes;
        IO::Write(run.runBuffer[0] + at, v[0]);
        IO::Write(run.runBuffer[1] + at, v[1]);
        IO::Write(run.runBuffer[2] + at, v[2]);
        if (++run.runCount == run.runLimit) L::Flush(&run);
      }
      left -= n;
      if (left > 0) {
        reader.Skip(n - 1);
        reader.Advance();
        for (int k = 0; k < N; ++k) {
          side[k]->Skip(n - 1);
          side[k]->Advance();
        }
      }
    }
  }
  return kTavStatusDone;
}

// A pixel object whose rows may be computed apart offers
//     void Skip(int64_t pixels);
// which moves whatever it draws in pixel order (nothing, for most) as far as that many pixels
// would; the frame then splits the rows over the thread pool, each band with its own copy of
// the object moved to the band's first pixel, and the bytes stay those of one thread.
template <class Pixel, class = void>
struct HasSkip : std::false_type {};
template <class Pixel>
struct HasSkip<Pixel, std::void_t<decltype(std::declval<Pixel&>().Skip(int64_t(0)))>> : std::true_type {};

// 0 when every image holds what the loop over rect reads and writes; 80 otherwise.
template <typename Sample, int N>
int32_t CheckPlaced(_tavImage* in, _tavImage* const* extra, _tavImage* out, const tavRect& rect, int32_t level) {
  constexpr int32_t kBytes = tav::point::SampleIO<Sample>::kBytes;
  if (!tavSourceReader(in, rect, kBytes, level).Ok()) return kTavStatusBadRect;
  for (int k = 0; k < N; ++k)
    if (!tavSourceReader(extra[k], rect, kBytes, level).Ok()) return kTavStatusBadRect;
  tav::point::detail::RunGuard<kTavLevelPortable, Sample> guard;
  const bool held = guard.Open(out, rect) && tav::point::detail::Holds(guard.run.tile.rect, rect);
  guard.run.runCount = 0;  // nothing written
  return held ? kTavStatusDone : kTavStatusBadRect;
}

}  // namespace detail

// The row loop with the pixel's place and N scratch images read beside the input over rect.
// Status as the point frame's; the extra images must hold rect (80 otherwise, nothing written).
// A pixel object with Skip (above) has its rows split over the thread pool, the cancel query
// asked as ForEachRowBand asks it (PointFrame.h); the caller's object is then left as it was.
template <int32_t Level, typename Sample, int N, typename Pixel, typename Cancel>
int32_t RunPlacedRows(_tavImage* in, _tavImage* const* extra, _tavImage* out, const tavRect& rect,
                      const Cancel& cancel, Pixel& pixel) {
  if constexpr (detail::HasSkip<Pixel>::value) {
    if (rect.w > 0 && rect.h > 1 && tav::ThreadCount() > 1) {
      const int32_t checked = detail::CheckPlaced<Sample, N>(in, extra, out, rect, Level);
      if (checked != kTavStatusDone) return checked;
      std::atomic<int32_t> status{kTavStatusDone};
      tav::point::ForEachRowBand(rect.h, rect.w, cancel, [&](int32_t begin, int32_t end, const auto& stop) {
        Pixel own = pixel;
        own.Skip(int64_t(begin) * rect.w);
        const tavRect band{rect.x, rect.y + begin, rect.w, end - begin};
        const int32_t s = detail::PlacedRows<Level, Sample, N>(in, extra, out, band, stop, own);
        int32_t expected = kTavStatusDone;
        if (s != kTavStatusDone) status.compare_exchange_strong(expected, s);
      });
      return status.load();
    }
  }
  return detail::PlacedRows<Level, Sample, N>(in, extra, out, rect, cancel, pixel);
}

// The first pass of a masked filter: over the rows of area (top to bottom, the cancel query before
// each), mask(x, y, v) gives the working mask value of the pixel from its input working values v;
// it is stored into all three planes of the scratch image, which must hold area. The mask must
// depend on its arguments alone: the rows are split over the thread pool. Returns 0 when
// the pass is complete, 1 when the cancel query stopped it, 80 when an image does not hold area.
// Rows a stopped pass did not reach get the mask value 0 (no effect), so the passes after it
// never read what the scratch image held before.
template <typename Sample, typename Mask, typename Cancel>
int32_t BuildMask(_tavImage* in, _tavImage* scratch, const tavRect& area, int32_t level, const Cancel& cancel,
                  const Mask& mask) {
  using IO = tav::point::SampleIO<Sample>;
  constexpr int32_t kBytes = IO::kBytes;
  if (area.w <= 0 || area.h <= 0) return kTavStatusDone;
  tavSourceReader reader(in, area, kBytes, level);
  if (!reader.Ok()) return kTavStatusBadRect;
  tavImageRegion region{};
  scratch->procs->LockRegion(scratch, &area, kTavLockSamples, &region);
  struct Unlock {
    _tavImage* image;
    tavImageRegion* region;
    ~Unlock() { image->procs->UnlockRegion(image, region); }
  } unlock{scratch, &region};
  if (region.tiles == nullptr || !tav::point::detail::Holds(region.tiles[0].rect, area)) return kTavStatusBadRect;
  const tavImageTile& tile = region.tiles[0];
  std::vector<uint8_t> reached(static_cast<size_t>(area.h), 0);  // one byte per row: no two bands share one
  // Each mask value depends on its pixel alone: the rows go over the thread pool.
  const bool whole = tav::point::ForEachRowBand(area.h, area.w, cancel, [&](int32_t begin, int32_t end, const auto& stop) {
    const tavRect band{area.x, area.y + begin, area.w, end - begin};
    tavSourceReader rows(in, band, kBytes, level);
    for (int32_t y = band.y; y < band.y + band.h; ++y) {
      if (stop()) return;
      rows.StartRow(y, area.x);
      uint8_t* o = tile.data + static_cast<ptrdiff_t>(y - tile.rect.y) * tile.rowStride +
                   static_cast<ptrdiff_t>(area.x - tile.rect.x) * kBytes;
      for (int32_t x = area.x; x < area.x + area.w; ++x, o += kBytes) {
        const ptrdiff_t planes = rows.PlaneDistance();
        const uint8_t* p = rows.Sample();
        const int32_t v[3] = {IO::Read(p), IO::Read(p + planes), IO::Read(p + 2 * planes)};
        const int32_t m = mask(x, y, v);
        IO::Write(o, m);
        IO::Write(o + tile.planeDistance, m);
        IO::Write(o + 2 * static_cast<ptrdiff_t>(tile.planeDistance), m);
        rows.Advance();
      }
      reached[static_cast<size_t>(y - area.y)] = 1;
    }
  });
  if (whole) return kTavStatusDone;
  for (int32_t y = area.y; y < area.y + area.h; ++y) {
    if (reached[static_cast<size_t>(y - area.y)]) continue;
    uint8_t* o = tile.data + static_cast<ptrdiff_t>(y - tile.rect.y) * tile.rowStride +
                 static_cast<ptrdiff_t>(area.x - tile.rect.x) * kBytes;
    for (int plane = 0; plane < 3; ++plane)
      std::memset(o + plane * static_cast<ptrdiff_t>(tile.planeDistance), 0, static_cast<size_t>(area.w) * kBytes);
  }
  return 1;
}

using tav::point::WriteThrough;

// Calls f.template Run<Level, Sample>() for a member level and a sample size.
template <typename F>
int32_t ForMember(bool wide, int32_t level, const F& f) {
  switch (level) {
    case kTavLevelSSE2:
      return wide ? f.template Run<kTavLevelSSE2, uint16_t>() : f.template Run<kTavLevelSSE2, uint8_t>();
    case kTavLevelSSE:
      return wide ? f.template Run<kTavLevelSSE, uint16_t>() : f.template Run<kTavLevelSSE, uint8_t>();
    default:
      return wide ? f.template Run<kTavLevelPortable, uint16_t>() : f.template Run<kTavLevelPortable, uint8_t>();
  }
}

namespace detail {
template <class F, class Call>
struct LoopCaller {
  F* filter;
  Call* call;
  template <int32_t Level, typename Sample>
  int32_t Run() const {
    return filter->template Loop<Level, Sample>(call);
  }
};
}  // namespace detail

// A positional filter's Filter: 83 for a pair of images the frame cannot serve (before anything is
// locked); otherwise the class's loop for the images' sample size and the implementation level
// (SSE2 at 3, SSE at 2, portable at every other level): filter.Loop<Level, Sample>(call).
template <class F, class Call>
int32_t DispatchLoops(F& filter, Call* call) {
  return tav::point::Dispatch(call->src, call->dst, GetImplementationLevel(), [&](int32_t bytes, int32_t level) {
    return ForMember(bytes == 2, level, detail::LoopCaller<F, Call>{&filter, call});
  });
}

}  // namespace tav::position

#endif  // TAV_POSITIONAL_FRAME_H

// The six loops of a class, made in its source file: Portable, SSE and SSE2 at 8 and 16 bits.
#define TAV_POSITIONAL_LOOPS(Class)                                                        \
  template int32_t Class::Loop<kTavLevelPortable, uint8_t>(IPM_CALL_FILTER*);            \
  template int32_t Class::Loop<kTavLevelPortable, uint16_t>(IPM_CALL_FILTER*);           \
  template int32_t Class::Loop<kTavLevelSSE, uint8_t>(IPM_CALL_FILTER*);                 \
  template int32_t Class::Loop<kTavLevelSSE, uint16_t>(IPM_CALL_FILTER*);                \
  template int32_t Class::Loop<kTavLevelSSE2, uint8_t>(IPM_CALL_FILTER*);                \
  template int32_t Class::Loop<kTavLevelSSE2, uint16_t>(IPM_CALL_FILTER*)
