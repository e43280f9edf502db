/*
 * Checks a natural cubic spline through control points: its coefficients, its evaluation, its
 * sampling into tables, and the editing of its point list. The evaluation tests go through a small
 * fixture that adds points in the given order and then builds the coefficients, since values are
 * read only after that step. Table tests pass flat x, y pairs to a free function instead.
 * Coordinates run from 0 to 160 with y pointing down, so a sampled value is (160 - y) / 160. The
 * editing tests work on the point list alone, where a curve has an active count and may store
 * spare points behind it.
 */
#include "SplineCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A curve without clamping holding the given points as its active points, coefficients built.
struct Curve {
  // Points are appended unsorted (the first false), so a test can hand over shared or descending x
  // values and have them reach ComputeCoefficients in that order. The default bounds of -1 and -1
  // leave values unclamped.
  explicit Curve(const std::vector<std::pair<double, double>>& pts, double lower = -1.0,
                 double upper = -1.0)
      : c(wxString("test"), lower, upper) {
    for (const auto& p : pts) c.AddPoint(1, false, false, p.first, p.second);
    c.ComputeCoefficients();
  }
  SplineCurve c;
};

// Flattens the pairs to x0, y0, x1, y1 and so on, as ComputeCurveTable reads them. The output is
// prefilled with -99, a value none of the expected tables contain, so an entry left unwritten
// fails the comparison.
std::vector<double> Table(const std::vector<std::pair<double, double>>& pts, int n) {
  std::vector<double> flat;
  for (const auto& p : pts) {
    flat.push_back(p.first);
    flat.push_back(p.second);
  }
  std::vector<double> out(n, -99.0);
  ComputeCurveTable(static_cast<int>(pts.size()), flat.data(), n, out.data());
  return out;
}

TEST(SplineCurveEvaluate, OnePointHoldsItsYEverywhere) {
  Curve k({{70, 33}});
  EXPECT_TRUE(k.c.IsValid());
  // A segment joins two neighbouring points, so one point gives none and Evaluate has to answer
  // from the point itself.
  EXPECT_EQ(k.c.GetSegmentCount(), 0u);
  for (double x : {-10.0, 0.0, 70.0, 100.0, 500.0}) EXPECT_EQ(k.c.Evaluate(x), 33.0) << x;
}

TEST(SplineCurveEvaluate, TwoPointsAreAStraightLineHeldFlatBeyondTheEnds) {
  Curve k({{20, 140}, {120, 40}});
  ASSERT_EQ(k.c.GetSegmentCount(), 1u);
  const SplineSegment* s = k.c.GetSegment(0);
  EXPECT_EQ(s->a, 0.0);
  EXPECT_EQ(s->b, 0.0);
  // The slope is (40 - 140) / (120 - 20) = -1. The polynomial runs in the distance from the
  // segment's left point, so d is the y at x = 20, and x = 70 gives 140 - 50 = 90.
  EXPECT_EQ(s->c, -1.0);
  EXPECT_EQ(s->d, 140.0);
  EXPECT_EQ(k.c.Evaluate(70), 90.0);
  EXPECT_EQ(k.c.Evaluate(0), 140.0);
  EXPECT_EQ(k.c.Evaluate(160), 40.0);
}

TEST(SplineCurveEvaluate, ThreePointsGiveTheClosedFormSecondOrderTerm) {
  Curve k({{0, 160}, {80, 40}, {160, 0}});
  EXPECT_TRUE(k.c.IsValid());
  // s0 = -1.5, s1 = -0.5: b1 = 3 (s1 - s0) / 320.
  EXPECT_EQ(k.c.GetSegment(1)->b, 0.009375);
  // The natural end condition: the second-order term is zero at the first point.
  EXPECT_EQ(k.c.GetSegment(0)->b, 0.0);
  // a0 = b1 / 240, c0 = s0 - 80 b1 / 3 = -1.75; c1 = s1 - 160 b1 / 3 = -1.0.
  EXPECT_DOUBLE_EQ(k.c.GetSegment(0)->a, 0.009375 / 240);
  EXPECT_DOUBLE_EQ(k.c.GetSegment(0)->c, -1.75);
  EXPECT_DOUBLE_EQ(k.c.GetSegment(1)->c, -1.0);
  EXPECT_EQ(k.c.Evaluate(80), 40.0);
  // 2.5 - 70 + 160 at t = 40 of the first piece.
  EXPECT_DOUBLE_EQ(k.c.Evaluate(40), 92.5);
}

