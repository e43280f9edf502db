// The histogram display's arithmetic: read-out texts, the percentile scale, folding a record,
// column values; and the gradient strip's channel rule.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Gradient.h"
#include "HistogramMath.h"

TEST(HistogramMath, PercentTextsDropTrailingZeros) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0, "0%"}, {0.25, "0.25%"}, {10.40, "10.4%"}, {100, "100%"}, {12.34, "12.34%"},
               {12.50, "12.5%"}, {3.00, "3%"}, {0.05, "0.05%"}, {99.999, "100%"}};
  for (const auto& c : cases) EXPECT_EQ(c.text, histomath::FormatPercent(c.value)) << c.value;
}

TEST(HistogramMath, ScaleIsThe98thPercentileOfAllBinsTimes092) {
  // 1024 values 0..1023 spread over the four channels: the sorted value at index 1003 is 1003.
  std::vector<uint64_t> l(256), r(256), g(256), b(256);
  for (int i = 0; i < 256; ++i) {
    l[i] = uint64_t(4 * i);
    r[i] = uint64_t(4 * i + 1);
    g[i] = uint64_t(4 * i + 2);
    b[i] = uint64_t(4 * i + 3);
  }
  EXPECT_EQ(922u, histomath::PercentileScale(l.data(), r.data(), g.data(), b.data(), 256));  // 1003 * 0.92 = 922.76
  // Only the low 32 bits of a bin count.
  std::vector<uint64_t> big(256, (uint64_t(1) << 32) + 1000);
  EXPECT_EQ(920u, histomath::PercentileScale(big.data(), big.data(), big.data(), big.data(), 256));
}

TEST(HistogramMath, RecordsFoldIntoTheDisplayBins) {
  // 512 bins fold pairwise: 1/512 each -> 2/512 * 8192 + 0.5 = 32.5 -> 32.
  std::vector<double> fine(512, 1.0 / 512);
  EXPECT_EQ(32u, histomath::FoldedBin(fine.data(), 512, 0));
  EXPECT_EQ(32u, histomath::FoldedBin(fine.data(), 512, 255));
  // 256 bins: one to one (0.25 * 8192 + 0.5 = 2048.5 -> 2048).
  std::vector<double> plain(256, 0.0);
  plain[7] = 0.25;
  EXPECT_EQ(2048u, histomath::FoldedBin(plain.data(), 256, 7));
  // Fewer than 256 bins: nothing.
  std::vector<double> coarse(100, 0.01);
  EXPECT_EQ(0u, histomath::FoldedBin(coarse.data(), 100, 0));
  // A negative or non-finite sum gives 0.
  plain[3] = -1.0;
  EXPECT_EQ(0u, histomath::FoldedBin(plain.data(), 256, 3));
}

TEST(HistogramMath, ColumnsOfTheBuildersPlotShowSmoothedEvenBins) {
  // 128 columns over 256 bins: column 0 shows bin 0, column i > 0 the smoothed bin 2i.
  std::vector<uint64_t> bins(256);
  for (int i = 0; i < 256; ++i) bins[i] = uint64_t(i * i);
  EXPECT_DOUBLE_EQ(0.0, histomath::ColumnValue(bins.data(), 256, 0, 128));
  for (int i : {1, 5, 127}) {
    const int b = 2 * i;
    const double expected = (double((b - 1) * (b - 1)) + 3.0 * b * b + double((b + 1) * (b + 1))) / 5.0;
    EXPECT_DOUBLE_EQ(expected, histomath::ColumnValue(bins.data(), 256, i, 128)) << i;
  }
  // 512 columns: odd columns interpolate halfway; the last column's partner beyond the array is
  // the last bin itself.
  EXPECT_DOUBLE_EQ((4.0 + 9.0) / 2.0, histomath::ColumnValue(bins.data(), 256, 5, 512));
  EXPECT_DOUBLE_EQ(double(255 * 255), histomath::ColumnValue(bins.data(), 256, 511, 512));
  // Column tops: baseY 84, plot height 84, scale 100: a value of 50 reaches y 42.
  EXPECT_EQ(42, histomath::ColumnTop(50, 84, 84, 100));
  EXPECT_EQ(0, histomath::ColumnTop(100, 84, 84, 100));
}

TEST(HistogramMath, OverlayCoverageByTops) {
  const histomath::Cover all = histomath::Covering(10, 10, 10, 10);
  EXPECT_TRUE(all.r && all.g && all.b);
  const histomath::Cover redOnly = histomath::Covering(5, 20, 30, 5);
  EXPECT_TRUE(redOnly.r);
  EXPECT_FALSE(redOnly.g || redOnly.b);
  const histomath::Cover redGreen = histomath::Covering(5, 20, 30, 20);
  EXPECT_TRUE(redGreen.r && redGreen.g);
  EXPECT_FALSE(redGreen.b);
}

TEST(GradientChannel, RampEndsExactAndTruncatesAfterTheFraction) {
  for (int i = 0; i < 256; ++i) EXPECT_EQ(i, Gradient::Channel(0, 255, i, 256)) << i;
  EXPECT_EQ(0, Gradient::Channel(0, 51, 0, 256));
  EXPECT_EQ(51, Gradient::Channel(0, 51, 255, 256));
  // t first: 155/255 * 51 = 30.999999... -> 30 (the product-first order would give 31).
  EXPECT_EQ(30, Gradient::Channel(0, 51, 155, 256));
  EXPECT_EQ(200, Gradient::Channel(200, 10, 0, 3));
  EXPECT_EQ(105, Gradient::Channel(200, 10, 1, 3));
  EXPECT_EQ(10, Gradient::Channel(200, 10, 2, 3));
  EXPECT_EQ(77, Gradient::Channel(77, 77, 100, 256));
  // One step: no slope, the start value (no division by zero).
  EXPECT_EQ(40, Gradient::Channel(40, 90, 0, 1));
}
