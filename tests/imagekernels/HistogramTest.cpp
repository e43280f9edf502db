// Image histograms: counting, normalisation, depths that count nothing, copies and release.
#include "TestImages.h"
#include "tavImage.h"

#include <gtest/gtest.h>

namespace {

using tavtest::TestImage;

// Channels 1 to 3 hold the three planes and channel 0 pools their samples. Plane 0 is 10 twice, so
// channel[1][10] is 1.0; the pool has six samples, four of them 10, which gives 4/6 for bin 10 and
// 1/6 for bins 20 and 30.
TEST(Histogram, TwoPixelRgbImage) {
  for (tavColorMode mode : {tavColorModeRGB, tavColorModeLab}) {
    TestImage img(mode, 1, 2, 1);
    const uint32_t pixels[2][3] = {{10, 20, 30}, {10, 10, 10}};
    for (int32_t x = 0; x < 2; ++x)
      for (int32_t k = 0; k < 3; ++k) img.Set(k, x, 0, pixels[x][k]);
    _tavHistogram* h = tavImageGetHistogram(img.get());
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(4, h->channels);
    EXPECT_EQ(256, h->bins);
    EXPECT_EQ(1.0, h->channel[1][10]);
    EXPECT_EQ(0.5, h->channel[2][10]);
    EXPECT_EQ(0.5, h->channel[2][20]);
    EXPECT_EQ(0.5, h->channel[3][10]);
    EXPECT_EQ(0.5, h->channel[3][30]);
    const double sixth = 1.0 / 6.0;  // counts are multiplied by the reciprocal of their sum
    EXPECT_EQ(4.0 * sixth, h->channel[0][10]);
    EXPECT_EQ(sixth, h->channel[0][20]);
    EXPECT_EQ(sixth, h->channel[0][30]);
    double sum[4] = {};
    for (int k = 0; k < 4; ++k)
      for (int v = 0; v < 256; ++v) sum[k] += h->channel[k][v];
    // The bins are rounded fractions, so their sum is compared with a few units of tolerance in
    // the last place.
    EXPECT_DOUBLE_EQ(1.0, sum[0]);
    EXPECT_EQ(0.0, h->channel[1][20]);
    h->procs->release(h);
  }
}

TEST(Histogram, SixteenBitSamplesCountByTheirHighByte) {
  TestImage img(tavColorModeRGB, 2, 3, 1);
  // A 16-bit sample's bin is its value shifted right by 8: 511 and 256 land in bin 1, 255 in bin
  // 0. The planes hold the same values, so the pool has 6 of 9 samples in bin 1, again 2/3.
  const uint32_t values[3] = {511, 256, 255};
  for (int32_t x = 0; x < 3; ++x)
    for (int32_t k = 0; k < 3; ++k) img.Set(k, x, 0, values[x]);
  _tavHistogram* h = tavImageGetHistogram(img.get());
  EXPECT_DOUBLE_EQ(2.0 / 3.0, h->channel[1][1]);
  EXPECT_DOUBLE_EQ(1.0 / 3.0, h->channel[1][0]);
  EXPECT_DOUBLE_EQ(2.0 / 3.0, h->channel[0][1]);
  h->procs->release(h);
}

TEST(Histogram, OtherDepthsAndUncoveredImagesCountNothing) {
  TestImage grey(tavColorModeGray, 1, 4, 4), grey16(tavColorModeGray, 2, 4, 4), cmyk(tavColorModeCMYK, 1, 4, 4),
      empty(tavColorModeRGB, 1, 0, 4);
  grey.FillRandom(1);
  grey16.FillRandom(1);
  cmyk.FillRandom(1);
  // A scratch image whose one tile covers part of its size: no pixel outside the tile is read.
  TestImage like(tavColorModeRGB, 1, 50, 50);
  const tavRect part{5, 5, 10, 10};
  _tavImage* scratch = tavImageCreate4Image(like.get(), &part);
  // One plane of 3-byte samples also makes 24 bits per pixel, but has no planes 1 and 2 to read.
  alignas(16) static uint8_t widePixels[48];
  // Rows take 4 * 3 = 12 bytes and the plane 12 * 4 = 48, so one channel of three bytes reaches
  // the 24 bits of an 8-bit RGB image. A depth test on bitsPerPixel alone would let it through.
  _tavImage* wideGrey = tavImageCreate4Buffer(tavSize{4, 4}, tavRect{0, 0, 4, 4}, tavColorModeGray, 3, 12, 48,
                                              widePixels, 1);
  ASSERT_EQ(24, wideGrey->bitsPerPixel);
  for (_tavImage* img : {grey.get(), grey16.get(), cmyk.get(), empty.get(), scratch, wideGrey}) {
    _tavHistogram* h = tavImageGetHistogram(img);
    EXPECT_EQ(4, h->channels);
    EXPECT_EQ(256, h->bins);
    // Nothing was counted, so the sum is zero; scaling by its reciprocal would leave NaN in the
    // bins, and NaN fails this comparison.
    for (int k = 0; k < 4; ++k)
      for (int v = 0; v < 256; ++v) ASSERT_EQ(0.0, h->channel[k][v]);
    h->procs->release(h);
  }
  tavImageFree(scratch);
  tavImageFree(wideGrey);
}

TEST(Histogram, CopyHoldsTheSameValuesAndReleasesTheSameWay) {
  TestImage img(tavColorModeRGB, 1, 33, 7);
  img.FillRandom(2);
  _tavHistogram* h = tavImageGetHistogram(img.get());
  _tavHistogram* c = tavHistogramCopy(h);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(4, c->channels);
  EXPECT_EQ(256, c->bins);
  EXPECT_EQ(h->procs, c->procs);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NE(h->channel[k], c->channel[k]);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(h->channel[k][v], c->channel[k][v]);
  }
  // Releasing the source first and then the copy shows that neither one's release depends on the
  // other still existing.
  h->procs->release(h);
  c->procs->release(c);
  EXPECT_EQ(nullptr, tavHistogramCopy(nullptr));
}

}  // namespace