TEST(SplineCurveEvaluate, CollinearPointsGiveThatLine) {
  // The spacing is uneven on purpose (40, 40, 20, 30, 30), so the result can't depend on equal
  // widths.
  Curve k({{0, 160}, {40, 120}, {80, 80}, {100, 60}, {130, 30}, {160, 0}});
  EXPECT_TRUE(k.c.IsValid());
  for (size_t i = 0; i < k.c.GetSegmentCount(); ++i) {
    EXPECT_NEAR(k.c.GetSegment(i)->b, 0.0, 1e-15) << i;
    EXPECT_NEAR(k.c.GetSegment(i)->a, 0.0, 1e-15) << i;
  }
  for (double x = 0; x <= 160; x += 7.5) EXPECT_NEAR(k.c.Evaluate(x), 160 - x, 1e-12) << x;
}

// Reference values from an exact rational solution of the natural spline's textbook system.
struct SplineCase {
  std::vector<std::pair<double, double>> points;
  std::vector<double> b;                            // second-order terms per point
  std::vector<std::pair<double, double>> samples;   // (x, y)
};

TEST(SplineCurveEvaluate, FourAndSixPointsMatchAnIndependentSolution) {
  const std::vector<SplineCase> cases = {
      {{{0, 160}, {33, 135}, {125, 18}, {160, 0}},
       {0.0, -0.010917392851510282, 0.012900631459787997, 0.0},
       {{10, 153.51487894243874}, {40, 127.51033888412317}, {100, 45.097012284589454},
        {150, 3.760646629308429}}},
      {{{0, 160}, {27, 140}, {52, 116}, {95, 50}, {123, 24}, {160, 0}},
       {0.0, -0.0020195180945741004, -0.017909915837682852, 0.017711287058105183,
        0.002645017708779959, 0.0},
       {{10, 152.74941689894902}, {40, 129.09102186036887}, {100, 44.00101737142135},
        {150, 6.184096624104345}}},
  };
  for (const SplineCase& sc : cases) {
    Curve k(sc.points);
    EXPECT_TRUE(k.c.IsValid());
    // The table has one b per point, but segment i carries the b of its left point, so the last
    // entry has no segment to be compared with.
    for (size_t i = 0; i + 1 < sc.points.size(); ++i)
      EXPECT_NEAR(k.c.GetSegment(i)->b, sc.b[i], 1e-14) << i;
    for (const auto& s : sc.samples) EXPECT_NEAR(k.c.Evaluate(s.first), s.second, 1e-10);
    // Exact equality holds at the points, while the samples between them need a tolerance.
    for (const auto& p : sc.points) EXPECT_EQ(k.c.Evaluate(p.first), p.second);
  }
}

TEST(SplineCurveEvaluate, DegeneratePointSetsLoseTheirViewWithoutDividingByZero) {
  const std::vector<std::vector<std::pair<double, double>>> cases = {
      {{0, 160}, {80, 40}, {0, 0}},                            // three, x(2) = x(0)
      {{0, 160}, {0, 100}, {160, 0}},                          // three, a zero-width piece
      {{0, 160}, {50, 100}, {50, 60}, {160, 0}},               // four, x(2) = x(1)
      {{0, 160}, {30, 120}, {30, 90}, {100, 40}, {160, 0}},    // five, shared x
      {{0, 160}, {30, 120}, {90, 50}, {90, 40}, {120, 20}, {160, 0}},
  };
  for (const auto& pts : cases) {
    Curve k(pts);
    // The set is marked invalid, yet its coefficients and values must stay finite, because callers
    // can still read them.
    EXPECT_FALSE(k.c.IsValid()) << pts.size();
    for (size_t i = 0; i < k.c.GetSegmentCount(); ++i) {
      const SplineSegment* s = k.c.GetSegment(i);
      EXPECT_TRUE(std::isfinite(s->a) && std::isfinite(s->b) && std::isfinite(s->c) &&
                  std::isfinite(s->d)) << pts.size() << " segment " << i;
    }
    // Steps of 5 land on each x used in the cases, shared ones included, and go past both ends.
    for (double x = -5; x <= 165; x += 5) EXPECT_TRUE(std::isfinite(k.c.Evaluate(x))) << x;
  }
}

