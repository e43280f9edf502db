// The control-point mask: weight table, point keys, raw mask, box blurs, refinement, constant
// fill and blend. The arithmetic order of the raw mask and the refinement is part of the result:
// every product and sum below is written in the precision and order the results depend on.
#include "ControlPointMask.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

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
  // Rows are independent: they are split over the thread pool, each part with its own
  // distances (allocated here, before any part starts).
  const int32_t parts = std::max(1, std::min<int32_t>(tav::ThreadCount(), work.h / 8));
  std::vector<std::vector<float>> distances(size_t(parts), std::vector<float>(size_t(std::max(count, 0))));
  EachPart(parts, work.h, [&](int32_t part, int32_t begin, int32_t end) {
  std::vector<float>& dy2 = distances[size_t(part)];
  for (int32_t y = work.y + begin; y < work.y + end; ++y) {
    const int32_t sy = Clamp(y, y0, y1);
    const float fy = float(y);
    for (int32_t k = 0; k < count; ++k) {
      const float dy = fy - keys[k].cy;
      dy2[size_t(k)] = dy * dy;
    }
    uint8_t* out = At(dst, work.x, y, D::kBytes);
    for (int32_t x = work.x; x < work.x + work.w; ++x) {
      const uint8_t* p = At(src, Clamp(x, x0, x1), sy, D::kBytes);
      const int32_t R = int32_t(Load<T>(p)) << D::kShift;
      const int32_t G = int32_t(Load<T>(p + planeDistance)) << D::kShift;
      const int32_t B = int32_t(Load<T>(p + 2 * planeDistance)) << D::kShift;
      const int32_t L = (R + G + B) >> 1;
      const int32_t RG = (G - R) * 2;
      const int32_t GB = G - B;
      const float fx = float(x);
      float num = kBaseWeight * baseEffect;
      float den = kBaseWeight;
      for (int32_t k = 0; k < count; ++k) {
        const ControlPointKey& key = keys[k];
        const float dx = fx - key.cx;
        float s = std::sqrt(dx * dx + dy2[size_t(k)]) * key.falloff;
        s = s + float(std::abs(L - key.kL)) * 90.0f;
        s = s + float(std::abs(RG - key.kRG)) * 170.0f;
        s = s + float(std::abs(GB - key.kGB)) * 170.0f;
        const float w = table[ControlPointWeightIndex(s)];
        den = den + w;
        num = num + w * key.opacity;
      }
      const float v = num / den * full;
      Store<T>(out, T(TruncClamped(v, 0, D::kMax)));
      out += D::kBytes;
    }
  }
  });
}

// -------------------------------------------------------------------------------------------
// Box blur with running sums: a horizontal sum per input row, a ring of row sums and a column
// sum, so the cost per sample does not depend on the radius. Input rows run r rows ahead of the
// output row, so the in-place writes never meet a row still to be read.

