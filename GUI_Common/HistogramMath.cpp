/*
 * Turns counts into what the display shows: percentages and their texts, the full-height scale,
 * and the value and pixel position of each column. The functions keep no state. Callers must rule
 * out a zero plot width or total, as no check is made here.
 */
#include "HistogramMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace histomath {

namespace {

// printf-style formatting of a double without the process locale: the digits come from the C
// locale's rules through snprintf after replacing any decimal comma.
std::string Format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  std::string s(buf);
  std::replace(s.begin(), s.end(), ',', '.');
  return s;
}

}  // namespace

std::string FormatPercent(double value) {
  // Each pass formats the original value again instead of cutting digits off the text: 2.996 gives
  // "3.00", then "3.0", then "3%".
  std::string t = Format("%.2f", value);
  if (!t.empty() && t.back() == '0') {
    t = Format("%.1f", value);
    if (!t.empty() && t.back() == '0') return Format("%.0f", value) + "%";
  }
  return t + "%";
}

uint64_t PercentileScale(const uint64_t* luminance, const uint64_t* red, const uint64_t* green,
                         const uint64_t* blue, int binCount) {
  if (binCount <= 0) return 0;
  std::vector<uint32_t> all;
  all.reserve(size_t(binCount) * 4);
  for (int i = 0; i < binCount; ++i) {
    all.push_back(uint32_t(luminance[i]));
    all.push_back(uint32_t(red[i]));
    all.push_back(uint32_t(green[i]));
    all.push_back(uint32_t(blue[i]));
  }
  std::sort(all.begin(), all.end());
  // With 256 bins this is entry 1003 of 1024, so the 20 largest values may rise above full height.
  const size_t index = size_t(int(4.0 * binCount * 0.98));
  return uint64_t(double(all[std::min(index, all.size() - 1)]) * 0.92);
}

uint64_t FoldedBin(const double* channel, int recordBins, int i) {
  // A record of 1024 bins has g = 4, so display bin 1 sums values 4 to 7.
  const int g = recordBins / 256;
  if (g <= 0 || !channel) return 0;
  double sum = 0.0;
  for (int k = i * g; k < i * g + g; ++k) sum += channel[k];
  const double v = sum * 8192.0 + 0.5;
  if (!(v >= 0.0)) return 0;  // negative or NaN
  return v >= 9.2e18 ? uint64_t(9.2e18) : uint64_t(v);
}

double ColumnValue(const uint64_t* bins, int binCount, int i, int plotWidth) {
  const double p = double(binCount) * i / plotWidth;
  const int b = int(p);
  const double f = p - b;
  auto bin = [&](int k) { return double(bins[std::clamp(k, 0, binCount - 1)]); };
  // In a plot 512 wide, column 3 falls at 1.5, halfway between bins 1 and 2, while column 4 falls
  // exactly on bin 2 and is smoothed.
  if (f != 0.0) return bin(b) * (1.0 - f) + bin(b + 1) * f;
  if (b > 0 && b < binCount) return (bin(b - 1) + 3.0 * bin(b) + bin(b + 1)) / 5.0;
  return bin(b);
}

int ColumnTop(double v, int baseY, int plotHeight, uint64_t scale) {
  const double y = double(baseY) - v * plotHeight / double(scale);
  // A zero scale with a zero value gives NaN. The clamp below keeps the cast to int defined for
  // extreme values.
  if (std::isnan(y)) return 0;
  return int(std::clamp(y, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

double PercentOf(const uint64_t* luminance, int first, int last, uint64_t total) {
  uint64_t sum = 0;
  for (int k = first; k <= last; ++k) sum += luminance[k];
  return 100.0 * double(sum) / double(total);
}

}  // namespace histomath
