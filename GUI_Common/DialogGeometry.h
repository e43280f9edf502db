// Where a dialog reopens: the stored rectangle rescaled to the current display, held to the
// dialog's minimum size, pulled into the usable area and checked against every display, or a
// centred default. A pure function of the stored values and the display arrangement, so it can be
// checked without a display.
#pragma once

#include <optional>
#include <vector>

namespace dialoggeom {

struct Rect {
  long long x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// What was saved: the four rectangle values and the display size at that time (each may be
// missing from the configuration).
struct Stored {
  std::optional<long long> x, y, width, height;
  std::optional<long long> displayWidth, displayHeight;
};

// The display arrangement now: the main display's size, its usable (client) rectangle and the
// bounds of every display.
struct Displays {
  long long width = 0, height = 0;
  Rect client;
  std::vector<Rect> all;
};

// The rectangle to apply. minWidth/minHeight: the dialog's minimum size; defaultWidth and
// defaultHeight are fractions of the main display when both are at most 1.0, else pixels.
Rect Restore(const Stored& stored, const Displays& displays, long long minWidth, long long minHeight,
             double defaultWidth, double defaultHeight);

// The bounding box of the part of r that lies on no display (empty: width 0).
Rect OffScreenBounds(const Rect& r, const std::vector<Rect>& displays);

}  // namespace dialoggeom
