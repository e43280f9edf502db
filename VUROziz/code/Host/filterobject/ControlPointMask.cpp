// The control-point mask: weight table, point keys, raw mask, box blurs, refinement, constant
// fill and blend. The arithmetic order of the raw mask and the refinement is part of the result:
// every product and sum below is written in the precision and order the results depend on.
#include "ControlPointMask.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ControlPointMaskSteps.h"
#include "tavThreads.h"

namespace {

constexpr float kBaseWeight = 25.0f;  // weight of the base effect in every mask value
constexpr int32_t kMarginReach = 24;  // the two blurs reach 6 + 18 pixels at full scale
constexpr int32_t kFirstBlur = 6;
constexpr int32_t kSecondBlur = 18;

float g_weights[kControlPointWeightCount];
std::once_flag g_weightsOnce;

template <class T>
struct Depth;
template <>
struct Depth<uint8_t> {
  static constexpr int32_t kMax = 255;
  static constexpr int32_t kShift = 8;  // pixel colour terms are sample * 256
  static constexpr int32_t kBytes = 1;
};
template <>
struct Depth<uint16_t> {
  static constexpr int32_t kMax = 65535;
  static constexpr int32_t kShift = 0;
  static constexpr int32_t kBytes = 2;
};

template <class T>
inline T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
inline void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

inline uint8_t* At(const MaskPlane& p, int32_t x, int32_t y, int32_t bytes) {
  return p.base + int64_t(y - p.rect.y) * p.rowStride + int64_t(x - p.rect.x) * bytes;
}

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// trunc(v) kept in lo..hi; NaN gives lo.
inline int32_t TruncClamped(double v, int32_t lo, int32_t hi) {
  if (!(v > double(lo))) return lo;
  if (v >= double(hi)) return hi;
  return int32_t(v);
}

bool Empty(const tavRect& r) { return r.w <= 0 || r.h <= 0; }

bool Inside(const tavRect& inner, const tavRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && int64_t(inner.x) + inner.w <= int64_t(outer.x) + outer.w &&
         int64_t(inner.y) + inner.h <= int64_t(outer.y) + outer.h;
}

// The first tile of image that holds all of rect, as a view of plane 0.
bool TileView(const _tavImage* image, const tavRect& rect, MaskPlane* plane, int64_t* planeDistance) {
  const int32_t t = tavImageFindTile(image, &rect);
  if (t < 0 || image->data == nullptr || image->data[t] == nullptr) return false;
  plane->base = image->data[t];
  plane->rowStride = image->rowStride[t];
  plane->rect = image->tileRect[t];
  if (planeDistance) *planeDistance = image->planeDistance[t];
  return true;
}

// Samples of the mask images: 1 beside 24-bit images, 2 beside 48-bit images, 0 otherwise.
int32_t SampleBytesOfDepth(int32_t bitsPerPixel) { return bitsPerPixel == 24 ? 1 : (bitsPerPixel == 48 ? 2 : 0); }

bool MaskMatches(const _tavImage* mask, int32_t bytes) {
  return mask != nullptr && mask->channels >= 1 && tavImageBytesPerSample(mask) == bytes;
}

// body(part, begin, end) for `parts` consecutive row ranges of [0, rows) over the thread pool.
// The bodies allocate nothing and never throw.
template <class Body>
void EachPart(int32_t parts, int32_t rows, const Body& body) {
  if (parts <= 1) {
    body(0, 0, rows);
    return;
  }
  tav::ForEachBand(parts, 1, [&](int32_t b, int32_t e, bool) {
    for (int32_t p = b; p < e; ++p)
      body(p, int32_t(int64_t(rows) * p / parts), int32_t(int64_t(rows) * (p + 1) / parts));
  });
}

// Parts for a pass over rows that does little per sample.
int32_t RowParts(int32_t rows) { return std::max(1, std::min<int32_t>(tav::ThreadCount(), rows / 32)); }

// -------------------------------------------------------------------------------------------
// Raw mask

// What one row of the raw mask needs per pixel: the colour terms of its (clamped) source pixel
// and the running weighted sums over the points.
struct RawRow {
  std::vector<int32_t> L, RG, GB;
  std::vector<float> num, den;
  void Resize(size_t w) {
    L.resize(w);
    RG.resize(w);
    GB.resize(w);
    num.resize(w);
    den.resize(w);
  }
};

// The weights of point `key` added to the sums of pixels [i, e) of a row: the loop over pixels
// runs inside the loop over points so that four pixels go at once. Every pixel adds its points in
// the same order and with the same single-precision operations as one pixel alone would.
inline void AddPointScalar(const ControlPointKey& key, float dyy, const float* table, int32_t x0, RawRow& row,
                           size_t i, size_t e) {
  for (; i < e; ++i) {
    const float dx = float(x0 + int32_t(i)) - key.cx;
    float s = std::sqrt(dx * dx + dyy) * key.falloff;
    s = s + float(std::abs(row.L[i] - key.kL)) * 90.0f;
    s = s + float(std::abs(row.RG[i] - key.kRG)) * 170.0f;
    s = s + float(std::abs(row.GB[i] - key.kGB)) * 170.0f;
    const float w = table[ControlPointWeightIndex(s)];
    row.den[i] = row.den[i] + w;
    row.num[i] = row.num[i] + w * key.opacity;
  }
}

#if defined(__SSE2__)
inline __m128 AbsDiffAsFloat(const int32_t* v, int32_t k) {
  const __m128i d = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)), _mm_set1_epi32(k));
  const __m128i sign = _mm_srai_epi32(d, 31);
  return _mm_cvtepi32_ps(_mm_sub_epi32(_mm_xor_si128(d, sign), sign));
}
#endif

