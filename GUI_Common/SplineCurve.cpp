/*
 * Holds the control points of one curve and draws a natural cubic spline through them. The curve
 * owns its point records; the first count_ entries of the list are active and later ones are
 * spares kept for reuse. Edits change only the points, so ComputeCoefficients has to run after
 * them and before Evaluate or Sample, which read the stored segments. Evaluation walks the points
 * from left to right and relies on ascending x.
 */
#include "SplineCurve.h"

#include <wx/listimpl.cpp>

#include <cmath>
#include <iterator>

WX_DEFINE_LIST(SplineCurveListBase);

SplineCurve::SplineCurve(const wxString& name, double lowerClamp, double upperClamp)
    : lowerClamp_(lowerClamp), upperClamp_(upperClamp), name_(name) {}

SplineCurve::~SplineCurve() {
  ClearSegments();
  Clear();
}

void SplineCurve::Clear() {
  for (SplinePoint* p : points_) delete p;
  points_.clear();
  count_ = 0;
}

void SplineCurve::ClearSegments() {
  segments_.clear();
  segmentCount_ = 0;
}

// Index counts through active and spare entries alike; past the list it yields end(), which
// callers test before dereferencing.
std::list<SplinePoint*>::iterator SplineCurve::At(size_t index) {
  if (index >= points_.size()) return points_.end();
  return std::next(points_.begin(), static_cast<std::ptrdiff_t>(index));
}

std::list<SplinePoint*>::const_iterator SplineCurve::At(size_t index) const {
  if (index >= points_.size()) return points_.end();
  return std::next(points_.begin(), static_cast<std::ptrdiff_t>(index));
}

std::vector<SplinePoint> SplineCurve::ActivePoints() const {
  std::vector<SplinePoint> v;
  v.reserve(count_);
  for (const SplinePoint* p : points_) {
    if (v.size() == count_) break;
    v.push_back(*p);
  }
  return v;
}

// With recount the spares are included; otherwise only the active points count.
size_t SplineCurve::GetPointCount(bool recount) const {
  return recount ? points_.size() : count_;
}

SplinePoint* SplineCurve::GetPoint(size_t index) const {
  auto it = At(index);
  return it == points_.end() ? nullptr : *it;
}

SplinePoint* SplineCurve::GetLastPoint() const {
  return count_ == 0 ? nullptr : GetPoint(count_ - 1);
}

// 0 stands for no selection, or an index the list no longer reaches.
int32_t SplineCurve::GetSelectedKind() const {
  if (selected_ < 0) return 0;
  const SplinePoint* p = GetPoint(static_cast<size_t>(selected_));
  return p ? p->kind : 0;
}

// Grows the list as needed but leaves count_ alone, so a new entry stays a spare until
// SetPointCount takes it in.
void SplineCurve::SetPointAt(size_t index, double x, double y) {
  while (points_.size() <= index) points_.push_back(new SplinePoint());
  SplinePoint* p = *At(index);
  p->x = x;
  p->y = y;
}

// Shrinking deletes nothing: the entries beyond n become spares with their old values, and raising
// the count again brings them back.
void SplineCurve::SetPointCount(size_t n) {
  if (n == count_) return;
  while (points_.size() < n) points_.push_back(new SplinePoint());
  count_ = n;
}

// Takes ownership of point and returns its index. The record may be deleted here, so callers must
// not use the pointer afterwards.
int64_t SplineCurve::InsertPoint(SplinePoint* point, bool sorted) {
  if (sorted && !points_.empty() && count_ > 0) {
    size_t i = 0;
    for (auto it = points_.begin(); it != points_.end() && i < count_; ++it, ++i) {
      // The strict comparison puts a point behind those of equal x: 20 inserted into 10, 20, 30
      // lands at index 2.
      if ((*it)->x > point->x) {
        points_.insert(it, point);
        ++count_;
        return static_cast<int64_t>(i);
      }
    }
  }
  const size_t oldCount = count_;
  if (points_.size() > count_) {
    // A spare entry takes the new point's place (and kind); the record itself is not needed.
    SplinePoint* spare = *At(count_);
    *spare = *point;
    delete point;
  } else {
    points_.push_back(point);
  }
  ++count_;
  return static_cast<int64_t>(oldCount);
}

