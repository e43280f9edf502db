/*
 * Turns a stored rectangle into one that fits the displays of today. Restore scales it, applies
 * the minimum size, pulls it into the main display's usable area and then tests it against all
 * displays with OffScreenBounds. The order matters, since each step works on the result of the one
 * before. Where no small vertical shift or cut helps, Default supplies a centred rectangle.
 */
#include "DialogGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dialoggeom {

namespace {

// A real number to a whole pixel count, truncated toward zero; NaN gives 0 and values beyond the
// range saturate, so absurd stored values cannot make the conversion undefined.
long long Truncate(double v) {
  // Tested first because comparisons with NaN are false, so it would fall through to the cast.
  if (std::isnan(v)) return 0;
  constexpr double kLimit = 1e15;  // far beyond any display, well inside 64 bits
  if (v >= kLimit) return static_cast<long long>(kLimit);
  if (v <= -kLimit) return -static_cast<long long>(kLimit);
  return static_cast<long long>(v);
}

// Asks for one display that holds the whole cell. That is enough because the caller has cut the
// cells along every display edge.
bool Covered(long long x0, long long y0, long long x1, long long y1, const std::vector<Rect>& displays) {
  for (const Rect& d : displays)
    if (d.x <= x0 && d.y <= y0 && d.x + d.width >= x1 && d.y + d.height >= y1) return true;
  return false;
}

Rect Default(const Displays& d, long long minWidth, long long minHeight, double defaultWidth, double defaultHeight) {
  double dw = defaultWidth, dh = defaultHeight;
  // Both values must be at most 1.0 to count as fractions: 0.5 and 0.5 on 1920 x 1080 give 960 x
  // 540 at (480, 270).
  if (dw <= 1.0 && dh <= 1.0) {
    dw *= double(d.width);
    dh *= double(d.height);
  }
  Rect r;
  r.width = std::max<long long>(0, Truncate(std::min(dw, double(d.width))));
  r.height = std::max<long long>(0, Truncate(std::min(dh, double(d.height))));
  // The minimum is applied after the cap to the display, so a larger minimum wins and x or y may
  // turn negative.
  r.width = std::max(r.width, minWidth);
  r.height = std::max(r.height, minHeight);
  r.x = (d.width - r.width) / 2;
  r.y = (d.height - r.height) / 2;
  return r;
}

}  // namespace

Rect OffScreenBounds(const Rect& r, const std::vector<Rect>& displays) {
  if (r.width <= 0 || r.height <= 0) return {};
  // Cut r along every display edge inside it; each cell is then either on a display or not.
  std::vector<long long> xs{r.x, r.x + r.width}, ys{r.y, r.y + r.height};
  // For r {1800, 0, 300, 100} and one display of 1920 x 1080, xs becomes 1800, 1920, 2100. The
  // second cell is uncovered, and the result is {1920, 0, 180, 100}.
  for (const Rect& d : displays) {
    for (long long x : {d.x, d.x + d.width})
      if (x > r.x && x < r.x + r.width) xs.push_back(x);
    for (long long y : {d.y, d.y + d.height})
      if (y > r.y && y < r.y + r.height) ys.push_back(y);
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  long long left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  for (size_t j = 0; j + 1 < ys.size(); ++j)
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      if (Covered(xs[i], ys[j], xs[i + 1], ys[j + 1], displays)) continue;
      if (!any) {
        left = xs[i], top = ys[j], right = xs[i + 1], bottom = ys[j + 1];
        any = true;
      } else {
        left = std::min(left, xs[i]);
        top = std::min(top, ys[j]);
        right = std::max(right, xs[i + 1]);
        bottom = std::max(bottom, ys[j + 1]);
      }
    }
  if (!any) return {};
  return {left, top, right - left, bottom - top};
}

Rect Restore(const Stored& s, const Displays& d, long long minWidth, long long minHeight, double defaultWidth,
             double defaultHeight) {
  // One missing value of the four discards the rest.
  if (!s.x || !s.y || !s.width || !s.height) return Default(d, minWidth, minHeight, defaultWidth, defaultHeight);

  long long X = *s.x, Y = *s.y, W = *s.width, H = *s.height;
  // A stored display size of 0 or less would give an infinite or negative factor: treated as absent.
  if (s.displayWidth && s.displayHeight && *s.displayWidth > 0 && *s.displayHeight > 0) {
    const long long sdw = *s.displayWidth, sdh = *s.displayHeight;
    const double fw = double(d.width) / double(sdw), fh = double(d.height) / double(sdh);
    double t = 0.0;
    bool rescale = false;
    // Scales only when both dimensions grew or both shrank. Growing takes the smaller factor: from
    // 1920 x 1080 to 3840 x 1620 it is 1.5, not 2. Shrinking takes the larger one, and the pull
    // below deals with what still sticks out.
    if (sdw < d.width && sdh < d.height) {
      t = std::min(fw, fh);
      rescale = true;
    } else if (sdw > d.width && sdh > d.height) {
      t = std::max(fw, fh);
      rescale = true;
    }
    if (rescale) {
      X = Truncate(double(X) * t);
      Y = Truncate(double(Y) * t);
      W = Truncate(double(W) * t);
      H = Truncate(double(H) * t);
    }
  }
  W = std::max(W, minWidth);
  H = std::max(H, minHeight);

  const Rect& c = d.client;
  if (X < c.x || Y < c.y || X + W > c.x + c.width || Y + H > c.y + c.height) {
    W = std::min(W, d.width);
    H = std::min(H, d.height);
    X = std::max(X, c.x);
    // The far edge is set last, so a rectangle wider than the usable area sticks out on the left;
    // the same holds for the top.
    if (X + W > c.x + c.width) X = c.x + c.width - W;
    Y = std::max(Y, c.y);
    if (Y + H > c.y + c.height) Y = c.y + c.height - H;
  }

  const Rect fallback = Default(d, minWidth, minHeight, defaultWidth, defaultHeight);
  const Rect off = OffScreenBounds({X, Y, W, H}, d.all);
  if (off.width == 0) return {X, Y, W, H};
  // The part off the displays starts at the top: move down past it. With 1080 rows, 1040 of them
  // usable, a height of 1080 was pulled to Y -40; off is 40 high, and the move to Y 0 fits.
  if (off.y == Y) {
    if (off.height >= H) return fallback;
    const Rect moved{X, off.y + off.height, W, H};
    const Rect off2 = OffScreenBounds(moved, d.all);
    if (off2.width == 0) return moved;
    // Still too tall after the move: cut the overhang if the minimum height allows it.
    if (H - off2.height >= minHeight) return {X, off.y + off.height, W, H - off2.height};
    return fallback;
  }
  // The mirror case at the bottom: the lower edge moves up to where the uncovered part began, and
  // any overhang is then cut from the top.
  if (off.y + off.height == Y + H) {
    const Rect moved{X, off.y - H, W, H};
    const Rect off2 = OffScreenBounds(moved, d.all);
    if (off2.width == 0) return moved;
    if (H - off2.height >= minHeight) return {X, off2.y + off2.height, W, H - off2.height};
  }
  // Also reached when the uncovered part touches neither the top nor the bottom edge.
  return fallback;
}

}  // namespace dialoggeom