void AddPoint(const ControlPointKey& key, float dyy, const float* table, int32_t x0, RawRow& row, size_t w) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128 cx = _mm_set1_ps(key.cx), dy = _mm_set1_ps(dyy), falloff = _mm_set1_ps(key.falloff);
  const __m128 opacity = _mm_set1_ps(key.opacity), k90 = _mm_set1_ps(90.0f), k170 = _mm_set1_ps(170.0f);
  const __m128 last = _mm_set1_ps(float(kControlPointWeightCount - 1) * 32768.0f);
  const __m128i lastIndex = _mm_set1_epi32(kControlPointWeightCount - 1), one = _mm_set1_epi32(1);
  alignas(16) int32_t index[4];
  for (; i + 4 <= w; i += 4) {
    const __m128i xs = _mm_add_epi32(_mm_set1_epi32(x0 + int32_t(i)), _mm_setr_epi32(0, 1, 2, 3));
    const __m128 dx = _mm_sub_ps(_mm_cvtepi32_ps(xs), cx);
    __m128 s = _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), dy)), falloff);
    s = _mm_add_ps(s, _mm_mul_ps(AbsDiffAsFloat(&row.L[i], key.kL), k90));
    s = _mm_add_ps(s, _mm_mul_ps(AbsDiffAsFloat(&row.RG[i], key.kRG), k170));
    s = _mm_add_ps(s, _mm_mul_ps(AbsDiffAsFloat(&row.GB[i], key.kGB), k170));
    // ControlPointWeightIndex on four scores: past the table (or NaN) the last entry; else
    // trunc of a positive score / 32768 + 1, at most the last entry.
    const __m128i inside = _mm_castps_si128(_mm_cmplt_ps(s, last));
    const __m128i positive = _mm_castps_si128(_mm_cmpgt_ps(s, _mm_setzero_ps()));
    const __m128i t = _mm_and_si128(_mm_cvttps_epi32(s), positive);
    __m128i idx = _mm_add_epi32(_mm_srli_epi32(t, 15), one);
    const __m128i over = _mm_cmpgt_epi32(idx, lastIndex);
    idx = _mm_or_si128(_mm_andnot_si128(over, idx), _mm_and_si128(over, lastIndex));
    idx = _mm_or_si128(_mm_and_si128(inside, idx), _mm_andnot_si128(inside, lastIndex));
    _mm_store_si128(reinterpret_cast<__m128i*>(index), idx);
    const __m128 wt = _mm_setr_ps(table[index[0]], table[index[1]], table[index[2]], table[index[3]]);
    _mm_storeu_ps(&row.den[i], _mm_add_ps(_mm_loadu_ps(&row.den[i]), wt));
    _mm_storeu_ps(&row.num[i], _mm_add_ps(_mm_loadu_ps(&row.num[i]), _mm_mul_ps(wt, opacity)));
  }
#endif
  AddPointScalar(key, dyy, table, x0, row, i, w);
}

