// The histogram display's arithmetic, free of the toolkit: read-out texts, the percentile scale,
// folding a histogram record into the display's bins, column values and overlay colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace histomath {

// "%.2f", shortened to "%.1f" and then "%.0f" while the text ends in "0", followed by "%".
// 12.34 -> "12.34%", 12.5 -> "12.5%", 3 -> "3%". Independent of the process locale.
std::string FormatPercent(double value);

// The bin value drawn at full height: all 4 * binCount values (each taken as its low 32 bits)
// sorted, the one at index (int)(4 * binCount * 0.98), times 0.92, truncated.
uint64_t PercentileScale(const uint64_t* luminance, const uint64_t* red, const uint64_t* green,
                         const uint64_t* blue, int binCount);

// Display bin i (of 256) from a record channel of recordBins values: the sum of the record's
// values i*g .. i*g + g - 1 (g = recordBins / 256), times 8192, + 0.5, truncated. A record with
// fewer than 256 bins gives 0. Non-finite or negative sums give 0; huge ones saturate.
uint64_t FoldedBin(const double* channel, int recordBins, int i);

// The value shown in column i of a plot plotWidth columns wide: interpolated between bins,
// smoothed (b-1 + 3b + b+1) / 5 where a column falls on a bin, the plain bin at bin 0 and at the
// last bin. A partner beyond the last bin is the last bin itself.
double ColumnValue(const uint64_t* bins, int binCount, int i, int plotWidth);

// The top of a column of value v: (int)(baseY - v * plotHeight / scale).
int ColumnTop(double v, int baseY, int plotHeight, uint64_t scale);

// Colour overlay: for a segment whose upper end lies at `end`, which of red, green and blue
// cover it (a channel covers it when its top lies at or above: top <= end).
struct Cover {
  bool r, g, b;
};
inline Cover Covering(int topR, int topG, int topB, int end) { return {topR <= end, topG <= end, topB <= end}; }

// Percentage of luminance bins first..last of total (100 * sum / total).
double PercentOf(const uint64_t* luminance, int first, int last, uint64_t total);

}  // namespace histomath
