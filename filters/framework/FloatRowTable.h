// A table of single-precision rows, one per cell of a tonal grid and one column per luminance bin,
// and the running-mean smoothing the grid kernels apply along each row.
#ifndef TAV_FLOAT_ROW_TABLE_H
#define TAV_FLOAT_ROW_TABLE_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct FloatRow {
  std::vector<float> values;  // column 0 first
  int32_t low = 0;            // kept and copied with the row; nothing reads them
  int32_t high = 2147483647;
};

struct FloatRowTable {
  std::vector<FloatRow> rows;
  int32_t rowCount = 0;     // set before Allocate
  int32_t columnCount = 0;  // set before Allocate

  // Appends rowCount rows of columnCount zeros (a negative count counts as 0). Throws
  // std::bad_alloc when the memory is not there.
  void Allocate();
};

// Replaces every row by its running mean along the row with half-width h = window / 2: column i
// gets the mean of columns max(0, j - h + 1) .. min(n - 1, j + h), j = min(i, n - h), carried
// column to column as a float sum (held at 0 or above) and a float count, in that order of
// operations. Windows 0 and 1 (and negative ones) leave the rows as they are. Every row comes out
// with low 0 and high 2147483647.
void SmoothFloatRows(FloatRowTable& table, int window);

#endif  // TAV_FLOAT_ROW_TABLE_H
