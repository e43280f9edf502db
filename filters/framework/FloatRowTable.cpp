// The float row table and its running-mean smoothing.
#include "FloatRowTable.h"

#include <algorithm>

void FloatRowTable::Allocate() {
  const int32_t count = rowCount > 0 ? rowCount : 0;
  const size_t columns = columnCount > 0 ? size_t(columnCount) : 0;
  rows.reserve(rows.size() + size_t(count));
  for (int32_t r = 0; r < count; ++r) {
    rows.emplace_back();
    rows.back().values.assign(columns, 0.0f);
  }
}

void SmoothFloatRows(FloatRowTable& table, int window) {
  // A negative window would step the box outside the row: it smooths nothing, like 0.
  const int32_t h = window > 0 ? window / 2 : 0;
  const int32_t n = table.columnCount > 0 ? table.columnCount : 0;
  // Each row is read from a copy and written in place: the same values as a fresh table, with one
  // buffer for the whole call (a grid at a small scale has a row per pixel).
  std::vector<float> a(size_t(n), 0.0f);
  for (FloatRow& row : table.rows) {
    row.low = 0;
    row.high = 2147483647;
    if (int64_t(row.values.size()) != n) {
      row.values.assign(size_t(n), 0.0f);  // a row of another length than the table's: zeros
      continue;
    }
    std::copy(row.values.begin(), row.values.end(), a.begin());
    float* b = row.values.data();
    float s = 0.0f;
    float c = 0.0f;
    for (int32_t k = 0; k < h && k < n; ++k) {
      s += a[size_t(k)];
      c += 1.0f;
    }
    for (int32_t i = 0; i < n; ++i) {
      if (n - i >= h) {
        if (i - h >= 0) {
          s -= a[size_t(i - h)];
          c -= 1.0f;
        }
        if (i + h < n) {
          s += a[size_t(i + h)];
          c += 1.0f;
        }
        if (s < 0.0f) s = 0.0f;  // rounding of the subtractions never makes a mean negative
      }
      b[i] = c > 0.0f ? s / c : a[size_t(i)];
    }
  }
}