template <class T>
void ComputeRaw(int32_t count, const ControlPointKey* keys, const MaskPlane& src, int64_t planeDistance,
                int32_t width, int32_t height, float baseEffect, const tavRect& work, const MaskPlane& dst) {
  using D = Depth<T>;
  const float* table = ControlPointWeightTable();
  const float full = float(D::kMax);
  // Reads clamp to the image and, inside it, to the source tile (which holds the clamped work area).
  const int32_t x0 = std::max(src.rect.x, 0);
  const int32_t x1 = int32_t(std::min<int64_t>(int64_t(src.rect.x) + src.rect.w, width)) - 1;
  const int32_t y0 = std::max(src.rect.y, 0);
  const int32_t y1 = int32_t(std::min<int64_t>(int64_t(src.rect.y) + src.rect.h, height)) - 1;
  const size_t w = size_t(work.w);
  // The columns before x0 read column x0, those after x1 read x1: [lead, lead + middle) read their own.
  const size_t lead = size_t(std::clamp<int64_t>(int64_t(x0) - work.x, 0, work.w));
  const size_t middle = size_t(std::clamp<int64_t>(int64_t(x1) + 1 - work.x, int64_t(lead), work.w)) - lead;
  // Rows are independent: they are split over the thread pool, each part with its own row
  // buffers (allocated here, before any part starts).
  const int32_t parts = std::max(1, std::min<int32_t>(tav::ThreadCount(), work.h / 8));
  std::vector<RawRow> rows(static_cast<size_t>(parts));
  for (RawRow& r : rows) r.Resize(w);
  const float num0 = kBaseWeight * baseEffect;
  EachPart(parts, work.h, [&](int32_t part, int32_t begin, int32_t end) {
    RawRow& row = rows[size_t(part)];
    for (int32_t y = work.y + begin; y < work.y + end; ++y) {
      const int32_t sy = Clamp(y, y0, y1);
      const auto terms = [&](size_t i, const uint8_t* p) {
        const int32_t R = int32_t(Load<T>(p)) << D::kShift;
        const int32_t G = int32_t(Load<T>(p + planeDistance)) << D::kShift;
        const int32_t B = int32_t(Load<T>(p + 2 * planeDistance)) << D::kShift;
        row.L[i] = (R + G + B) >> 1;
        row.RG[i] = (G - R) * 2;
        row.GB[i] = G - B;
      };
      const uint8_t* first = At(src, x0, sy, D::kBytes);
      const uint8_t* lastPixel = At(src, x1, sy, D::kBytes);
      for (size_t i = 0; i < lead; ++i) terms(i, first);
      const uint8_t* p = At(src, work.x + int32_t(lead), sy, D::kBytes);
      for (size_t i = lead; i < lead + middle; ++i, p += D::kBytes) terms(i, p);
      for (size_t i = lead + middle; i < w; ++i) terms(i, lastPixel);
      std::fill(row.num.begin(), row.num.end(), num0);
      std::fill(row.den.begin(), row.den.end(), kBaseWeight);
      const float fy = float(y);
      for (int32_t k = 0; k < count; ++k) {
        const float dy = fy - keys[k].cy;
        AddPoint(keys[k], dy * dy, table, work.x, row, w);
      }
      // The mask values, through the colour-term buffer L, which is done with.
      int32_t* value = row.L.data();
      size_t i = 0;
#if defined(__SSE2__)
      const __m128 fullV = _mm_set1_ps(full);
      const __m128i maxV = _mm_set1_epi32(D::kMax);
      for (; i + 4 <= w; i += 4) {
        const __m128 v = _mm_mul_ps(_mm_div_ps(_mm_loadu_ps(&row.num[i]), _mm_loadu_ps(&row.den[i])), fullV);
        // TruncClamped(v, 0, kMax): not above 0 (or NaN) gives 0, kMax and more give kMax.
        const __m128i above = _mm_castps_si128(_mm_cmpgt_ps(v, _mm_setzero_ps()));
        const __m128i top = _mm_castps_si128(_mm_cmpge_ps(v, fullV));
        __m128i t = _mm_and_si128(_mm_cvttps_epi32(v), above);
        t = _mm_or_si128(_mm_andnot_si128(top, t), _mm_and_si128(top, maxV));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(value + i), t);
      }
#endif
      for (; i < w; ++i) value[i] = TruncClamped(row.num[i] / row.den[i] * full, 0, D::kMax);
      uint8_t* out = At(dst, work.x, y, D::kBytes);
      for (size_t j = 0; j < w; ++j) Store<T>(out + j * D::kBytes, T(value[j]));
    }
  });
}

// -------------------------------------------------------------------------------------------
// Box blur with running sums: a horizontal sum per input row, a ring of row sums and a column
// sum, so the cost per sample does not depend on the radius. Input rows run r rows ahead of the
// output row, so the in-place writes never meet a row still to be read.

