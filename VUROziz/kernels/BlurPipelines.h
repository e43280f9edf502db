// Arithmetic of the linear and real blurs on plain buffers: box passes, shift plans,
// output conversions and the Gaussian kernel. The blur cores in BlurCores.cpp, which the image
// entries in ImageBlur.cpp call, run these in the same order at every level, so the levels
// write identical bytes; tests call them directly.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tav::blur {

// Status codes shared by the blurs.
constexpr int kStatusDone = 0;
constexpr int kStatusBadArea = 80;     // rectangle or radius/sigma the blur cannot take
constexpr int kStatusBadDepth = 83;    // no member writes this source/destination pair
constexpr int kStatusNoMemory = -108;  // an allocation failed; nothing was written

// Linear blurs take radii in [0, kMaxLinearRadius): from 512 on the grey shift per pass
// reaches 32 bits and leaves nothing of a 32-bit sum.
constexpr double kMaxLinearRadius = 512.0;

// ---------------------------------------------------------------------------------------
// Grey linear blur: three box passes per direction with an unsigned running sum.

struct GreyPlan {
  int32_t r = 0;        // radius truncated toward zero
  int32_t box = 1;      // width of every box, 2r + 1
  int32_t shift = 0;    // right shift after each pass
  double scale = 1.0;   // undoes the three shifts and divides by box cubed
};

// radius must be finite and in [0, kMaxLinearRadius).
inline GreyPlan MakeGreyPlan(double radius) {
  GreyPlan p;
  p.r = static_cast<int32_t>(radius);
  p.box = 2 * p.r + 1;
  // 32677 (not 32767) is the constant the stored results were made with; s = r / 16 below 512.
  const double cubeRoot = std::pow(32677.0, 0.3333333333333333);
  p.shift = static_cast<int32_t>(p.box / cubeRoot);
  p.scale = std::pow(2.0, 3.0 * p.shift) / std::pow(static_cast<double>(p.box), 3.0);
  return p;
}

// One box pass in place over line[0], line[stride], ...: output i (of count outputs) is the
// sum of box values from i, shifted right. The sum is unsigned: with 16-bit white it passes
// 2^31 at radii 25-31 and 40-47, but never 2^32 below radius 512.
inline void GreyBoxPass(int32_t* line, std::ptrdiff_t stride, int32_t count, int32_t box,
                        int32_t shift) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < box; ++i) sum += static_cast<uint32_t>(line[i * stride]);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t leaving = static_cast<uint32_t>(line[i * stride]);
    line[i * stride] = static_cast<int32_t>(sum >> shift);
    if (i + 1 < count) sum = sum + static_cast<uint32_t>(line[(i + box) * stride]) - leaving;
  }
}

// The three passes over a gathered line of n + 6r values; results land in line[0..n-1].
inline void GreyThreePasses(int32_t* line, std::ptrdiff_t stride, int32_t n, const GreyPlan& p) {
  GreyBoxPass(line, stride, n + 4 * p.r, p.box, p.shift);
  GreyBoxPass(line, stride, n + 2 * p.r, p.box, p.shift);
  GreyBoxPass(line, stride, n, p.box, p.shift);
}

// Result value of a pass sum: the product rounded half to even in double. Never clamped:
// the shifts only lower the sums, so it cannot pass the largest input.
inline int32_t GreyRound(int32_t v, const GreyPlan& p) {
  return static_cast<int32_t>(std::nearbyint(static_cast<double>(v) * p.scale));
}

// The three grey pipelines: how a sample enters a line and how a rounded value leaves it.
enum class GreyPipeline { Plain8, Fine8, Wide16 };

inline int32_t GreyEnter(GreyPipeline pl, uint32_t sample) {
  return static_cast<int32_t>(pl == GreyPipeline::Fine8 ? sample << 8 : sample);
}
inline int32_t GreyLeave(GreyPipeline pl, int32_t t) { return pl == GreyPipeline::Fine8 ? t >> 8 : t; }

// ---------------------------------------------------------------------------------------
// Colour linear blur: 32-bit signed sums kept in range by a shift plan.

struct ColorPlan {
  int32_t p = 0;                       // box half-width
  int32_t q = 1;                       // box width 2p + 1
  std::array<int32_t, 6> shift{};      // after passes 1-3 (rows) and 4-6 (columns)
  float f = 1.0f;                      // undoes the shifts and divides by q^6
};

