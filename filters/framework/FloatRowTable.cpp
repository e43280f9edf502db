// The float row table and its running-mean smoothing.
#include "FloatRowTable.h"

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
  FloatRowTable fresh;
  fresh.rowCount = table.rowCount;
  fresh.columnCount = table.columnCount;
  fresh.Allocate();
  // A negative window would step the box outside the row: it smooths nothing, like 0.
  const int32_t h = window > 0 ? window / 2 : 0;
  const int32_t n = table.columnCount > 0 ? table.columnCount : 0;
  const size_t rows = table.rows.size() < fresh.rows.size() ? table.rows.size() : fresh.rows.size();
  for (size_t r = 0; r < rows; ++r) {
    const std::vector<float>& a = table.rows[r].values;
    std::vector<float>& b = fresh.rows[r].values;
    if (int64_t(a.size()) < n) continue;  // a row shorter than the table says: left as zeros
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
      b[size_t(i)] = c > 0.0f ? s / c : a[size_t(i)];
    }
  }
  table.rows.swap(fresh.rows);
}