int64_t SplineCurve::AddPoint(int32_t kind, bool sorted, bool replaceNear, double x, double y) {
  // Clears the neighbourhood first, bounds included, so that the new point is not itself removed:
  // x = 50 drops points from 47 to 53.
  if (replaceNear) RemovePointsNear(x, 3.0);
  SplinePoint* p = new SplinePoint();
  p->x = x;
  p->y = y;
  p->kind = kind;
  return InsertPoint(p, sorted);
}

int32_t SplineCurve::RemovePointsNear(double x, double tolerance) {
  int32_t removed = 0;
  size_t index = 0;
  const size_t activeBefore = count_;
  // index counts original positions because it advances on erasure too; comparing it with
  // activeBefore tells whether the erased entry was active and must lower count_.
  for (auto it = points_.begin(); it != points_.end(); ++index) {
    const double px = (*it)->x;
    if (x - tolerance <= px && px <= x + tolerance) {
      if (index < activeBefore && count_ > 0) --count_;
      delete *it;
      it = points_.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

void SplineCurve::RemovePointAt(size_t index) {
  auto it = At(index);
  if (it == points_.end()) return;
  delete *it;
  points_.erase(it);
  if (index < count_) --count_;
}

void SplineCurve::DeleteSelectedPoint(bool keepSelection) {
  if (selected_ < 0) return;
  const SplinePoint* p = GetPoint(static_cast<size_t>(selected_));
  // Only kind 1 can be deleted; other kinds stay, and so does the selection.
  if (!p || p->kind != 1) return;
  RemovePointAt(static_cast<size_t>(selected_));
  if (!keepSelection) {
    selected_ = -1;
  } else if (selected_ == 0) {
    // After the first point goes, its successor has moved to index 0 and becomes the selection;
    // otherwise the left neighbour is selected.
    selected_ = count_ > 0 ? 0 : -1;
  } else {
    selected_ -= 1;
  }
}

// Kind 3 stays put and kind 2 moves only in y. The selected index is not updated, so it still
// names the moved point only while x stays between its neighbours, which CanMoveSelectedTo checks.
bool SplineCurve::MoveSelectedPoint(double x, double y) {
  if (selected_ < 0 || static_cast<size_t>(selected_) >= count_) return false;
  auto it = At(static_cast<size_t>(selected_));
  SplinePoint* p = *it;
  if (p->kind == 3) return false;
  if (p->kind == 2) x = p->x;
  const bool changed = x != p->x || y != p->y;
  p->x = x;
  p->y = y;
  // Takes the record out without deleting it and lowers count_, since InsertPoint raises it again
  // and may free the record; changed is therefore worked out beforehand.
  points_.erase(it);
  --count_;
  InsertPoint(p, true);
  return changed;
}

bool SplineCurve::CanMoveSelectedTo(double x) const {
  if (selected_ < 0 || static_cast<size_t>(selected_) >= count_) return false;
  const size_t sel = static_cast<size_t>(selected_);
  const SplinePoint* p = GetPoint(sel);
  if (x > p->x) {
    if (sel + 1 == count_) return true;
    // Strict bounds on both sides keep two points from sharing an x, which would give a segment of
    // zero width.
    return x < GetPoint(sel + 1)->x;
  }
  if (sel == 0) return true;
  return x > GetPoint(sel - 1)->x;
}

bool SplineCurve::IsFreeX(double x) const {
  if (points_.empty() || count_ == 0) return true;
  size_t i = 0;
  for (auto it = points_.begin(); it != points_.end() && i < count_; ++it, ++i) {
    if ((*it)->x == x) return false;
  }
  return true;
}

int32_t SplineCurve::FindNearestPoint(bool skipSelected, double x, double y,
                                      double radius) const {
  int32_t best = -1;
  double bestDistance = 0.0;
  size_t i = 0;
  for (auto it = points_.begin(); it != points_.end() && i < count_; ++it, ++i) {
    if (skipSelected && static_cast<int64_t>(i) == selected_) continue;
    const double dx = (*it)->x - x;
    const double dy = (*it)->y - y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    // The radius is inclusive, and at equal distance the point with the lower index wins.
    if (distance <= radius && (best < 0 || distance < bestDistance)) {
      best = static_cast<int32_t>(i);
      bestDistance = distance;
    }
  }
  return best;
}

// Fits y = a*t^3 + b*t^2 + c*t + d per segment, with t measured from its left point. The b terms
// are solved first, as half the second derivative at each point, and a and c follow from them. One
// point gives no segments; two give a straight line, as every b stays 0.
void SplineCurve::ComputeCoefficients() {
  const size_t n = count_;
  valid_ = n > 0;
  if (n == 0) return;

  const std::vector<SplinePoint> P = ActivePoints();
  ClearSegments();
  segmentCount_ = n - 1;
  segments_.assign(segmentCount_, SplineSegment());
  for (size_t i = 0; i + 1 < n; ++i) segments_[i].d = P[i].y;

  // Widths and slopes; a zero width leaves its slope 0 and the curve without view, so that no
  // step below divides by zero.
  std::vector<double> h(n > 1 ? n - 1 : 0), s(h.size());
  for (size_t i = 0; i + 1 < n; ++i) {
    h[i] = P[i + 1].x - P[i].x;
    if (h[i] != 0.0) {
      s[i] = (P[i + 1].y - P[i].y) / h[i];
    } else {
      s[i] = 0.0;
      valid_ = false;
    }
  }
  auto x = [&](size_t i) { return P[i].x; };

  // Second-order terms with natural ends.
  std::vector<double> b(n, 0.0);
  if (n == 3) {
    if (x(2) == x(0)) {
      valid_ = false;
    } else {
      // For (0,0), (1,1), (2,0) the slopes are 1 and -1, so b[1] = 3 * -2 / (2 * 2) = -1.5. The
      // first segment then gets a = -0.5 and c = 1.5, which reaches 1 at t = 1.
      b[1] = 3.0 * (s[1] - s[0]) / (2.0 * (x(2) - x(0)));
    }
  } else if (n == 4) {
    const double hm = x(2) - x(1);
    if (x(3) == x(1) || x(2) == x(0) ||
        hm * hm - 2.0 * (x(3) - x(1)) * (x(2) - x(0)) == 0.0 || hm == 0.0) {
      valid_ = false;
    } else {
      const double D = 2.0 * (x(2) - x(0));
      const double E = 2.0 * (x(3) - x(1));
      if (D * E - hm * hm == 0.0) {
        valid_ = false;
      } else {
        // The second equation divided by hm reads b[1] + A * b[2] = B; subtracting it from the
        // first divided by D leaves b[2] alone.
        const double B = 3.0 * (s[2] - s[1]) / hm;
        const double A = E / hm;
        b[2] = (3.0 * (s[1] - s[0]) / D - B) / (hm / D - A);
        b[1] = B - A * b[2];
      }
    }
  } else if (n >= 5) {
    // Rows 1 .. n-2 of the tridiagonal system, kept as (sub, diag, sup, rhs).
    const size_t rows = n - 2;
    std::vector<double> sub(rows), diag(rows), sup(rows), rhs(rows);
    for (size_t r = 0; r < rows; ++r) {
      const size_t i = r + 1;
      // The first row has no sub and the last no sup entry, because b is 0 at both ends of the
      // curve.
      sub[r] = r > 0 ? h[i - 1] : 0.0;
      diag[r] = 2.0 * (x(i + 1) - x(i - 1));
      sup[r] = r + 1 < rows ? h[i] : 0.0;
      if (h[i - 1] == 0.0 || h[i] == 0.0) {
        rhs[r] = 0.0;
        valid_ = false;
      } else {
        rhs[r] = 3.0 * (s[i] - s[i - 1]);
      }
    }
    // Forward pass: normalise row 1; each later row is divided by its sub-diagonal entry, loses
    // the normalised row above, and is divided by its new diagonal.
    for (size_t r = 0; r < rows; ++r) {
      if (r > 0) {
        if (sub[r] == 0.0) {
          valid_ = false;
          break;
        }
        const double q = sub[r];
        diag[r] /= q;
        sup[r] /= q;
        rhs[r] /= q;
        diag[r] -= sup[r - 1];
        rhs[r] -= rhs[r - 1];
        sub[r] = 0.0;
      }
      if (diag[r] == 0.0) {
        valid_ = false;
        break;
      }
      const double dg = diag[r];
      diag[r] = 1.0;
      sup[r] /= dg;
      rhs[r] /= dg;
    }
    // Back substitution starts at the second-last row, as the last one already holds its solution;
    // rows is at least 3 here.
    for (size_t r = rows - 1; r-- > 0;) rhs[r] -= sup[r] * rhs[r + 1];
    for (size_t r = 0; r < rows; ++r) b[r + 1] = rhs[r];
  }

  for (size_t i = 0; i + 1 < n; ++i) {
    SplineSegment& seg = segments_[i];
    seg.b = b[i];
    const double bNext = i + 2 < n ? b[i + 1] : 0.0;
    if (h[i] == 0.0) {
      seg.a = 0.0;
      seg.c = 0.0;
      valid_ = false;
    } else {
      seg.a = (bNext - b[i]) / (3.0 * h[i]);
      seg.c = s[i] - h[i] * (bNext + 2.0 * b[i]) / 3.0;
    }
  }
}

// A negative clamp switches that limit off. Only values inside a segment are clamped; Evaluate
// returns the y of control points and of the flat ends as stored.
double SplineCurve::EvaluateSegment(double t, double a, double b, double c, double d) const {
  const double v = a * t * t * t + b * t * t + c * t + d;
  if (lowerClamp_ >= 0.0 && v < lowerClamp_) return lowerClamp_;
  if (upperClamp_ >= 0.0 && v > upperClamp_) return upperClamp_;
  return v;
}

double SplineCurve::Evaluate(double x) const {
  if (count_ == 0) return 0.0;
  auto it = points_.begin();
  // Left of the first point the curve stays flat at its y, and the final return does the same from
  // the last point on.
  if (x < (*it)->x) return (*it)->y;
  // Segments left from an earlier point set never reach past the active points.
  size_t segments = segmentCount_ < count_ - 1 ? segmentCount_ : count_ - 1;
  for (size_t i = 0; i < segments; ++i, ++it) {
    const SplinePoint* p = *it;
    const SplinePoint* q = *std::next(it);
    if (x == p->x) return p->y;
    if (p->x < x && x < q->x) {
      const SplineSegment& s = segments_[i];
      return EvaluateSegment(x - p->x, s.a, s.b, s.c, s.d);
    }
  }
  return GetLastPoint()->y;
}

// Takes n evenly spaced samples from x = 0 to width and flips them, as y grows downwards in the
// plot: y = 40 at height 160 gives 0.75. With n < 1 or height 0 the outputs stay untouched.
void SplineCurve::Sample(int n, double* out, double* minOut, double* maxOut, int width,
                         int height) const {
  if (n < 1 || height == 0) return;
  const double hgt = height;
  auto v = [&](double x) { return (hgt - Evaluate(x)) / hgt; };
  out[0] = v(0.0);
  double mn = out[0], mx = out[0];
  if (n > 1) {
    // n - 1 steps span the width, so 5 samples over 160 lie 40 apart; the guard on n avoids a
    // division by zero.
    const double step = static_cast<double>(width) / (n - 1);
    double x = step;
    for (int k = 1; k < n; ++k) {
      out[k] = v(x);
      x += step;
      if (out[k] > mx) {
        mx = out[k];
      } else if (out[k] < mn) {
        mn = out[k];
      }
    }
  }
  if (minOut) *minOut = mn;
  if (maxOut) *maxOut = mx;
}

// points holds count pairs of x and y in a 160 by 160 plot, ascending in x because SetPointAt does
// not sort. Without points Evaluate gives 0, so the whole table becomes 1.
void ComputeCurveTable(int count, const double* points, int n, double* out) {
  SplineCurve curve(wxString(), -1.0, -1.0);
  const size_t c = count > 0 ? static_cast<size_t>(count) : 0;
  for (size_t i = 0; i < c; ++i) curve.SetPointAt(i, points[2 * i], points[2 * i + 1]);
  if (c != curve.GetPointCount()) {
    while (curve.GetPointCount(true) < c) curve.AddPoint(1, false, false, 0.0, 0.0);
    curve.SetPointCount(c);
  }
  curve.ComputeCoefficients();
  curve.Sample(n, out, nullptr, nullptr, 160, 160);
}
