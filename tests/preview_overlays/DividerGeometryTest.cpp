// The split-view divider and the navigator frame as geometry: edge crossings, hit parts, turning,
// bringing a line back onto the image, the two side regions, and the frame's jump and drag clamps.
#include <vector>

#include <gtest/gtest.h>

#include "PreviewChildNavigatorRect.h"
#include "PreviewSeparator.h"

namespace {

class Codes : public PreviewUpdateListener {
 public:
  std::vector<std::pair<int, bool>> seen;  // code, apply
  void Update(PreviewChildObjectList*, PreviewChildEvent* e, PreviewChildObject*, wxRect) override {
    auto* u = dynamic_cast<PreviewChildEventUpdate*>(e);
    seen.push_back({e->GetCode(), u && u->GetApply()});
  }
};

const PreviewViewInfo kView{};  // the divider works in view coordinates alone

wxRect Box(const wxRegion& r) { return r.IsEmpty() ? wxRect() : r.GetBox(); }

TEST(DividerGeometry, EdgeCrossingsAndDirections) {
  const struct {
    wxPoint e0, e1, p1, p2;
    int direction;
    wxPoint at;
  } cases[] = {
      {{0, 0}, {100, 0}, {50, 0}, {50, 80}, -1, {50, 0}},      // vertical line downwards enters at the top
      {{100, 80}, {0, 80}, {50, 0}, {50, 80}, +1, {50, 80}},   // and leaves at the bottom
      {{0, 0}, {100, 0}, {100, 10}, {100, 90}, 0, {0, 0}},     // half-open: the right corner does not count
      {{0, 0}, {100, 0}, {0, 10}, {100, 10}, 0, {0, 0}},       // parallel
      {{100, 0}, {100, 80}, {0, 0}, {200, 40}, +1, {100, 20}},  // slanted line leaves on the right
      {{0, 80}, {0, 0}, {0, 0}, {200, 40}, -1, {0, 0}},        // and enters on the left at the corner
      {{0, 0}, {100, 0}, {10, 10}, {10, 10}, 0, {0, 0}},       // no line
      {{0, 0}, {100, 0}, {30, 5}, {60, 35}, -1, {25, 0}},      // x = 30 + (0 - 5) / 1 = 25
  };
  for (const auto& c : cases) {
    wxPoint at(0, 0);
    EXPECT_EQ(PreviewSeparator::IntersectEdge(c.e0, c.e1, c.p1, c.p2, &at), c.direction)
        << c.p1.x << "," << c.p1.y << " -> " << c.p2.x << "," << c.p2.y;
    if (c.direction != 0) {
      EXPECT_EQ(at, c.at);
    }
  }
}

TEST(DividerGeometry, HitPartsByDistanceAndEnds) {
  PreviewChildObjectList list(0, "");
  // A vertical line through an image 25 pixels high, window as large as the image, no handle.
  PreviewSeparator s(&list, wxRect(), wxFont(), wxRect(0, 0, 100, 25), wxSize(100, 25), {50, 0}, {50, 25}, true,
                     wxSize(-1, -1));
  EXPECT_EQ(s.HitPart({53, 12}), PreviewSeparator::kLine);  // 3 pixels off
  EXPECT_EQ(s.HitPart({54, 12}), PreviewSeparator::kMiss);  // 4 pixels off
  EXPECT_EQ(s.HitPart({50, 10}), PreviewSeparator::kStartEnd);
  EXPECT_EQ(s.HitPart({50, 16}), PreviewSeparator::kEndEnd);
  s.SetTurnable(false);
  EXPECT_EQ(s.HitPart({50, 10}), PreviewSeparator::kLine) << "ends are taken only where the line turns";
  // A visible segment of 15 pixels is too short to have ends.
  PreviewSeparator shortLine(&list, wxRect(), wxFont(), wxRect(0, 0, 100, 15), wxSize(100, 15), {50, 0}, {50, 15},
                             true, wxSize(-1, -1));
  EXPECT_EQ(shortLine.HitPart({50, 10}), PreviewSeparator::kLine);
  // A slanted line: the point on it is on it, whatever the rounding.
  PreviewSeparator slanted(&list, wxRect(), wxFont(), wxRect(0, 0, 300, 200), wxSize(300, 200), {7, 3}, {290, 197},
                           false, wxSize(-1, -1));
  EXPECT_LT(slanted.DistanceToLine({290, 197}), 1e-6);
  EXPECT_EQ(slanted.HitPart({290, 197}), PreviewSeparator::kLine);
  // Exactly 3 pixels hits and exactly 4 misses along the whole of a vertical line in a 400 x 300
  // view, on both sides.
  PreviewSeparator tall(&list, wxRect(), wxFont(), wxRect(0, 0, 400, 300), wxSize(400, 300), {200, 0}, {200, 300},
                        false, wxSize(-1, -1));
  int wrong = 0;
  for (int y = 0; y <= 300; ++y)
    for (int side : {-1, 1}) {
      wrong += tall.HitPart({200 + 3 * side, y}) != PreviewSeparator::kLine;
      wrong += tall.HitPart({200 + 4 * side, y}) != PreviewSeparator::kMiss;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(tall.DistanceToLine({204, 100}), 4.0);
  // A slanted line along (3, 4): |3 y - 4 x| / 5 is 4 at (-5, 0) and 3.8 at (-4, 1).
  PreviewSeparator steep(&list, wxRect(), wxFont(), wxRect(0, 0, 300, 400), wxSize(300, 400), {30, 40}, {60, 80},
                         false, wxSize(-1, -1));
  EXPECT_EQ(steep.HitPart({30 - 5, 40 + 0}), PreviewSeparator::kMiss);
  EXPECT_EQ(steep.HitPart({30 - 4, 40 + 1}), PreviewSeparator::kLine);
  EXPECT_EQ(steep.DistanceToLine({25, 40}), 4.0);
  // Equal points become a one-pixel-high line.
  PreviewSeparator dot(&list, wxRect(), wxFont(), wxRect(0, 0, 10, 10), wxSize(10, 10), {4, 4}, {4, 4}, false,
                       wxSize(-1, -1));
  EXPECT_EQ(dot.GetLineEnd(), wxPoint(4, 5));
}

TEST(DividerGeometry, SideRegionsOfTheTwoSplitLayouts) {
  PreviewChildObjectList list(0, "");
  PreviewSeparator v(&list, wxRect(), wxFont(), wxRect(0, 0, 200, 100), wxSize(200, 100), {100, 0}, {100, 100}, false,
                     wxSize(-1, -1));
  EXPECT_EQ(Box(v.GetSideRegion(0)), wxRect(100, 0, 100, 100)) << "filtered on the right";
  EXPECT_EQ(Box(v.GetSideRegion(1)), wxRect(0, 0, 100, 100));
  PreviewSeparator h(&list, wxRect(), wxFont(), wxRect(0, 0, 200, 100), wxSize(200, 100), {200, 50}, {0, 50}, false,
                     wxSize(-1, -1));
  EXPECT_EQ(Box(h.GetSideRegion(0)), wxRect(0, 50, 200, 50)) << "filtered below";
  EXPECT_EQ(Box(h.GetSideRegion(1)), wxRect(0, 0, 200, 50));
  // A fractional zoom widens the painted rectangle.
  v.SetFineScale(0.5);
  EXPECT_EQ(Box(v.GetSideRegion(0)), wxRect(100, 0, 300, 200));
}

TEST(DividerGeometry, LineOffTheImageComesBackThroughTheNearestCorner) {
  Codes codes;  // first, so that it outlives the list and the separator that tell it
  PreviewChildObjectList list(0, "");
  PreviewSeparator s(&list, wxRect(), wxFont(), wxRect(0, 0, 200, 100), wxSize(200, 100), {100, 0}, {100, 100}, false,
                     wxSize(-1, -1));
  list.AddListener(&codes);
  PreviewViewInfo view{};
  view.visibleWidth = 200;
  view.visibleHeight = 100;
  s.OnLeftDown({100, 50}, view, nullptr, true);
  s.OnDrag({-30, 50}, view, nullptr);  // the whole line 30 pixels left of the image
  EXPECT_EQ(s.GetImageEntryEdge(), -1);
  // Off the image, the whole picture belongs to exactly one side: a downward line left of it
  // leaves everything on its right, the filtered side.
  EXPECT_EQ(Box(s.GetSideRegion(0)), wxRect(0, 0, 200, 100));
  EXPECT_TRUE(s.GetSideRegion(1).IsEmpty());
  s.OnLeftUp({-30, 50}, view, nullptr, true);
  EXPECT_EQ(s.GetLineStart(), wxPoint(0, 0));
  EXPECT_EQ(s.GetLineEnd(), wxPoint(0, 100));
  ASSERT_EQ(codes.seen.size(), 2u);
  EXPECT_EQ(codes.seen[0], std::make_pair(1, true));
  EXPECT_EQ(codes.seen[1], std::make_pair(1, true));
  // The fractions of the release survive a resize: x = 0 of 200 stays at the left edge.
  s.SetBounds(wxRect(0, 0, 400, 200), wxSize(400, 200));
  EXPECT_EQ(s.GetLineStart(), wxPoint(0, 0));
  EXPECT_EQ(s.GetLineEnd(), wxPoint(0, 200));
}

TEST(DividerGeometry, ResizeKeepsTheLineAtItsFractions) {
  PreviewChildObjectList list(0, "");
  PreviewSeparator s(&list, wxRect(), wxFont(), wxRect(0, 0, 200, 100), wxSize(200, 100), {50, 0}, {50, 100}, false,
                     wxSize(-1, -1));
  s.SetBounds(wxRect(10, 10, 400, 300), wxSize(420, 320));
  EXPECT_EQ(s.GetLineStart(), wxPoint(100, 0));
  EXPECT_EQ(s.GetLineEnd(), wxPoint(100, 300));
}

TEST(DividerGeometry, TheHandleTurnsTheLineAndBack) {
  PreviewChildObjectList list(0, "");
  // The image shown at (20, 10) in a 240 x 120 window.
  PreviewSeparator s(&list, wxRect(), wxFont(), wxRect(20, 10, 200, 100), wxSize(240, 120), {100, 0}, {100, 100},
                     false, wxSize(17, 20));
  wxPoint at;
  s.GetHandlePosition(&at);
  EXPECT_EQ(at, wxPoint(120, 0)) << "right of the line where it comes in at the top";
  EXPECT_EQ(s.GetHandleRect(), wxRect(100, -10, 17, 20));
  PreviewViewInfo view{};
  view.visibleWidth = 200;
  view.visibleHeight = 100;
  s.OnLeftDown({105, -5}, view, nullptr, true);
  s.OnLeftUp({105, -5}, view, nullptr, true);
  EXPECT_EQ(Box(s.GetSideRegion(0)), wxRect(0, 50, 200, 50)) << "horizontal, filtered below";
  EXPECT_EQ(s.GetHandleRect(), wxRect(203, 50, 17, 20)) << "left of the right border, below the line";
  s.OnLeftDown({210, 55}, view, nullptr, true);
  s.OnLeftUp({210, 55}, view, nullptr, true);
  EXPECT_EQ(s.GetLineStart().x, s.GetLineEnd().x) << "vertical again";
  EXPECT_EQ(Box(s.GetSideRegion(0)), wxRect(100, 0, 100, 100)) << "filtered on the right";

  // A line that misses the window has no handle and no ends.
  PreviewSeparator away(&list, wxRect(), wxFont(), wxRect(0, 0, 100, 100), wxSize(100, 100), {500, 0}, {500, 100},
                        false, wxSize(17, 20));
  away.GetHandlePosition(&at);
  EXPECT_EQ(at, wxPoint(-1, -1));
  wxPoint a, b;
  away.GetLineEnds(&a, &b);
  EXPECT_EQ(a, wxPoint(-1, -1));
  EXPECT_EQ(b, wxPoint(-1, -1));
}

TEST(NavigatorFrame, PressJumpAndDragClamps) {
  Codes codes;  // first, so that it outlives the list that tells it
  PreviewChildObjectList list(0, "");
  list.AddListener(&codes);
  // The whole 800 x 400 image in the navigator at 1/8.
  PreviewViewInfo view{0, 0, 800, 400, 0, 0, 800, 400, 0, 0, 1, 8, 1.0, 0};
  PreviewChildNavigatorRect frame(&list, wxRect(), wxFont(), wxRect(160, 80, 240, 160), wxRect(0, 0, 800, 400),
                                  *wxRED);
  // View rectangle of the frame: x 20..49, y 10..29.
  EXPECT_EQ(PreviewChildNavigatorRect::ViewRect(frame.GetRect(), view), wxRect(wxPoint(20, 10), wxPoint(49, 29)));
  EXPECT_EQ(frame.HitPart({19, 15}, view), 1) << "one pixel outside the line still takes the frame";
  EXPECT_EQ(frame.HitPart({18, 15}, view), 2);

  codes.seen.clear();
  frame.OnLeftDown({2, 20}, view, nullptr, false);  // beside it, near the left edge: jump, clamped
  EXPECT_EQ(frame.GetRect(), wxRect(0, 80, 240, 160));
  ASSERT_GE(codes.seen.size(), 2u);
  EXPECT_EQ(codes.seen[0], std::make_pair(1, false)) << "a jump is not applied";
  EXPECT_EQ(codes.seen[1].first, 5) << "then the frame is selected";
  EXPECT_EQ(frame.GetCurrentPart(), 1);

  frame.OnDrag({12, 20}, view, nullptr);  // 10 view pixels at 1/8: 80 image pixels
  EXPECT_EQ(frame.GetRect(), wxRect(80, 80, 240, 160));
  EXPECT_EQ(codes.seen.back(), std::make_pair(1, true));
  frame.OnDrag({500, 500}, view, nullptr);  // far past the corner: against the right and bottom edges
  EXPECT_EQ(frame.GetRect(), wxRect(560, 240, 240, 160));

  // A frame as large as the image stays where it is.
  PreviewChildNavigatorRect whole(&list, wxRect(), wxFont(), wxRect(0, 0, 800, 400), wxRect(0, 0, 800, 400), *wxRED);
  whole.OnLeftDown({50, 25}, view, nullptr, false);
  whole.OnDrag({60, 30}, view, nullptr);
  EXPECT_EQ(whole.GetRect(), wxRect(0, 0, 800, 400));

  // Setting the same rectangle again sends nothing.
  codes.seen.clear();
  whole.SetFrameRect(wxRect(0, 0, 800, 400));
  whole.SetNavigatorImageRect(wxRect(0, 0, 800, 400));
  EXPECT_TRUE(codes.seen.empty());
}

}  // namespace
