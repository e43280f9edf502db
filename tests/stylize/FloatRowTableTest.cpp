// The float row table: allocation and the running-mean smoothing, on rows whose means are known.
#include <gtest/gtest.h>

#include <vector>

#include "FloatRowTable.h"

namespace {

// Builds tables from literal rows, smooths them with SmoothFloatRows and compares every column
// with a mean worked out by hand. Values are assigned only after Allocate, which fills the rows
// with zeros. The column count comes from the first row, so all rows passed in must have its
// length.
FloatRowTable TableOf(const std::vector<std::vector<float>>& rows) {
  FloatRowTable t;
  t.rowCount = int32_t(rows.size());
  t.columnCount = rows.empty() ? 0 : int32_t(rows[0].size());
  t.Allocate();
  for (size_t r = 0; r < rows.size(); ++r) t.rows[r].values = rows[r];
  return t;
}

// A single 1 makes the box visible: each smoothed column is either 0 or one over its number of
// averaged values. The position must lie in 0..n - 1.
std::vector<float> Spike(int n, int at) {
  std::vector<float> v(size_t(n), 0.0f);
  v[size_t(at)] = 1.0f;
  return v;
}

TEST(FloatRowTable, AllocateMakesRowsOfZerosWithTheirBounds) {
  FloatRowTable t;
  t.rowCount = 3;
  t.columnCount = 768;
  t.Allocate();
  ASSERT_EQ(t.rows.size(), 3u);
  for (const FloatRow& row : t.rows) {
    ASSERT_EQ(row.values.size(), 768u);
    for (float v : row.values) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(row.low, 0);
    EXPECT_EQ(row.high, 2147483647);
  }
  // Counts that are zero or negative allocate nothing.
  FloatRowTable none;
  // The negative row count alone must leave the table empty, although the column count is valid.
  none.rowCount = -4;
  none.columnCount = 10;
  none.Allocate();
  EXPECT_TRUE(none.rows.empty());
}

TEST(FloatRowTable, ZerosStayZerosAndSmallWindowsChangeNothing) {
  // Includes windows that are wider than a few columns, so a running sum over zeros must not leave
  // a remainder.
  for (int window : {0, 1, 6, 25, 75, 300}) {
    FloatRowTable t = TableOf({std::vector<float>(768, 0.0f)});
    SmoothFloatRows(t, window);
    for (float v : t.rows[0].values) ASSERT_EQ(v, 0.0f) << window;
  }
  std::vector<float> row;
  // An uneven row in quarters, which floats hold exactly, so equality can be tested without a
  // tolerance.
  for (int i = 0; i < 50; ++i) row.push_back(float(i * i % 17) * 0.25f);
  for (int window : {0, 1, -3}) {
    FloatRowTable t = TableOf({row});
    SmoothFloatRows(t, window);
    EXPECT_EQ(t.rows[0].values, row) << window;
  }
}

TEST(FloatRowTable, SpikeSpreadsOverTheBoxCutAtTheRowStart) {
  // Window 300: the box of column i is i - 149 .. i + 150.
  FloatRowTable mid = TableOf({Spike(768, 400)});
  SmoothFloatRows(mid, 300);
  for (int i = 0; i < 768; ++i) {
    // Column 400 lies in the box when i - 149 <= 400 <= i + 150, which gives 250..549.
    const float want = (i >= 250 && i <= 549) ? 1.0f / 300.0f : 0.0f;
    ASSERT_NEAR(mid.rows[0].values[size_t(i)], want, 1e-6f) << i;
    ASSERT_GE(mid.rows[0].values[size_t(i)], 0.0f) << i;  // never below 0 after the peak left
  }
  FloatRowTable early = TableOf({Spike(768, 10)});
  SmoothFloatRows(early, 300);
  for (int i = 0; i < 768; ++i) {
    // Up to column 148 the box is cut at 0 and holds i + 151 values; column 159 is the last to
    // reach back to 10.
    const float want = i < 149 ? 1.0f / float(i + 151) : i <= 159 ? 1.0f / 300.0f : 0.0f;
    ASSERT_NEAR(early.rows[0].values[size_t(i)], want, 1e-6f) << i;
  }
}

TEST(FloatRowTable, RampIsCutAtTheStartShiftedRightAndFrozenAtTheEnd) {
  std::vector<float> ramp;
  for (int i = 0; i < 20; ++i) ramp.push_back(float(i));
  FloatRowTable t = TableOf({ramp, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
  // Window 6 averages i - 2 .. i + 3: column 0 has 0..3 and gives 1.5, column 3 has 1..6 and gives
  // 3.5. Column 17 has only 15..19 left, giving 17, and the last two columns repeat it.
  SmoothFloatRows(t, 6);
  const std::vector<float> want = {1.5f,  2.0f,  2.5f,  3.5f,  4.5f,  5.5f,  6.5f,  7.5f,  8.5f,  9.5f,
                                   10.5f, 11.5f, 12.5f, 13.5f, 14.5f, 15.5f, 16.5f, 17.0f, 17.0f, 17.0f};
  EXPECT_EQ(t.rows[0].values, want);
  // The last h - 1 columns repeat column n - h exactly.
  EXPECT_EQ(t.rows[1].values[17], t.rows[1].values[19]);

  // A row shorter than the box: the mean of the whole row in every column.
  FloatRowTable shortRow = TableOf({{1, 2, 3, 4}});
  // Half of 25 already reaches past the row's end from column 0, so each column gets 10 / 4 = 2.5.
  SmoothFloatRows(shortRow, 25);
  EXPECT_EQ(shortRow.rows[0].values, (std::vector<float>{2.5f, 2.5f, 2.5f, 2.5f}));
}

TEST(FloatRowTable, SmoothingKeepsTheShapeAndResetsTheBounds) {
  FloatRowTable t = TableOf({Spike(30, 3), Spike(30, 20), Spike(30, 29)});
  // Bounds unlike the defaults, so the test can tell that smoothing sets them back.
  t.rows[1].low = 5;
  t.rows[2].high = 9;
  SmoothFloatRows(t, 75);
  EXPECT_EQ(t.rowCount, 3);
  EXPECT_EQ(t.columnCount, 30);
  ASSERT_EQ(t.rows.size(), 3u);
  for (const FloatRow& row : t.rows) {
    EXPECT_EQ(row.values.size(), 30u);
    EXPECT_EQ(row.low, 0);
    EXPECT_EQ(row.high, 2147483647);
    for (float v : row.values) EXPECT_NEAR(v, 1.0f / 30.0f, 1e-6f);  // shorter than the box
  }
}

}  // namespace