// radius must be finite and in [0, kMaxLinearRadius); maxValue is the largest value entered.
inline ColorPlan MakeColorPlan(double radius, int32_t maxValue) {
  ColorPlan c;
  // Halves to even after the offset: a radius a hair below an integer counts as that integer.
  c.p = static_cast<int32_t>(std::nearbyint(radius - 0.499999985));
  c.q = 2 * c.p + 1;
  double k = static_cast<double>(c.q * maxValue) * c.q;
  int32_t total = 0;
  for (int i = 0; i < 5; ++i) {
    if (k > 2147483647.0 || std::isnan(k)) {
      const int32_t l = static_cast<int32_t>(std::nearbyint(std::log(k) / std::log(2.0) - 0.499999985));
      c.shift[i] = l - 30;
      k = k / static_cast<double>(int32_t(1) << c.shift[i]) * c.q;
    } else {
      c.shift[i] = 0;
      k = k * c.q;
    }
    total += c.shift[i];
  }
  c.shift[5] = 0;
  c.f = static_cast<float>(std::pow(2.0, total) / std::pow(static_cast<double>(c.q), 6.0));
  return c;
}

// One colour box pass in place; the plan keeps every true sum below 2^31, and the update
// wraps in unsigned arithmetic so that the transient sum + entering value cannot overflow.
inline void ColorBoxPass(int32_t* line, std::ptrdiff_t stride, int32_t count, int32_t q, int32_t shift) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < q; ++i) sum += static_cast<uint32_t>(line[i * stride]);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t leaving = static_cast<uint32_t>(line[i * stride]);
    line[i * stride] = static_cast<int32_t>(sum) >> shift;
    if (i + 1 < count) sum = sum + static_cast<uint32_t>(line[(i + q) * stride]) - leaving;
  }
}

// Conversion of a final sum: to float, times f in float, truncated toward zero.
inline int32_t ColorConvert(int32_t v, float f) {
  const float t = static_cast<float>(v) * f;
  return static_cast<int32_t>(t);
}

// ---------------------------------------------------------------------------------------
// Real (Gaussian) blur.

constexpr int32_t kMaxRealRadius = 599;

struct RealKernel {
  int32_t r = 0;
  std::array<float, 2 * kMaxRealRadius + 1> taps{};  // taps[kMaxRealRadius + t] is w(t)
  float w(int32_t t) const { return taps[static_cast<size_t>(kMaxRealRadius + t)]; }
};

// sigma must be finite and not negative (0 gives the one-tap kernel).
inline RealKernel MakeRealKernel(double sigma) {
  RealKernel k;
  if (sigma == 0.0) {  // 0/0 would be a NaN that the threshold test lets through
    k.taps[kMaxRealRadius] = 1.0f;
    return k;
  }
  double sum = 0.0;
  int32_t last = 0;
  for (int32_t i = 0; i <= kMaxRealRadius; ++i) {
    const double q = i / sigma;
    const float f = static_cast<float>(std::exp(q * q * -0.5));
    if (0.00390625f >= f) break;
    k.taps[kMaxRealRadius + i] = f;
    k.taps[kMaxRealRadius - i] = f;
    sum += i == 0 ? static_cast<double>(f) : static_cast<double>(f + f);
    last = i;
  }
  k.r = last;
  const double reciprocal = 1.0 / sum;
  for (int32_t t = -last; t <= last; ++t) {
    float& w = k.taps[static_cast<size_t>(kMaxRealRadius + t)];
    w = static_cast<float>(static_cast<double>(w) * reciprocal);
  }
  return k;
}

// The three depth paths and their working values (all exact in single precision).
enum class RealPath { Eight, EightTo16, Sixteen };

inline float RealEnter(RealPath path, uint32_t sample) {
  switch (path) {
    case RealPath::Eight: return static_cast<float>(sample << 8);
    case RealPath::EightTo16: return static_cast<float>(sample << 16);
    default: return static_cast<float>(sample);
  }
}

// Accumulator to destination sample: truncation toward zero, never rounding.
inline uint32_t RealLeave(RealPath path, float acc) {
  const int32_t v = static_cast<int32_t>(acc);
  int32_t s = path == RealPath::Sixteen ? v : (v >> 8);
  const int32_t hi = path == RealPath::Eight ? 255 : 65535;
  if (s < 0) s = 0;
  if (s > hi) s = hi;
  return static_cast<uint32_t>(s);
}

// Weighted sum in t order, from 0, every product and sum in single precision.
inline float RealTapSum(const RealKernel& k, const float* centre, std::ptrdiff_t stride) {
  float acc = 0.0f;
  for (int32_t t = -k.r; t <= k.r; ++t) acc = acc + k.w(t) * centre[t * stride];
  return acc;
}

}  // namespace tav::blur
