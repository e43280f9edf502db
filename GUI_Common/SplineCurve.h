#pragma once
// A tone curve as an ordered set of control points with a natural cubic spline through them,
// evaluated at any x and sampled into tables. The curve editor keeps one per channel; the film
// filters turn stored points into look-up tables through ComputeCurveTable.
//
// Curve space is the editor's pixel space: x grows to the right, y grows downwards, so a sampled
// value is flipped ((height - y) / height). Outside its first and last active point a curve keeps
// the y of that end point. Needs only the toolkit's base library (strings and lists).
#include <wx/gdicmn.h>
#include <wx/list.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

// One control point. kind: 1 free, 2 moves only vertically, 3 fixed.
struct SplinePoint {
  double x = 0.0;
  double y = 0.0;
  int32_t kind = 1;
};

// One spline piece between point i and point i + 1: a t^3 + b t^2 + c t + d at t = x - x(i).
struct SplineSegment {
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  double d = 0.0;
};

class SplineCurve {
 public:
  // A negative clamp bound does not clamp.
  SplineCurve(const wxString& name, double lowerClamp, double upperClamp);
  ~SplineCurve();
  SplineCurve(const SplineCurve&) = delete;
  SplineCurve& operator=(const SplineCurve&) = delete;

  wxString GetName() const { return name_; }
  void SetName(const wxString& name) { name_ = name; }
  bool IsValid() const { return valid_; }

  // Deletes every point record (spares included); the segments stay until the next
  // ComputeCoefficients.
  void Clear();
  void ClearSegments();

  // The active count, or with recount the length of the whole list (spares included).
  size_t GetPointCount(bool recount = false) const;
  // The list entry at index (spares included), null past the end.
  SplinePoint* GetPoint(size_t index) const;
  // The last active point, null when there is none.
  SplinePoint* GetLastPoint() const;
  int64_t GetSelected() const { return selected_; }
  void SetSelected(int64_t index) { selected_ = index; }
  // 0 when nothing is selected, else the selected point's kind.
  int32_t GetSelectedKind() const;

  // Grows the list with default points until it has an entry at index, then moves that entry;
  // the active count does not change.
  void SetPointAt(size_t index, double x, double y);
  // Sets the active count, growing the list with default points where it is shorter.
  void SetPointCount(size_t n);
  // Takes ownership of point. Sorted: before the first active point with a greater x; otherwise
  // (or when there is none) at the end of the active points, reusing a spare entry if there is one.
  int64_t InsertPoint(SplinePoint* point, bool sorted);
  // replaceNear first removes every entry within 3 units of x.
  int64_t AddPoint(int32_t kind, bool sorted, bool replaceNear, double x, double y);
  // Removes every entry with x - tolerance <= x(entry) <= x + tolerance; returns how many went.
  int32_t RemovePointsNear(double x, double tolerance);
  void RemovePointAt(size_t index);
  void DeleteSelectedPoint(bool keepSelection);
  bool MoveSelectedPoint(double x, double y);
  bool CanMoveSelectedTo(double x) const;
  bool IsFreeX(double x) const;
  // Nearest active point within radius (lower index on a tie), -1 for none.
  int32_t FindNearestPoint(bool skipSelected, double x, double y, double radius) const;

  // Pixel-position forms used by the curve editor.
  int FindNearestPoint(const wxPoint& p, int radius, bool skipSelected) const {
    return FindNearestPoint(skipSelected, p.x, p.y, radius);
  }
  int64_t AddPoint(const wxPoint& p, int kind, bool sorted, bool replaceNear) {
    return AddPoint(kind, sorted, replaceNear, p.x, p.y);
  }
  bool MoveSelectedPoint(const wxPoint& p) { return MoveSelectedPoint(p.x, p.y); }
  void SetPointAt(size_t index, const wxPoint& p) { SetPointAt(index, p.x, p.y); }
  bool IsFreeX(int x) const { return IsFreeX(static_cast<double>(x)); }
  bool CanMoveSelectedTo(int x) const { return CanMoveSelectedTo(static_cast<double>(x)); }

  // Rebuilds the segments from the active points. Degenerate point sets (equal x values, a
  // singular system) clear the valid flag; nothing is ever divided by zero.
  void ComputeCoefficients();
  double Evaluate(double x) const;
  double EvaluateSegment(double t, double a, double b, double c, double d) const;
  // n values (height - Evaluate(x)) / height at x = 0, step, 2 step, ... with step = width / (n - 1)
  // accumulated by repeated addition. minOut and maxOut may be null.
  void Sample(int n, double* out, double* minOut, double* maxOut, int width, int height) const;

  size_t GetSegmentCount() const { return segmentCount_; }
  const SplineSegment* GetSegment(size_t index) const {
    return index < segments_.size() ? &segments_[index] : nullptr;
  }

 private:
  std::list<SplinePoint*>::iterator At(size_t index);
  std::list<SplinePoint*>::const_iterator At(size_t index) const;
  // The first count entries as plain values, in list order.
  std::vector<SplinePoint> ActivePoints() const;

  bool valid_ = true;
  size_t count_ = 0;
  int64_t selected_ = -1;
  std::list<SplinePoint*> points_;
  std::vector<SplineSegment> segments_;
  size_t segmentCount_ = 0;
  double lowerClamp_;
  double upperClamp_;
  wxString name_;
};

// A toolkit list of curves that owns them: deleting a node deletes its curve.
WX_DECLARE_LIST(SplineCurve, SplineCurveListBase);
class SplineChannelList : public SplineCurveListBase {
 public:
  SplineChannelList() { DeleteContents(true); }
};

// Samples the spline through count (x, y) pairs of a 160 x 160 space (y downwards, points taken
// in the given order) at n inputs across the width: out[k] = (160 - y(k 160 / (n - 1))) / 160.
// No points give 1.0 everywhere.
void ComputeCurveTable(int count, const double* points, int n, double* out);