TEST(SplineCurveEvaluate, PointsOutOfOrderStayFinite) {
  // Only finite values and the hit on the first point are required here; nothing is said about
  // IsValid or the shape.
  Curve k({{0, 160}, {120, 30}, {60, 90}, {160, 0}, {100, 50}});
  for (double x = -5; x <= 165; x += 2.5) EXPECT_TRUE(std::isfinite(k.c.Evaluate(x))) << x;
  EXPECT_EQ(k.c.Evaluate(0), 160.0);
}

TEST(SplineCurveEvaluate, ClampBoundsApplyInsidePiecesButNotAtPointHits) {
  // Through (0, -5), (10, -5), (20, 100) the first piece dips to -14.84375 at x = 5.
  Curve free({{0, -5}, {10, -5}, {20, 100}});
  EXPECT_NEAR(free.c.Evaluate(5), -14.84375, 1e-12);
  Curve clamped({{0, -5}, {10, -5}, {20, 100}}, 0.0, 50.0);
  EXPECT_EQ(clamped.c.Evaluate(5), 0.0);
  EXPECT_EQ(clamped.c.Evaluate(0), -5.0);     // point hit: unclamped
  EXPECT_EQ(clamped.c.Evaluate(-3), -5.0);    // before the first point: unclamped
  EXPECT_EQ(clamped.c.Evaluate(20), 100.0);   // the last point: unclamped
  // Unclamped, the last piece gives 86.90125 here: -0.02625 * 729 + 0.7875 * 81 + 5.25 * 9 - 5.
  EXPECT_EQ(clamped.c.Evaluate(19), 50.0);    // inside the last piece: upper bound
  EXPECT_EQ(clamped.c.EvaluateSegment(1.0, 0, 0, 0, 75), 50.0);
}