// The box blur of rect (inside bounds) from `in` into `out`: reads clamp to bounds, and `in`
// holds every sample they reach. `in` may be `out` (the rows written lag the rows read).
// Sum is the type of the sums: it must hold (2r + 1)^2 samples.
template <class T, class Sum>
void BoxBlurRectWith(const MaskPlane& in, const tavRect& bounds, const MaskPlane& out, const tavRect& rect, int32_t r) {
  using D = Depth<T>;
  const int32_t n = 2 * r + 1;
  const double reciprocal = 1.0 / (double(n) * double(n));
  const int32_t tx1 = bounds.x + bounds.w - 1;
  const int32_t ty1 = bounds.y + bounds.h - 1;
  const size_t w = size_t(rect.w);
  std::vector<Sum> ring(size_t(n + 1) * w);
  std::vector<Sum> column(w, 0);
  std::vector<Sum> padded(w + size_t(n));  // the input row with r edge samples on each side
  // Columns of the padded row that read their own sample: [lead, lead + middle).
  const int64_t px0 = int64_t(rect.x) - r;
  const size_t lead = size_t(std::clamp<int64_t>(int64_t(bounds.x) - px0, 0, int64_t(padded.size())));
  const size_t middle =
      size_t(std::clamp<int64_t>(int64_t(tx1) + 1 - px0, int64_t(lead), int64_t(padded.size()))) - lead;
  for (int32_t k = 0, iy = rect.y - r; iy <= rect.y + rect.h - 1 + r; ++k, ++iy) {
    const int32_t sy = Clamp(iy, bounds.y, ty1);
    {
      // The edge samples are read only where the row reaches past an edge: `in` may hold no more
      // than the samples the reads reach, which need not include the bounds' edges.
      const uint8_t* p = At(in, int32_t(px0 + int64_t(lead)), sy, D::kBytes);
      if (lead > 0) {
        const Sum left = Load<T>(At(in, bounds.x, sy, D::kBytes));
        for (size_t i = 0; i < lead; ++i) padded[i] = left;
      }
      for (size_t i = 0; i < middle; ++i) padded[lead + i] = Load<T>(p + i * D::kBytes);
      if (lead + middle < padded.size()) {
        const Sum right = Load<T>(At(in, tx1, sy, D::kBytes));
        for (size_t i = lead + middle; i < padded.size(); ++i) padded[i] = right;
      }
    }
    Sum* slot = &ring[size_t(k % (n + 1)) * w];
    Sum sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += padded[size_t(i)];
    for (size_t j = 0; j < w; ++j) {
      slot[j] = sum;
      sum += padded[j + size_t(n)] - padded[j];
    }
    if (k >= n) {
      const Sum* old = &ring[size_t((k - n) % (n + 1)) * w];
      for (size_t j = 0; j < w; ++j) column[j] += slot[j] - old[j];
    } else {
      for (size_t j = 0; j < w; ++j) column[j] += slot[j];
    }
    if (k >= n - 1) {
      uint8_t* o = At(out, rect.x, iy - r, D::kBytes);
      // The averages lie in 0..kMax, where the int32 truncation is the int64 one.
      for (size_t j = 0; j < w; ++j) Store<T>(o + j * D::kBytes, T(int32_t(double(column[j]) * reciprocal)));
    }
  }
}

template <class T>
void BoxBlurRect(const MaskPlane& in, const tavRect& bounds, const MaskPlane& out, const tavRect& rect, int32_t r) {
  // 32-bit sums vectorise where 64-bit ones do not; they hold every radius the mask uses.
  if (int64_t(2 * r + 1) * (2 * r + 1) * Depth<T>::kMax <= INT32_MAX)
    BoxBlurRectWith<T, int32_t>(in, bounds, out, rect, r);
  else
    BoxBlurRectWith<T, int64_t>(in, bounds, out, rect, r);
}

// Scratch storage of the last build on this thread, kept for the next one: fresh pages cost
// more to touch the first time than the whole raw mask costs to compute. Buffers above the cap
// are allocated for the one build and released after it.
constexpr size_t kKeptBufferCap = size_t(128) << 20;
class KeptBuffer {
 public:
  // At least `need` bytes (contents undefined), or null when they cannot be had.
  uint8_t* Get(size_t need) {
    if (m_size < need) {
      m_buffer.reset();
      m_size = 0;
      m_buffer.reset(new (std::nothrow) uint8_t[need]);
      if (!m_buffer) return nullptr;
      m_size = need;
    }
    return m_buffer.get();
  }

 private:
  std::unique_ptr<uint8_t[]> m_buffer;
  size_t m_size = 0;
};
thread_local KeptBuffer t_keptScratch;    // the raw mask
thread_local KeptBuffer t_keptBlurInput;  // the area a threaded box blur reads

