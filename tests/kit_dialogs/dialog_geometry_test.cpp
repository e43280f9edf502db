// Where a dialog reopens: the stored rectangle against the display arrangement, as a table.
#include <gtest/gtest.h>

#include "DialogGeometry.h"

namespace {

using dialoggeom::Rect;
using dialoggeom::Stored;

// Main display 1440 x 900 with a 22-pixel menu bar, one display.
dialoggeom::Displays Laptop() {
  dialoggeom::Displays d;
  d.width = 1440;
  d.height = 900;
  d.client = {0, 22, 1440, 878};
  d.all = {{0, 0, 1440, 900}};
  return d;
}

Stored Saved(long long x, long long y, long long w, long long h, long long dw = 1440, long long dh = 900) {
  Stored s;
  s.x = x, s.y = y, s.width = w, s.height = h;
  if (dw >= 0) s.displayWidth = dw;
  if (dh >= 0) s.displayHeight = dh;
  return s;
}

}  // namespace

namespace dialoggeom {
void PrintTo(const Rect& r, std::ostream* os) { *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")"; }
}  // namespace dialoggeom

TEST(DialogGeometry, RestoresTheRectangleAsTheDisplayArrangementAllows) {
  const struct {
    const char* what;
    Stored stored;
    double defW, defH;
    Rect expected;
  } cases[] = {
      {"nothing stored: centred default of 0.8", Stored{}, 0.8, 0.8, {144, 90, 1152, 720}},
      {"same display: unchanged", Saved(100, 60, 800, 600), 0.8, 0.8, {100, 60, 800, 600}},
      {"display doubled: scaled by 2, then pulled up into the client area", Saved(100, 60, 600, 400, 720, 450), 0.8,
       0.8, {200, 100, 1200, 800}},
      {"display shrank in both directions: the smaller shrink", Saved(200, 100, 1200, 800, 1920, 1200), 0.8, 0.8,
       {150, 75, 900, 600}},
      {"only the width changed: not rescaled", Saved(100, 60, 800, 600, 1280, 900), 0.8, 0.8, {100, 60, 800, 600}},
      {"under the menu bar: pulled down", Saved(100, 5, 800, 600), 0.8, 0.8, {100, 22, 800, 600}},
      {"smaller than the minimum: enlarged", Saved(100, 60, 300, 200), 0.8, 0.8, {100, 60, 600, 400}},
      {"past the right edge: pulled left", Saved(1300, 60, 800, 600), 0.8, 0.8, {640, 60, 800, 600}},
      {"no display size stored: no rescaling", Saved(100, 60, 800, 600, -1, -1), 0.8, 0.8, {100, 60, 800, 600}},
      {"defaults not both fractions: pixels, minimum wins", Stored{}, 1000, 0.5, {220, 250, 1000, 400}},
      {"stored display size 0: treated as absent", Saved(100, 60, 800, 600, 0, 0), 0.8, 0.8, {100, 60, 800, 600}},
      {"larger than the display: cut to the display size (not the client size), bottom at the client bottom",
       Saved(0, 30, 3000, 2000), 0.8, 0.8, {0, 0, 1440, 900}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, dialoggeom::Restore(c.stored, Laptop(), 600, 400, c.defW, c.defH));
  }
}

TEST(DialogGeometry, MinimumFirstOnTheStoredPathDisplayLimitFirstOnTheDefaultPath) {
  // Stored: the minimum 2000 x 1200 is applied, then the pull-in cuts it to the display.
  EXPECT_EQ((Rect{0, 0, 1440, 900}), dialoggeom::Restore(Saved(10, 40, 500, 300), Laptop(), 2000, 1200, 0.8, 0.8));
  // Default: the display limit first, then the minimum wins, centred (negative origin).
  EXPECT_EQ((Rect{-280, -150, 2000, 1200}), dialoggeom::Restore(Stored{}, Laptop(), 2000, 1200, 0.8, 0.8));
}

TEST(DialogGeometry, VisibilityOverSeveralDisplays) {
  // A second display to the right, 1000 x 700, top-aligned: the area below it lies off-screen.
  dialoggeom::Displays d = Laptop();
  d.client = {0, 22, 2440, 878};  // a client area that reaches over both (as a union would)
  d.all.push_back({1440, 0, 1000, 700});
  // Fully on the second display: accepted.
  EXPECT_EQ((Rect{1500, 100, 600, 400}), dialoggeom::Restore(Saved(1500, 100, 600, 400), d, 600, 400, 0.8, 0.8));
  // Reaching below the second display: the off-screen part ends at the bottom edge, so the dialog
  // moves up until its bottom is at the part's top (700 - 400 = 300).
  EXPECT_EQ((Rect{1500, 300, 600, 400}), dialoggeom::Restore(Saved(1500, 450, 600, 400), d, 600, 400, 0.8, 0.8));
  // Straddling both displays and reaching below the second: the off-screen part spans the
  // whole width only at the bottom, so it is moved up as well.
  EXPECT_EQ((Rect{1200, 300, 600, 400}), dialoggeom::Restore(Saved(1200, 460, 600, 400), d, 600, 400, 0.8, 0.8));
}

TEST(DialogGeometry, OffScreenPartOfARectangle) {
  const std::vector<Rect> one = {{0, 0, 100, 100}};
  EXPECT_EQ(0, dialoggeom::OffScreenBounds({10, 10, 50, 50}, one).width);
  EXPECT_EQ((Rect{100, 10, 20, 50}), dialoggeom::OffScreenBounds({80, 10, 40, 50}, one));
  EXPECT_EQ((Rect{10, -20, 50, 20}), dialoggeom::OffScreenBounds({10, -20, 50, 40}, one));
  // Two displays side by side cover the rectangle between them.
  const std::vector<Rect> two = {{0, 0, 100, 100}, {100, 0, 100, 100}};
  EXPECT_EQ(0, dialoggeom::OffScreenBounds({50, 10, 100, 50}, two).width);
}
