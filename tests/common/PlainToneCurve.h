// A tone curve written out plainly from its rules (inputs -2048..4094, integer division toward
// zero), for reference values that do not come from the filters' own ToneCurve.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace plaincurve {

class Curve {
 public:
  static constexpr int32_t kLow = -2048, kHigh = 4094;

  Curve() : m_v(size_t(kHigh - kLow + 1)) { Reset(); }

  int32_t operator[](int32_t x) const { return m_v[size_t(x - kLow)]; }

  void Reset() {
    for (int32_t x = kLow; x <= kHigh; ++x) At(x) = x;
  }
  void Clamp() {
    for (int32_t& v : m_v) v = v < 0 ? 0 : v > 2047 ? 2047 : v;
  }
  void SetLinear(int32_t pivot, int32_t slope) {
    for (int32_t x = kLow; x <= kHigh; ++x) At(x) = Limit(pivot + ((x - pivot) * slope + 50) / 100);
  }
  void ApplyLinear(int32_t pivot, int32_t slope) {
    for (int32_t& v : m_v) v = Limit(pivot + ((v - pivot) * slope + 50) / 100);
  }
  void AddParabola(int32_t amount) {
    for (int32_t x = kLow; x <= kHigh; ++x) {
      const double u = double(x - 1024) * (1.0 / 1024);
      At(x) += int32_t(std::floor((1 - u * u) * amount + 0.5));
    }
  }
  void Smooth(int32_t width) { Smoothing(width, 0); }
  void SmoothMin(int32_t width) { Smoothing(width, -1); }
  void SmoothMax(int32_t width) { Smoothing(width, 1); }

 private:
  int32_t& At(int32_t x) { return m_v[size_t(x - kLow)]; }
  static int32_t Limit(int32_t v) { return v < 0 ? 0 : v > 2048 ? 2048 : v; }
  static int32_t In(int32_t x) { return x < kLow ? kLow : x > kHigh ? kHigh : x; }

  // keep: 0 the smoothed value, -1 the smaller of it and the old one, 1 the larger.
  void Smoothing(int32_t width, int keep) {
    std::vector<int32_t> t(m_v.size());
    for (int32_t x = kLow; x <= kHigh; ++x)
      t[size_t(x - kLow)] = (*this)[In(x + width)] + (*this)[In(x - width)] + (*this)[x];
    auto T = [&](int32_t x) { return t[size_t(In(x) - kLow)]; };
    for (int32_t x = kLow; x <= kHigh; ++x) {
      const int32_t s = (T(x) + T((2 * x + 1 - width) / 2) + T((2 * x + 1 + width) / 2) + 4) / 9;
      At(x) = keep == 0 ? s : keep < 0 ? std::min(At(x), s) : std::max(At(x), s);
    }
  }

  std::vector<int32_t> m_v;
};

}  // namespace plaincurve
