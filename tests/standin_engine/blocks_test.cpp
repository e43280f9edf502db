/*
 * Checks the arithmetic that lays sample blocks out in memory. A table of layouts runs through
 * ComputeBlockGeometry, and the strides it returns then go into SampleOffset to show that the last
 * sample still fits the buffer. The remaining tests cover refused sizes, fixed-point rates, the
 * alignment of allocated blocks and the choice of layout.
 */
#include <gtest/gtest.h>

#include "standin/engine/blocks.h"

namespace {

using standin::BlockGeometry;
using standin::ComputeBlockGeometry;

struct StrideCase {
  const char* name;
  int16_t layout;
  int planes;
  int32_t width, height;
  int bps;
  int32_t rowPad;
  int32_t column, row, plane;
  int64_t total;
};

// Planar rows are rounded up to 16 bytes before the pad is added: 9 columns of 2 bytes make 18,
// rounded to 32, plus 3 is 35, so a plane of 2 rows takes 70. Layout 2 pads without rounding: 2
// planes of 3 columns of 2 bytes plus 1 is 13.
const StrideCase kStrideCases[] = {
    {"Interleaved8", 0, 3, 5, 2, 1, 0, 3, 15, 1, 30},
    {"InterleavedAlt16Pad", 1, 3, 5, 2, 2, 4, 6, 34, 2, 68},
    {"UnknownIsInterleaved", 7, 4, 2, 2, 1, 0, 4, 8, 1, 16},
    {"RowsPlanesColumns8", 2, 3, 5, 2, 1, 0, 1, 15, 5, 30},
    {"RowsPlanesColumns16Pad", 2, 2, 3, 4, 2, 1, 2, 13, 6, 52},
    {"Planar8RoundsRowTo16", 5, 3, 5, 2, 1, 0, 1, 16, 32, 96},
    {"Planar16Exact16", 5, 1, 8, 3, 2, 0, 2, 16, 48, 48},
    {"Planar16PadAfterRounding", 5, 2, 9, 2, 2, 3, 2, 35, 70, 140},
};

class StrideTable : public ::testing::TestWithParam<StrideCase> {};

TEST_P(StrideTable, MatchesTheLayout) {
  const StrideCase& c = GetParam();
  BlockGeometry g;
  ASSERT_TRUE(ComputeBlockGeometry(c.layout, c.planes, c.width, c.height, c.bps, c.rowPad, &g));
  EXPECT_EQ(c.column, g.columnBytes);
  EXPECT_EQ(c.row, g.rowBytes);
  EXPECT_EQ(c.plane, g.planeBytes);
  EXPECT_EQ(c.total, g.totalBytes);
  // The last sample lies inside the buffer.
  EXPECT_LE(standin::SampleOffset(g, c.planes - 1, c.height - 1, c.width - 1) + c.bps, g.totalBytes);
}

INSTANTIATE_TEST_SUITE_P(Layouts, StrideTable, ::testing::ValuesIn(kStrideCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Blocks, RefusesSizesTheRecordCannotCarry) {
  BlockGeometry g;
  // The row of 560000 bytes would fit 32 bits, but 70000 such rows come to 39.2 billion bytes.
  EXPECT_FALSE(ComputeBlockGeometry(0, 4, 70000, 70000, 2, 0, &g));
  EXPECT_FALSE(ComputeBlockGeometry(5, 0, 10, 10, 1, 0, &g));
  EXPECT_FALSE(ComputeBlockGeometry(5, 1, 10, 10, 3, 0, &g));
  EXPECT_FALSE(ComputeBlockGeometry(5, 1, 0, 10, 1, 0, &g));
}

TEST(Blocks, WholeRateSteps) {
  // Rates are 16.16 fixed point, so 0x10000 is 1. Zero is the answer for a rate that is
  // fractional, zero or negative.
  EXPECT_EQ(1, standin::WholeRateStep(0x10000));
  EXPECT_EQ(2, standin::WholeRateStep(0x20000));
  EXPECT_EQ(8, standin::WholeRateStep(0x80000));
  EXPECT_EQ(0, standin::WholeRateStep(0x18000));  // 1.5
  EXPECT_EQ(0, standin::WholeRateStep(0x8000));   // 0.5
  EXPECT_EQ(0, standin::WholeRateStep(0));
  EXPECT_EQ(0, standin::WholeRateStep(-0x10000));
}

TEST(Blocks, DataPointerSitsAtTheOffsetAfterA16ByteBoundary) {
  for (int offset = 0; offset < 16; ++offset) {
    standin::AlignedBlock b;
    ASSERT_TRUE(b.Allocate(100, offset));
    EXPECT_EQ(uintptr_t(offset), reinterpret_cast<uintptr_t>(b.Data()) % 16);
  }
  standin::AlignedBlock b;
  // Offsets run from 0 to 15; 16 is refused.
  EXPECT_FALSE(b.Allocate(10, 16));
}

TEST(Blocks, DeliveredLayoutHonoursTheWishOnlyWithAlternateLayouts) {
  EXPECT_EQ(5, standin::DeliveredLayout(true, 5));
  EXPECT_EQ(0, standin::DeliveredLayout(false, 5));
  EXPECT_EQ(2, standin::DeliveredLayout(true, 2));
}

}  // namespace