TEST(SplineCurveSample, FlipsAndAccumulatesTheStep) {
  Curve k({{0, 160}, {160, 0}});
  std::vector<double> out(5);
  double mn = -1, mx = -1;
  // Five samples over a width of 160 lie 40 apart. At x = 40 the line has y = 120, which flips to
  // (160 - 120) / 160 = 0.25.
  k.c.Sample(5, out.data(), &mn, &mx, 160, 160);
  EXPECT_EQ(out, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
  EXPECT_EQ(mn, 0.0);
  EXPECT_EQ(mx, 1.0);

  // The second entry is a guard: a request for one sample must take the value at x = 0 and write
  // nothing after it.
  std::vector<double> one = {-7.0, -7.0};
  k.c.Sample(1, one.data(), &mn, &mx, 160, 160);
  EXPECT_EQ(one[0], 0.0);
  EXPECT_EQ(one[1], -7.0);
  EXPECT_EQ(mn, 0.0);
  // mx held 1 from the call before, so each call has to start its limits afresh.
  EXPECT_EQ(mx, 0.0);
}

TEST(SplineCurveSample, MinimumAndMaximumFollowTheValues) {
  Curve k({{0, 100}, {80, 160}, {160, 40}});
  std::vector<double> out(9);
  double mn = 0, mx = 0;
  k.c.Sample(9, out.data(), &mn, &mx, 160, 160);
  // The limits cover the samples, not the curve between them. The samples are 20 apart and reach 0
  // at x = 80 and 0.75 at x = 160, though the curve rises slightly above y = 160 just before x =
  // 80.
  double lo = out[0], hi = out[0];
  for (double v : out) lo = std::min(lo, v), hi = std::max(hi, v);
  EXPECT_EQ(mn, lo);
  EXPECT_EQ(mx, hi);
}

TEST(ComputeCurveTable, IdentityPointsGiveTheRamp) {
  EXPECT_EQ(Table({{0, 160}, {160, 0}}, 5), (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
  const std::vector<double> big = Table({{0, 160}, {160, 0}}, 2048);
  // Scaling by 2047 and rounding must give back the index itself, so accumulated error has to stay
  // below half a step over the whole table.
  for (int k = 0; k < 2048; ++k) ASSERT_EQ(std::trunc(big[k] * 2047 + 0.5), k) << k;
}

TEST(ComputeCurveTable, HoldsTheEndValuesOutsideThePoints) {
  // From x = 40 to 120 only; 17 samples fall on every 10 units.
  const std::vector<double> out = Table({{40, 120}, {120, 40}}, 17);
  // Sample k lies at x = 10k, so 0 to 4 cover x up to the first point, whose y of 120 becomes
  // 0.25. From k = 12, x = 120 and beyond, the last point's 40 gives 0.75.
  for (int k = 0; k <= 4; ++k) EXPECT_EQ(out[k], 0.25) << k;
  EXPECT_EQ(out[8], 0.5);
  for (int k = 12; k <= 16; ++k) EXPECT_EQ(out[k], 0.75) << k;
}

TEST(ComputeCurveTable, SamplesTheSplineOfAFilmCurve) {
  // These are the four points solved independently above. At x = 10 the spline is 153.51487894, so
  // out[1] is (160 - 153.51487894) / 160 = 0.040532.
  const std::vector<double> out = Table({{0, 160}, {33, 135}, {125, 18}, {160, 0}}, 17);
  EXPECT_NEAR(out[1], 0.04053200660975778, 1e-12);
  EXPECT_NEAR(out[4], 0.2030603819742302, 1e-12);
  EXPECT_NEAR(out[10], 0.7181436732213159, 1e-12);
  EXPECT_NEAR(out[15], 0.9764959585668224, 1e-12);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[16], 1.0);
}

TEST(ComputeCurveTable, NoPointsGiveFullScale) {
  // An empty point list acts like y = 0, which flips to 1.0.
  EXPECT_EQ(Table({}, 3), (std::vector<double>{1.0, 1.0, 1.0}));
}

TEST(SplineCurveEditing, SetPointAtGrowsTheListButNotTheCount) {
  SplineCurve c(wxString("red"), 0, 160);
  // Writing index 2 of an empty list fills 0 and 1 with default points, but all three stay spares
  // until SetPointCount activates them. GetPoint reaches spares and gives null past the stored
  // points; GetLastPoint looks at active points only.
  c.SetPointAt(2, 30, 40);
  EXPECT_EQ(c.GetPointCount(), 0u);
  EXPECT_EQ(c.GetPointCount(true), 3u);
  EXPECT_EQ(c.GetPoint(0)->x, 0.0);
  EXPECT_EQ(c.GetPoint(0)->kind, 1);
  EXPECT_EQ(c.GetPoint(2)->y, 40.0);
  EXPECT_EQ(c.GetPoint(3), nullptr);
  EXPECT_EQ(c.GetLastPoint(), nullptr);
  c.SetPointCount(5);
  EXPECT_EQ(c.GetPointCount(), 5u);
  EXPECT_EQ(c.GetPointCount(true), 5u);
  c.SetPointCount(2);   // the rest are spares
  EXPECT_EQ(c.GetPointCount(true), 5u);
  EXPECT_EQ(c.GetLastPoint(), c.GetPoint(1));
  EXPECT_EQ(c.GetName(), "red");
}

TEST(SplineCurveEditing, SortedInsertionAndSpareReuse) {
  SplineCurve c(wxString(), -1, -1);
  EXPECT_EQ(c.AddPoint(1, true, false, 100, 10), 0);
  EXPECT_EQ(c.AddPoint(1, true, false, 20, 50), 0);
  EXPECT_EQ(c.AddPoint(2, true, false, 60, 30), 1);
  // The returned value is the index where the point landed, here behind 20, 60 and 100.
  EXPECT_EQ(c.AddPoint(1, true, false, 150, 5), 3);
  ASSERT_EQ(c.GetPointCount(), 4u);
  EXPECT_EQ(c.GetPoint(0)->x, 20.0);
  EXPECT_EQ(c.GetPoint(1)->x, 60.0);
  EXPECT_EQ(c.GetPoint(1)->kind, 2);
  EXPECT_EQ(c.GetPoint(3)->x, 150.0);

  c.SetPointCount(2);   // 100 and 150 become spares
  // An unsorted add goes right after the active points, at index 2, and overwrites the spare
  // there, so the stored total stays 4.
  EXPECT_EQ(c.AddPoint(3, false, false, 130, 7), 2);
  EXPECT_EQ(c.GetPointCount(true), 4u);
  EXPECT_EQ(c.GetPoint(2)->x, 130.0);
  EXPECT_EQ(c.GetPoint(2)->kind, 3);
}

TEST(SplineCurveEditing, ReplacingNearRemovesWithinThreeUnits) {
  SplineCurve c(wxString(), -1, -1);
  for (double x : {10.0, 46.9, 47.0, 53.0, 90.0}) c.AddPoint(1, true, false, x, x);
  // The distance of 3 is inclusive: 47 and 53 go, 46.9 stays. Removal comes before insertion, so
  // the new point lands at index 2 behind 10 and 46.9.
  EXPECT_EQ(c.AddPoint(1, true, true, 50, 1), 2);
  ASSERT_EQ(c.GetPointCount(), 4u);
  EXPECT_EQ(c.GetPoint(1)->x, 46.9);
  EXPECT_EQ(c.GetPoint(2)->x, 50.0);
  EXPECT_EQ(c.GetPoint(3)->x, 90.0);
  EXPECT_EQ(c.RemovePointsNear(0, 100), 4);
  EXPECT_EQ(c.GetPointCount(), 0u);
}

TEST(SplineCurveEditing, RemovingSparesLeavesTheCount) {
  SplineCurve c(wxString(), -1, -1);
  for (double x : {0.0, 50.0, 100.0}) c.AddPoint(1, false, false, x, 0);
  c.SetPointCount(2);
  // Index 2 is a spare, so the active count is untouched; index 7 is past the stored points and is
  // ignored. Removing index 0 does lower the count and shifts the rest down.
  c.RemovePointAt(2);
  EXPECT_EQ(c.GetPointCount(), 2u);
  c.RemovePointAt(7);
  EXPECT_EQ(c.GetPointCount(), 2u);
  c.RemovePointAt(0);
  EXPECT_EQ(c.GetPointCount(), 1u);
  EXPECT_EQ(c.GetPoint(0)->x, 50.0);
}

// Kind 3 is fixed, kind 2 moves in y only, and kind 1 moves freely. The return value tells whether
// anything changed.
TEST(SplineCurveEditing, MovingRespectsTheKind) {
  SplineCurve c(wxString(), -1, -1);
  c.AddPoint(3, true, false, 0, 160);
  c.AddPoint(2, true, false, 80, 80);
  c.AddPoint(1, true, false, 160, 0);
  EXPECT_FALSE(c.MoveSelectedPoint(10, 10));   // nothing selected
  c.SetSelected(1);
  EXPECT_EQ(c.GetSelectedKind(), 2);
  EXPECT_TRUE(c.MoveSelectedPoint(120, 60));
  EXPECT_EQ(c.GetPoint(1)->x, 80.0);
  EXPECT_EQ(c.GetPoint(1)->y, 60.0);
  EXPECT_FALSE(c.MoveSelectedPoint(wxPoint(80, 60)));   // no change
  c.SetSelected(0);
  EXPECT_FALSE(c.MoveSelectedPoint(5, 150));
  EXPECT_EQ(c.GetPoint(0)->y, 160.0);
  // A free point moved past its neighbour is re-sorted; the selection index stays.
  c.SetSelected(2);
  EXPECT_TRUE(c.MoveSelectedPoint(40, 120));
  // Index 2 now names the point at x = 80, not the one just moved to 40, so a caller that goes on
  // moving would move another point.
  EXPECT_EQ(c.GetSelected(), 2);
  EXPECT_EQ(c.GetPoint(1)->x, 40.0);
  EXPECT_EQ(c.GetPoint(2)->x, 80.0);
  c.SetSelected(-1);
  EXPECT_EQ(c.GetSelectedKind(), 0);
}

TEST(SplineCurveEditing, MoveLimitsAreTheNeighbours) {
  SplineCurve c(wxString(), -1, -1);
  for (double x : {0.0, 50.0, 100.0}) c.AddPoint(1, true, false, x, 0);
  EXPECT_FALSE(c.CanMoveSelectedTo(10));
  c.SetSelected(1);
  EXPECT_TRUE(c.CanMoveSelectedTo(99));
  // The neighbours' own x values are excluded, which keeps x strictly increasing. An end point has
  // no limit on its outer side, and without a selection no move is allowed.
  EXPECT_FALSE(c.CanMoveSelectedTo(100));
  EXPECT_TRUE(c.CanMoveSelectedTo(1));
  EXPECT_FALSE(c.CanMoveSelectedTo(0));
  EXPECT_TRUE(c.CanMoveSelectedTo(50));
  c.SetSelected(2);
  EXPECT_TRUE(c.CanMoveSelectedTo(1000));
  c.SetSelected(0);
  EXPECT_TRUE(c.CanMoveSelectedTo(-1000));
  EXPECT_FALSE(c.CanMoveSelectedTo(50));
  EXPECT_FALSE(c.IsFreeX(50));
  EXPECT_TRUE(c.IsFreeX(51));
  EXPECT_TRUE(SplineCurve(wxString(), -1, -1).IsFreeX(0));
}

TEST(SplineCurveEditing, DeletingOnlyTakesFreePoints) {
  SplineCurve c(wxString(), -1, -1);
  c.AddPoint(3, true, false, 0, 160);
  c.AddPoint(1, true, false, 50, 100);
  c.AddPoint(2, true, false, 160, 0);
  for (int64_t sel : {0, 2}) {
    c.SetSelected(sel);
    c.DeleteSelectedPoint(false);
    EXPECT_EQ(c.GetPointCount(), 3u);
    EXPECT_EQ(c.GetSelected(), sel);
  }
  c.SetSelected(1);
  c.DeleteSelectedPoint(true);
  EXPECT_EQ(c.GetPointCount(), 2u);
  // After a deletion the selection steps to the previous point. At index 0 it stays on 0 while
  // points remain and becomes -1 once the curve is empty.
  EXPECT_EQ(c.GetSelected(), 0);
  EXPECT_EQ(c.GetPoint(1)->x, 160.0);

  SplineCurve d(wxString(), -1, -1);
  d.AddPoint(1, true, false, 10, 10);
  d.AddPoint(1, true, false, 20, 20);
  d.SetSelected(0);
  d.DeleteSelectedPoint(true);
  EXPECT_EQ(d.GetSelected(), 0);
  d.DeleteSelectedPoint(true);
  EXPECT_EQ(d.GetSelected(), -1);
  EXPECT_EQ(d.GetPointCount(), 0u);
}

TEST(SplineCurveEditing, NearestPointWithinRadiusLowerIndexOnTies) {
  SplineCurve c(wxString(), -1, -1);
  for (double x : {0.0, 20.0, 40.0}) c.AddPoint(1, true, false, x, 0);
  // Points 0 and 20 are both exactly 10 away: the radius is inclusive and the lower index wins.
  EXPECT_EQ(c.FindNearestPoint(false, 10, 0, 10), 0);
  // The distance is measured in both axes: from (40, 0) it is sqrt(49 + 16), about 8.06, within
  // 10.
  EXPECT_EQ(c.FindNearestPoint(false, 33, 4, 10), 2);
  EXPECT_EQ(c.FindNearestPoint(false, 100, 0, 10), -1);
  c.SetSelected(0);
  // Passing true leaves the selected point out, so the tie goes to index 1.
  EXPECT_EQ(c.FindNearestPoint(true, 10, 0, 10), 1);
  EXPECT_EQ(c.FindNearestPoint(wxPoint(21, 0), 3, false), 1);
  // The points are still stored as spares, but the search covers active points only.
  c.SetPointCount(0);
  EXPECT_EQ(c.FindNearestPoint(false, 0, 0, 10), -1);
}

TEST(SplineChannelList, OwnsItsCurves) {
  SplineChannelList list;
  for (const char* name : {"luminance", "red", "green", "blue"}) {
    // Append hands the curve over to the list, so the test deletes none itself and must not use a
    // curve after its node is gone.
    SplineCurve* c = new SplineCurve(wxString(name), 0, 160);
    c->AddPoint(1, true, false, 0, 160);
    list.Append(c);
  }
  ASSERT_EQ(list.GetCount(), 4u);
  EXPECT_EQ(list.Item(2)->GetData()->GetName(), "green");
  list.DeleteNode(list.GetFirst());
  EXPECT_EQ(list.GetFirst()->GetData()->GetName(), "red");
  list.Clear();   // the sanitizer build sees a leak if the curves were not deleted
  EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