// On several threads the columns are split: every output column depends on its own input
// columns only, read from a copy of the area so that no band reads what another wrote.
template <class T>
void BoxBlur(const MaskPlane& plane, const tavRect& area, int32_t r) {
  using D = Depth<T>;
  if (r <= 0) return;
  tavRect rect = area;
  tavRectIntersect(&rect, &plane.rect);
  if (Empty(rect)) return;
  const int32_t parts = std::max(1, std::min<int32_t>(tav::ThreadCount(), rect.w / 128));
  if (parts <= 1) {
    BoxBlurRect<T>(plane, plane.rect, plane, rect, r);
    return;
  }
  // The samples the reads reach: rect grown by r, inside the plane; one column more on the right,
  // which the running sum's last step reads (its result is never stored).
  tavRect reach{rect.x - r, rect.y - r, rect.w + 2 * r + 1, rect.h + 2 * r};
  tavRectIntersect(&reach, &plane.rect);
  const int64_t rowBytes = int64_t(reach.w) * D::kBytes;
  const size_t bytes = size_t(rowBytes * reach.h);
  std::vector<uint8_t> owned;
  uint8_t* copy = bytes <= kKeptBufferCap ? t_keptBlurInput.Get(bytes) : nullptr;
  if (!copy) {
    owned.resize(bytes);
    copy = owned.data();
  }
  for (int32_t y = reach.y; y < reach.y + reach.h; ++y)
    std::memcpy(copy + int64_t(y - reach.y) * rowBytes, At(plane, reach.x, y, D::kBytes), size_t(rowBytes));
  const MaskPlane in{copy, int32_t(rowBytes), reach};
  std::vector<tavRect> bands(static_cast<size_t>(parts));
  for (int32_t p = 0; p < parts; ++p) {
    const int32_t x0 = rect.x + int32_t(int64_t(rect.w) * p / parts);
    const int32_t x1 = rect.x + int32_t(int64_t(rect.w) * (p + 1) / parts);
    bands[size_t(p)] = tavRect{x0, rect.y, x1 - x0, rect.h};
  }
  // An allocation failure on another thread is raised here, on the caller's.
  std::atomic<bool> failed{false};
  EachPart(parts, parts, [&](int32_t, int32_t begin, int32_t end) {
    try {
      for (int32_t p = begin; p < end; ++p) BoxBlurRect<T>(in, plane.rect, plane, bands[size_t(p)], r);
    } catch (...) {
      failed = true;
    }
  });
  if (failed) throw std::bad_alloc();
}

// -------------------------------------------------------------------------------------------
// Refinement, constant fill and blend

template <class T>
void Refine(const MaskPlane& mask, const MaskPlane& blurred, const tavRect& rect) {
  using D = Depth<T>;
  // g for every difference of the depth, computed once per process.
  static const std::vector<int32_t> curve = [] {
    std::vector<int32_t> g(size_t(D::kMax) + 1);
    for (int32_t a = 0; a <= D::kMax; ++a) g[size_t(a)] = MaskRefineCurve(D::kBytes, a);
    return g;
  }();
  EachPart(RowParts(rect.h), rect.h, [&](int32_t, int32_t begin, int32_t end) {
  for (int32_t y = rect.y + begin; y < rect.y + end; ++y) {
    uint8_t* m = At(mask, rect.x, y, D::kBytes);
    const uint8_t* b = At(blurred, rect.x, y, D::kBytes);
    for (int32_t x = 0; x < rect.w; ++x, m += D::kBytes, b += D::kBytes) {
      const int32_t sharp = Load<T>(m);
      const int32_t d = int32_t(Load<T>(b)) - sharp;
      const int32_t g = curve[size_t(std::abs(d))];
      Store<T>(m, T(sharp + (d < 0 ? -g : g)));
    }
  }
  });
}

template <class T>
void Fill(const MaskPlane& mask, const tavRect& rect, float baseEffect) {
  using D = Depth<T>;
  const T value = T(TruncClamped(baseEffect * float(D::kMax), 0, D::kMax));
  for (int32_t y = rect.y; y < rect.y + rect.h; ++y) {
    uint8_t* m = At(mask, rect.x, y, D::kBytes);
    for (int32_t x = 0; x < rect.w; ++x, m += D::kBytes) Store<T>(m, value);
  }
}

// One row of one plane: o = (f * m + s * (M - m)) / M, where o may be f. Four or eight pixels
// at once in SSE2; the quotients come from exact reciprocal forms (x / 255 = (x * 0x8081) >> 23
// for every 16-bit x, and x / 65535 = (x + (x >> 16) + 1) >> 16 for every x up to 65535^2).
template <class T>
void BlendRow(const uint8_t* s, const uint8_t* f, const uint8_t* m, uint8_t* o, int32_t w) {
  using D = Depth<T>;
  const uint32_t full = D::kMax;
  int32_t x = 0;
#if defined(__SSE2__)
  const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const __m128i ones = _mm_set1_epi32(-1);
  if constexpr (sizeof(T) == 1) {
    const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255), magic = _mm_set1_epi16(short(0x8081));
    const auto half = [&](__m128i mv, __m128i fv, __m128i sv) {
      const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(fv, mv), _mm_mullo_epi16(sv, _mm_sub_epi16(k255, mv)));
      return _mm_srli_epi16(_mm_mulhi_epu16(sum, magic), 7);
    };
    for (; x + 16 <= w; x += 16) {
      const __m128i mv = load(m + x), fv = load(f + x), sv = load(s + x);
      const __m128i lo = half(_mm_unpacklo_epi8(mv, zero), _mm_unpacklo_epi8(fv, zero), _mm_unpacklo_epi8(sv, zero));
      const __m128i hi = half(_mm_unpackhi_epi8(mv, zero), _mm_unpackhi_epi8(fv, zero), _mm_unpackhi_epi8(sv, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), _mm_packus_epi16(lo, hi));
    }
  } else {
    const __m128i one = _mm_set1_epi32(1), bias = _mm_set1_epi32(32768), bias16 = _mm_set1_epi16(short(0x8000));
    const auto quotient = [&](__m128i sum) {
      return _mm_sub_epi32(_mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(sum, _mm_srli_epi32(sum, 16)), one), 16), bias);
    };
    for (; x + 8 <= w; x += 8) {
      const __m128i mv = load(m + 2 * x), fv = load(f + 2 * x), sv = load(s + 2 * x);
      const __m128i rest = _mm_xor_si128(mv, ones);  // 65535 - m
      const __m128i fl = _mm_mullo_epi16(fv, mv), fh = _mm_mulhi_epu16(fv, mv);
      const __m128i sl = _mm_mullo_epi16(sv, rest), sh = _mm_mulhi_epu16(sv, rest);
      const __m128i lo = _mm_add_epi32(_mm_unpacklo_epi16(fl, fh), _mm_unpacklo_epi16(sl, sh));
      const __m128i hi = _mm_add_epi32(_mm_unpackhi_epi16(fl, fh), _mm_unpackhi_epi16(sl, sh));
      // Quotients 0..65535, moved into the signed range for the pack and back.
      const __m128i packed = _mm_xor_si128(_mm_packs_epi32(quotient(lo), quotient(hi)), bias16);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * x), packed);
    }
  }
