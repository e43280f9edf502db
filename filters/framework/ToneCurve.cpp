/*
 * Builds a tone mapping in an integer table that starts as the identity. The operations work in
 * place, so their order matters: SetLinear starts again from the input, while ApplyLinear, Gamma
 * and the additive steps build on the values already there. Results may leave the pixel range in
 * between until Clamp brings them back.
 */
#include "ToneCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

int32_t Limit0To2048(int32_t v) { return v < 0 ? 0 : (v > 2048 ? 2048 : v); }

// A double result as int32; values that are not finite or do not fit become the most negative
// int32, which a later Clamp turns into 0.
int32_t ToInt32(double v) {
  // Casting a double that does not fit is undefined, so the range is tested first; 2147483648.0 is
  // the first value too large.
  if (!std::isfinite(v) || v < -2147483648.0 || v >= 2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

ToneCurve::ToneCurve() : table(new int32_t[kEntries]), zero(table - kMin) { Reset(); }

ToneCurve::~ToneCurve() { delete[] table; }

// The copy owns its own buffer, and zero must point into that one, since each destructor frees its
// table.
ToneCurve::ToneCurve(const ToneCurve& other) : table(new int32_t[kEntries]), zero(table - kMin) {
  std::memcpy(table, other.table, sizeof(int32_t) * kEntries);
}

ToneCurve& ToneCurve::operator=(const ToneCurve& other) {
  if (this != &other) std::memcpy(table, other.table, sizeof(int32_t) * kEntries);
  return *this;
}

void ToneCurve::Reset() {
  for (int x = kMin; x <= kMax; ++x) zero[x] = x;
}

void ToneCurve::Clamp() {
  for (int x = kMin; x <= kMax; ++x) zero[x] = std::clamp<int32_t>(zero[x], 0, 2047);
}

void ToneCurve::Scale(int a) {
  for (int x = kMin; x <= kMax; ++x) zero[x] = (a * zero[x] + 50) / 100;
}

void ToneCurve::Offset(int d) {
  for (int x = kMin; x <= kMax; ++x) zero[x] += d;
}

void ToneCurve::Subtract(int d) {
  for (int x = kMin; x <= kMax; ++x) zero[x] -= d;
}

// A slope of 100 is a gain of 1. With pivot 1024 and slope 200, x = 1100 gives 1024 + 15250 / 100
// = 1176.
void ToneCurve::SetLinear(int pivot, int slope) {
  for (int x = kMin; x <= kMax; ++x) zero[x] = Limit0To2048(pivot + ((x - pivot) * slope + 50) / 100);
}

void ToneCurve::ApplyLinear(int pivot, int slope) {
  for (int x = kMin; x <= kMax; ++x) zero[x] = Limit0To2048(pivot + ((zero[x] - pivot) * slope + 50) / 100);
}

void ToneCurve::Smooth(int width) { SmoothWith(width, SmoothMode::Replace); }
void ToneCurve::SmoothMin(int width) { SmoothWith(width, SmoothMode::Min); }
void ToneCurve::SmoothMax(int width) { SmoothWith(width, SmoothMode::Max); }

// Nine-point average: offsets 0 and +-width summed into t, then t at 0 and about +-width/2.
// Neighbours are clamped to the table on both sides, so a negative width cannot read outside it
// (for width >= 0 only the one side each can be reached).
void ToneCurve::SmoothWith(int width, SmoothMode mode) {
  auto at = [](int x) { return std::clamp(x, kMin, kMax); };
  std::vector<int32_t> tBuffer(kEntries);
  int32_t* t = tBuffer.data() - kMin;
  // t is completed before any entry is overwritten, so smoothed values never feed into their
  // neighbours.
  for (int x = kMin; x <= kMax; ++x) t[x] = zero[at(x + width)] + zero[at(x - width)] + zero[x];
  for (int x = kMin; x <= kMax; ++x) {
    // For x = 100 and width 10 these are 95 and 105; each t already holds three values, hence the
    // division by 9.
    const int lo = (2 * x + 1 - width) / 2;
    const int hi = (2 * x + 1 + width) / 2;
    const int32_t smoothed = (t[x] + t[at(lo)] + t[at(hi)] + 4) / 9;
    switch (mode) {
      case SmoothMode::Replace: zero[x] = smoothed; break;
      case SmoothMode::Min: zero[x] = std::min(zero[x], smoothed); break;
      case SmoothMode::Max: zero[x] = std::max(zero[x], smoothed); break;
    }
  }
}

void ToneCurve::AddMidtoneSplit(int amount, int split) {
  for (int x = kMin; x <= kMax; ++x) {
    if (x > 0 && x < split) {
      // u runs from -1 to 1 across the segment, so the change peaks at its middle and fades to
      // nothing at both ends. With split 1024 and amount 100, x = 512 loses 100 and x = 1536 gains
      // 100. The strict comparisons also keep both divisors from being zero.
      const double u = (x - 0.5 * split) * 2 / split;
      zero[x] -= ToInt32(std::floor((1 - u * u) * amount + 0.5));
    } else if (x > split && x < 2048) {
      const double u = (x - 0.5 * (split + 2048)) * 2 / (2048 - split);
      zero[x] += ToInt32(std::floor((1 - u * u) * amount + 0.5));
    }
  }
}

void ToneCurve::AddParabola(int amount) {
  for (int x = kMin; x <= kMax; ++x) {
    // The full amount is added at 1024 and none at 0 and 2048; beyond those, 1 - q * q is negative
    // and the sign of the change flips.
    const double q = static_cast<double>(x - 1024) * (1.0 / 1024.0);
    zero[x] += ToInt32(std::floor((1 - q * q) * amount + 0.5));
  }
}

void ToneCurve::Gamma(int percent) {
  const double exponent = static_cast<double>(percent) / 100.0;
  for (int x = kMin; x <= kMax; ++x) {
    // The offset makes 2048 map to itself for every exponent, while 0 becomes 49 at 100 percent. A
    // negative base with a fractional exponent gives NaN, which ToInt32 catches.
    const double base = static_cast<double>(static_cast<int64_t>(zero[x]) + 50) / 2098.0;
    zero[x] = ToInt32(std::floor(std::pow(base, exponent) * 2048 + 0.5));
  }
}