// The box blur of rect (inside bounds) from `in` into `out`: reads clamp to bounds, and `in`
// holds every sample they reach. `in` may be `out` (the rows written lag the rows read).
template <class T>
void BoxBlurRect(const MaskPlane& in, const tavRect& bounds, const MaskPlane& out, const tavRect& rect, int32_t r) {
  using D = Depth<T>;
  const int32_t n = 2 * r + 1;
  const double reciprocal = 1.0 / (double(n) * double(n));
  const int32_t tx1 = bounds.x + bounds.w - 1;
  const int32_t ty1 = bounds.y + bounds.h - 1;
  const size_t w = size_t(rect.w);
  std::vector<int64_t> ring(size_t(n + 1) * w);
  std::vector<int64_t> column(w, 0);
  std::vector<int64_t> padded(w + size_t(n));  // the input row with r edge samples on each side
  for (int32_t k = 0, iy = rect.y - r; iy <= rect.y + rect.h - 1 + r; ++k, ++iy) {
    const int32_t sy = Clamp(iy, bounds.y, ty1);
    for (size_t i = 0; i < padded.size(); ++i) {
      const int32_t sx = Clamp(int32_t(rect.x - r + int64_t(i)), bounds.x, tx1);
      padded[i] = Load<T>(At(in, sx, sy, D::kBytes));
    }
    int64_t* slot = &ring[size_t(k % (n + 1)) * w];
    const int64_t* old = k >= n ? &ring[size_t((k - n) % (n + 1)) * w] : nullptr;
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += padded[size_t(i)];
    for (size_t j = 0; j < w; ++j) {
      slot[j] = sum;
      column[j] += sum;
      if (old) column[j] -= old[j];
      sum += padded[j + size_t(n)] - padded[j];
    }
    if (k >= n - 1) {
      uint8_t* o = At(out, rect.x, iy - r, D::kBytes);
      for (size_t j = 0; j < w; ++j) {
        Store<T>(o, T(int64_t(double(column[j]) * reciprocal)));
        o += D::kBytes;
      }
    }
  }
}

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
  // The samples the reads reach: rect grown by r, inside the plane.
  tavRect reach{rect.x - r, rect.y - r, rect.w + 2 * r, rect.h + 2 * r};
  tavRectIntersect(&reach, &plane.rect);
  const int64_t rowBytes = int64_t(reach.w) * D::kBytes;
  std::vector<uint8_t> copy(size_t(rowBytes * reach.h));
  for (int32_t y = reach.y; y < reach.y + reach.h; ++y)
    std::memcpy(copy.data() + int64_t(y - reach.y) * rowBytes, At(plane, reach.x, y, D::kBytes), size_t(rowBytes));
  const MaskPlane in{copy.data(), int32_t(rowBytes), reach};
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

template <class T>
void Blend(const tavRect& rect, const BlendPlanes& source, const BlendPlanes& filtered, const MaskPlane& mask,
           const BlendPlanes& output) {
  using D = Depth<T>;
  const uint32_t full = D::kMax;
  EachPart(RowParts(rect.h), rect.h, [&](int32_t, int32_t begin, int32_t end) {
  for (int32_t k = 0; k < 3; ++k) {
    for (int32_t y = rect.y + begin; y < rect.y + end; ++y) {
      const uint8_t* s = At(source.plane0, rect.x, y, D::kBytes) + k * source.planeDistance;
      const uint8_t* f = At(filtered.plane0, rect.x, y, D::kBytes) + k * filtered.planeDistance;
      const uint8_t* m = At(mask, rect.x, y, D::kBytes);
      uint8_t* o = At(output.plane0, rect.x, y, D::kBytes) + k * output.planeDistance;
      for (int32_t x = 0; x < rect.w; ++x) {
        const uint32_t mv = Load<T>(m);
        const uint32_t sum = uint32_t(Load<T>(f)) * mv + uint32_t(Load<T>(s)) * (full - mv);
        Store<T>(o, T(sum / full));
        s += D::kBytes;
        f += D::kBytes;
        m += D::kBytes;
        o += D::kBytes;
      }
    }
  }
  });
}

// An owned one-plane grey scratch image whose one tile is exactly rect.
class ScratchMask {
 public:
  ScratchMask(tavSize size, const tavRect& rect, int32_t bytes) {
    const int64_t rowStride = int64_t(rect.w) * bytes;
    const int64_t planeBytes = rowStride * rect.h;
    if (rowStride > INT32_MAX || planeBytes > INT32_MAX - 15) return;
    uint8_t* buffer = new (std::nothrow) uint8_t[size_t(planeBytes) + 15];
    if (!buffer) return;
    m_image = tavImageCreate4Buffer(size, rect, tavColorModeGray, bytes, rowStride, planeBytes, buffer, 0);
    if (!m_image) delete[] buffer;
  }
  ~ScratchMask() { tavImageFree(m_image); }
  ScratchMask(const ScratchMask&) = delete;
  ScratchMask& operator=(const ScratchMask&) = delete;
  _tavImage* Image() const { return m_image; }

 private:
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
  if (bytes == 1)
    ComputeControlPointMask8(count, keys.data(), src, planeDistance, source->width, source->height, baseEffect,
                             work, raw);
  else
    ComputeControlPointMask16(count, keys.data(), src, planeDistance, source->width, source->height,
                              baseEffect, work, raw);

  // The mask keeps the sharp values; the scratch image is blurred twice and then refines them.
  const int32_t status = tavImageCopyRect(scratch.Image(), mask, rect, 1);
  if (status != 0) return status;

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