#endif
  for (; x < w; ++x) {
    const uint32_t mv = Load<T>(m + x * D::kBytes);
    const uint32_t sum = uint32_t(Load<T>(f + x * D::kBytes)) * mv + uint32_t(Load<T>(s + x * D::kBytes)) * (full - mv);
    Store<T>(o + x * D::kBytes, T(sum / full));
  }
}

template <class T>
void Blend(const tavRect& rect, const BlendPlanes& source, const BlendPlanes& filtered, const MaskPlane& mask,
           const BlendPlanes& output) {
  using D = Depth<T>;
  EachPart(RowParts(rect.h), rect.h, [&](int32_t, int32_t begin, int32_t end) {
  for (int32_t k = 0; k < 3; ++k) {
    for (int32_t y = rect.y + begin; y < rect.y + end; ++y) {
      BlendRow<T>(At(source.plane0, rect.x, y, D::kBytes) + k * source.planeDistance,
                  At(filtered.plane0, rect.x, y, D::kBytes) + k * filtered.planeDistance,
                  At(mask, rect.x, y, D::kBytes), At(output.plane0, rect.x, y, D::kBytes) + k * output.planeDistance,
                  rect.w);
    }
  }
  });
}


// A one-plane grey scratch image whose one tile is exactly rect, over the kept plane or an owned one.
class ScratchMask {
 public:
  ScratchMask(tavSize size, const tavRect& rect, int32_t bytes) {
    const int64_t rowStride = int64_t(rect.w) * bytes;
    const int64_t planeBytes = rowStride * rect.h;
    if (rowStride > INT32_MAX || planeBytes > INT32_MAX - 15) return;
    const size_t need = size_t(planeBytes) + 15;
    uint8_t* buffer = nullptr;
    if (need <= kKeptBufferCap) {
      buffer = t_keptScratch.Get(need);
      if (!buffer) return;
    } else {
      m_owned.reset(new (std::nothrow) uint8_t[need]);
      buffer = m_owned.get();
      if (!buffer) return;
    }
    m_image = tavImageCreate4Buffer(size, rect, tavColorModeGray, bytes, rowStride, planeBytes, buffer, 1);
  }
  ~ScratchMask() { tavImageFree(m_image); }
  ScratchMask(const ScratchMask&) = delete;
  ScratchMask& operator=(const ScratchMask&) = delete;
  _tavImage* Image() const { return m_image; }

 private:
  std::unique_ptr<uint8_t[]> m_owned;
  _tavImage* m_image = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Weight table and point keys

void InitControlPointWeightTable() {
  std::call_once(g_weightsOnce, [] {
    for (int32_t i = 0; i < kControlPointWeightCount; ++i) {
      const double k = double(i / 5 + 1);
      g_weights[i] = float(1e6 / (k * k * k));
    }
  });
}

const float* ControlPointWeightTable() {
  InitControlPointWeightTable();
  return g_weights;
}

ControlPointKey MakeControlPointKey(const ControlPointSample& point, const tavSize& imageSize, double scale) {
  // Sizes arrive from stored and scripted parameters: keep them in 0..1 so the falloff stays finite.
  float size = point.size;
  if (!(size >= 0.0f)) size = 0.0f;
  if (size > 1.0f) size = 1.0f;
  ControlPointKey key;
  key.cx = float(point.x * scale);
  key.cy = float(point.y * scale);
  const float s600 = 600.0f * size;
  key.falloff = float(1.536e9 / ((double(s600) + 5.0) * double(int64_t(imageSize.width) + imageSize.height) *
                                 scale * 0.5));
  // Near the largest size the spatial falloff fades out: at 1.0 the point acts on colour alone.
  if (size > 0.92) key.falloff = float(key.falloff * (std::fabs(1.0 - size) * 12.5));
  key.opacity = point.opacity;
  const int32_t r = TruncClamped(point.red * 65536.0, 0, 65536);
  const int32_t g = TruncClamped(point.green * 65536.0, 0, 65536);
  const int32_t b = TruncClamped(point.blue * 65536.0, 0, 65536);
  key.kL = (r + g + b) / 2;
  key.kRG = (g - r) * 2;
  key.kGB = g - b;
  return key;
}

MaskRefineConstants MaskRefineConstantsFor(int32_t bytesPerSample) {
  const int32_t t = bytesPerSample == 1 ? 3 : 655;
  // The exponents are single-precision constants widened to double; the powers are in double.
  const float c1 = float(0.7 * std::pow(double(t), double(0.3f)));
  const float c2 = float(double(t) - std::pow(double(t), double(0.7f)) * double(c1));
  return MaskRefineConstants{t, c1, c2};
}

int32_t MaskRefineCurve(int32_t bytesPerSample, int32_t a) {
  const MaskRefineConstants c = MaskRefineConstantsFor(bytesPerSample);
  if (a <= c.threshold) return a;
  return int32_t(double(c.c1) * std::pow(double(a), double(0.7f)) + double(c.c2));
}

// ---------------------------------------------------------------------------------------------
// Depth members

void ComputeControlPointMask8(int32_t count, const ControlPointKey* keys, const MaskPlane& src, int64_t pd,
                              int32_t width, int32_t height, float base, const tavRect& work, const MaskPlane& dst) {
  ComputeRaw<uint8_t>(count, keys, src, pd, width, height, base, work, dst);
}
void ComputeControlPointMask16(int32_t count, const ControlPointKey* keys, const MaskPlane& src, int64_t pd,
                               int32_t width, int32_t height, float base, const tavRect& work, const MaskPlane& dst) {
  ComputeRaw<uint16_t>(count, keys, src, pd, width, height, base, work, dst);
}
void BoxBlurMask8(const MaskPlane& plane, const tavRect& rect, int32_t r) { BoxBlur<uint8_t>(plane, rect, r); }
void BoxBlurMask16(const MaskPlane& plane, const tavRect& rect, int32_t r) { BoxBlur<uint16_t>(plane, rect, r); }
void RefineControlPointMask8(const MaskPlane& mask, const MaskPlane& blurred, const tavRect& rect) {
  Refine<uint8_t>(mask, blurred, rect);
}
void RefineControlPointMask16(const MaskPlane& mask, const MaskPlane& blurred, const tavRect& rect) {
  Refine<uint16_t>(mask, blurred, rect);
}
void FillMask8(const MaskPlane& mask, const tavRect& rect, float base) { Fill<uint8_t>(mask, rect, base); }
void FillMask16(const MaskPlane& mask, const tavRect& rect, float base) { Fill<uint16_t>(mask, rect, base); }
void BlendByMask8(const tavRect& rect, const BlendPlanes& s, const BlendPlanes& f, const MaskPlane& m,
                  const BlendPlanes& o) {
  Blend<uint8_t>(rect, s, f, m, o);
}
void BlendByMask16(const tavRect& rect, const BlendPlanes& s, const BlendPlanes& f, const MaskPlane& m,
                   const BlendPlanes& o) {
  Blend<uint16_t>(rect, s, f, m, o);
}

// ---------------------------------------------------------------------------------------------
// Public operations

int32_t ControlPointMarginRect(const tavRect* rect, const tavSize* clip, tavRect* out, double scale) {
  const int32_t m = TruncClamped(kMarginReach * scale, 0, INT32_MAX / 4);
  const int32_t margin[2] = {m, m};
  const int32_t size[2] = {clip->width, clip->height};
  *out = *rect;
  tavRectInflate(out, margin);
  tavRectClip(out, size);
  return 0;
}

void UnionRect(const tavRect* a, const tavRect* b, tavRect* out) {
  const int64_t left = std::min(a->x, b->x);
  const int64_t top = std::min(a->y, b->y);
  const int64_t right = std::max(int64_t(a->x) + a->w, int64_t(b->x) + b->w);
  const int64_t bottom = std::max(int64_t(a->y) + a->h, int64_t(b->y) + b->h);
  *out = tavRect{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
}

int32_t BuildControlPointMask(int32_t count, const ControlPointSample* points, const tavSize* imageSize,
                              const tavRect* rect, _tavImage* source, float baseEffect, double scale,
                              _tavImage* output, _tavImage* mask) {
  if (output->bitsPerPixel != source->bitsPerPixel) return kTavStatusBadDepth;
  const int32_t bytes = SampleBytesOfDepth(source->bitsPerPixel);
  if (bytes == 0 || !MaskMatches(mask, bytes)) return kTavStatusBadDepth;
  if (Empty(*rect)) return kTavStatusDone;

  if (count <= 0 || points == nullptr) {
    MaskPlane m;
    if (!TileView(mask, *rect, &m, nullptr)) return kTavStatusBadRect;
    if (bytes == 1)
      FillMask8(m, *rect, baseEffect);
    else
      FillMask16(m, *rect, baseEffect);
    return kTavStatusDone;
  }

  if (!(scale > 0.0) || !(scale <= 1.0)) return kTavStatusBadRect;
  InitControlPointWeightTable();
  const int32_t d = int32_t(1.0 / scale + 0.5);
  const tavSize scaled{int32_t((int64_t(imageSize->width) - 1 + d) / d),
                       int32_t((int64_t(imageSize->height) - 1 + d) / d)};
  // The mask rectangle must lie in the image at the working scale: the blurs work inside it.
  if (!Inside(*rect, tavRect{0, 0, scaled.width, scaled.height})) return kTavStatusBadRect;
  tavRect work;
  ControlPointMarginRect(rect, &scaled, &work, scale);

  // The source tile must hold the work area clamped to the source image.
  tavRect read = work;
  const int32_t sourceSize[2] = {source->width, source->height};
  tavRectClip(&read, sourceSize);
  MaskPlane src;
  int64_t planeDistance = 0;
  MaskPlane maskPlane;
  if (Empty(read) || source->channels < 3 || !TileView(source, read, &src, &planeDistance) ||
      !TileView(mask, *rect, &maskPlane, nullptr)) {
    return kTavStatusBadRect;
  }

  std::vector<ControlPointKey> keys;
  try {
    keys.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) keys.push_back(MakeControlPointKey(points[i], *imageSize, scale));
  } catch (const std::bad_alloc&) {
    return -108;
  }

  ScratchMask scratch(scaled, work, bytes);
  if (!scratch.Image()) return -108;
  MaskPlane raw;
  TileView(scratch.Image(), work, &raw, nullptr);
  try {
    if (bytes == 1)
      ComputeControlPointMask8(count, keys.data(), src, planeDistance, source->width, source->height, baseEffect,
                               work, raw);
    else
      ComputeControlPointMask16(count, keys.data(), src, planeDistance, source->width, source->height,
                                baseEffect, work, raw);
  } catch (const std::bad_alloc&) {
    return -108;
  }

  // The mask keeps the sharp values; the scratch image is blurred twice and then refines them.
  // Both planes hold rect (the mask's tile was checked, the scratch covers the work area).
  for (int32_t y = rect->y; y < rect->y + rect->h; ++y)
    std::memcpy(At(maskPlane, rect->x, y, bytes), At(raw, rect->x, y, bytes), size_t(rect->w) * size_t(bytes));

  try {
    tavRect wide = *rect;
    const int32_t grow = int32_t(kSecondBlur * scale);
    const int32_t margin[2] = {grow, grow};
    const int32_t size[2] = {scaled.width, scaled.height};
    tavRectInflate(&wide, margin);
    tavRectClip(&wide, size);
    const int32_t r1 = int32_t(kFirstBlur * scale);
    const int32_t r2 = int32_t(kSecondBlur * scale);
    if (bytes == 1) {
      BoxBlurMask8(raw, wide, r1);
      BoxBlurMask8(raw, *rect, r2);
      RefineControlPointMask8(maskPlane, raw, *rect);
    } else {
      BoxBlurMask16(raw, wide, r1);
      BoxBlurMask16(raw, *rect, r2);
      RefineControlPointMask16(maskPlane, raw, *rect);
    }
  } catch (const std::bad_alloc&) {
    return -108;
  }
  return kTavStatusDone;
}

int32_t BlendByMask(const tavRect* rect, _tavImage* source, _tavImage* filtered, _tavImage* mask,
                    _tavImage* output) {
  if (source->bitsPerPixel != filtered->bitsPerPixel || source->bitsPerPixel != output->bitsPerPixel) {
    return kTavStatusBadDepth;
  }
  const int32_t bytes = SampleBytesOfDepth(source->bitsPerPixel);
  if (bytes == 0 || !MaskMatches(mask, bytes)) return kTavStatusBadDepth;
  if (Empty(*rect)) return kTavStatusDone;
  if (source->channels < 3 || filtered->channels < 3 || output->channels < 3) return kTavStatusBadDepth;
  BlendPlanes s, f, o;
  MaskPlane m;
  if (!TileView(source, *rect, &s.plane0, &s.planeDistance) || !TileView(filtered, *rect, &f.plane0, &f.planeDistance) ||
      !TileView(output, *rect, &o.plane0, &o.planeDistance) || !TileView(mask, *rect, &m, nullptr)) {
    return kTavStatusBadRect;
  }
  if (bytes == 1)
    BlendByMask8(*rect, s, f, m, o);
  else
    BlendByMask16(*rect, s, f, m, o);
  return kTavStatusDone;
}
