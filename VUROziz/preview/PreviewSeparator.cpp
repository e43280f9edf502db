/*
 * Holds the straight line that divides a preview image in two, lets the mouse shift it, turn it by
 * its ends or flip it a quarter turn, and tells which area lies on each side. The line is relative
 * to the view's corner and treated as endless. ComputeCrossings finds where it enters and leaves
 * the image and the window; hit tests, drawing and side regions read those results, so a moved
 * line needs that call first. The line is also kept as fractions of the view, from which SetBounds
 * rebuilds it when the size changes.
 */
#include "PreviewSeparator.h"

#include <algorithm>
#include <cmath>

#include <wx/dc.h>
#include <wx/window.h>

wxIMPLEMENT_DYNAMIC_CLASS(PreviewSeparator, PreviewChildObject);

namespace {

// Pointer shapes of a line that is dragged sideways: across a vertical line, and along the
// quarter turn of it.
const char* const kSideArrows[] = {"16 16 4 1", "  c None", ". c #000000", "X c #FFFFFF", "o c #808080",
    "     XXXXX      ",
    "     X.o.X      ",
    "     X.o.X      ",
    "   XXX.o.XXX    ",
    "  XX.X.o.X.XX   ",
    " XX.XX.o.XX.XX  ",
    " X.....o.....X  ",
    " XX.XX.o.XX.XX  ",
    "  XX.X.o.X.XX   ",
    "   XXX.o.XXX    ",
    "     X.o.X      ",
    "     X.o.X      ",
    "     XXXXX      ",
    "                ",
    "                ",
    "                "};
const char* const kUpDownArrows[] = {"16 16 4 1", "  c None", ". c #000000", "X c #FFFFFF", "o c #808080",
    "                ",
    "     XXX        ",
    "    XX.XX       ",
    "   XX...XX      ",
    "   X.X.X.X      ",
    "XXXXXX.XXXXXX   ",
    "X...........X   ",
    "XoooooooooooX   ",
    "X...........X   ",
    "XXXXXX.XXXXXX   ",
    "   X.X.X.X      ",
    "   XX...XX      ",
    "    XX.XX       ",
    "     XXX        ",
    "                ",
    "                "};

constexpr int kHitDistance = 4;
constexpr int kEndReach = 10;
// Twice kEndReach: on a shorter line the grab zones of the two ends would overlap and leave little
// or no middle to drag.
constexpr int kEndsMinimumSpan = 20;
constexpr int kHandleWidth = 17;
constexpr int kHandleHeight = 20;

double Distance(const wxPoint& a, const wxPoint& b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); }

// Crossings of a directed line with the four edges of a rectangle, clockwise from its top-left.
void Crossings(const wxPoint corners[4], const wxPoint& p1, const wxPoint& p2, wxPoint points[4], int directions[4],
               int* entry, int* exit) {
  *entry = *exit = -1;
  for (int k = 0; k < 4; ++k) {
    points[k] = wxPoint(0, 0);
    directions[k] = PreviewSeparator::IntersectEdge(corners[k], corners[(k + 1) % 4], p1, p2, &points[k]);
    if (directions[k] == -1) *entry = k;
    if (directions[k] == +1) *exit = k;
  }
}

}  // namespace

PreviewSeparator::PreviewSeparator() = default;

PreviewSeparator::PreviewSeparator(PreviewChildObjectList* ownerList, const wxRect& r, const wxFont& f,
                                   const wxRect& view, const wxSize& client, const wxPoint& start, const wxPoint& end,
                                   bool turnable, wxSize handle)
    : PreviewChildObject(ownerList, r, f), handleSize(handle), viewRect(view), clientSize(client) {
  lineStart = start;
  lineEnd = end;
  if (lineStart == lineEnd) lineEnd.y += 1;
  StoreRelativeLine();
  ComputeCrossings();
  turnable_ = turnable;
  AddToList();
}

// Treats p1 to p2 as endless and returns -1 where it enters the rectangle, +1 where it leaves and
// 0 without a crossing. The signs hold only for edges given clockwise: the top edge runs right, so
// a line going down has a positive product and enters there; the bottom edge runs left, and the
// same line leaves.
int PreviewSeparator::IntersectEdge(const wxPoint& e0, const wxPoint& e1, const wxPoint& p1, const wxPoint& p2,
                                    wxPoint* at) {
  if (p1 == p2) return 0;
  if (e0.y == e1.y) {
    if (p1.y == p2.y) return 0;
    double x;
    if (p1.x == p2.x) {
      x = p1.x;
    } else {
      const double slope = double(p2.y - p1.y) / double(p2.x - p1.x);
      x = p1.x + double(e0.y - p1.y) / slope;
    }
    // The lower end counts and the upper doesn't: on an edge from 0 to 100, x = 0 is a crossing
    // and x = 100 is not.
    if (!(std::min(e0.x, e1.x) <= x && x < std::max(e0.x, e1.x))) return 0;
    if (at) *at = wxPoint(static_cast<int>(std::trunc(x)), e0.y);
    return int64_t(p2.y - p1.y) * (e1.x - e0.x) < 0 ? +1 : -1;
  }
  if (e0.x == e1.x) {
    if (p1.x == p2.x) return 0;
    const double y = p1.y + double(e0.x - p1.x) * double(p2.y - p1.y) / double(p2.x - p1.x);
    if (!(std::min(e0.y, e1.y) <= y && y < std::max(e0.y, e1.y))) return 0;
    if (at) *at = wxPoint(e0.x, static_cast<int>(std::trunc(y)));
    return int64_t(p2.x - p1.x) * (e1.y - e0.y) > 0 ? +1 : -1;
  }
  return 0;
}

// A start x of 150 in a view 600 wide is kept as 0.25 and becomes 75 at width 300. SetBounds
// doesn't store the fractions again, so rounding doesn't add up over repeated resizing.
void PreviewSeparator::StoreRelativeLine() {
  const double w = viewRect.width, h = viewRect.height;
  relativeLine[0] = w != 0 ? lineStart.x / w : 0.0;
  relativeLine[1] = h != 0 ? lineStart.y / h : 0.0;
  relativeLine[2] = w != 0 ? lineEnd.x / w : 0.0;
  relativeLine[3] = h != 0 ? lineEnd.y / h : 0.0;
}

void PreviewSeparator::ComputeCrossings() {
  const int w = viewRect.width, h = viewRect.height;
  const wxPoint image[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  Crossings(image, lineStart, lineEnd, imageCrossings, imageDirections, &imageEntryEdge, &imageExitEdge);
  const int x0 = -viewRect.x, y0 = -viewRect.y;
  const int x1 = clientSize.x - viewRect.x, y1 = clientSize.y - viewRect.y;
  const wxPoint client[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  Crossings(client, lineStart, lineEnd, clientCrossings, clientDirections, &clientEntryEdge, &clientExitEdge);
  handleRect = wxRect(-1, -1, -1, -1);
  // The handle sits where the line enters the window: right of the crossing at the top edge,
  // otherwise shifted left by its width, which keeps it inside the window at the right edge. A
  // width of -1 marks that there is no handle.
  if (handleSize != wxSize(-1, -1) && clientEntryEdge >= 0) {
    const wxPoint at = clientCrossings[clientEntryEdge];
    handleRect = wxRect(at.x, at.y, kHandleWidth, kHandleHeight);
    if (clientEntryEdge != 0) handleRect.x -= kHandleWidth;
  }
}

namespace {

// Twice the area of the triangle (point, start, end), exact for any int32 coordinates.
__int128 DoubleArea(const wxPoint& p, const wxPoint& a, const wxPoint& b) {
  // Coordinate differences can need 33 bits, so their products are formed in 128 bits.
  const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  const int64_t px = int64_t(p.x) - a.x, py = int64_t(p.y) - a.y;
  const __int128 c = __int128(dx) * py - __int128(dy) * px;
  return c < 0 ? -c : c;
}

__int128 SquaredLength(const wxPoint& a, const wxPoint& b) {
  const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  return __int128(dx) * dx + __int128(dy) * dy;
}

}  // namespace

double PreviewSeparator::DistanceToLine(const wxPoint& p) const {
  // Twice the area over the base, with the area taken exactly from the coordinates: Heron's
  // formula over rounded side lengths put points exactly 4 pixels off a vertical line at
  // 3.9999999999998 about half the time.
  const __int128 n = SquaredLength(lineStart, lineEnd);
  if (n == 0) return 1000.0;
  return double(DoubleArea(p, lineStart, lineEnd)) / std::sqrt(double(n));
}

int PreviewSeparator::HitPart(const wxPoint& point) const {
  if (handleRect.width > 0 && handleRect.Contains(point)) return kHandle;
  // distance < 4 <=> area2^2 < 16 length^2, decided in integers so that no rounding moves the
  // border. The length^2 stays below 2^66, so an area2 of 2^63 or more is a miss and the square
  // of a smaller one fits.
  const __int128 n = SquaredLength(lineStart, lineEnd), c = DoubleArea(point, lineStart, lineEnd);
  if (n == 0 || (c >> 63) != 0 || c * c >= __int128(kHitDistance * kHitDistance) * n) return kMiss;
  if (CrossesImage() && turnable_) {
    const wxPoint entry = imageCrossings[imageEntryEdge], exit = imageCrossings[imageExitEdge];
    if (Distance(entry, exit) >= kEndsMinimumSpan) {
      if (Distance(point, entry) <= kEndReach) return kStartEnd;
      if (Distance(point, exit) <= kEndReach) return kEndEnd;
    }
  }
  return kLine;
}

// Puts the start of the line on the image while keeping direction and length in d. The crossings
// must be up to date, since the entry point is taken from them.
void PreviewSeparator::Normalise() {
  const wxPoint d = lineEnd - lineStart;
  const bool crossed = CrossesImage();
  if (crossed) {
    lineStart = imageCrossings[imageEntryEdge];
  } else if (d == wxPoint(0, 0)) {
    lineStart = wxPoint(0, 0);
  } else {
    const int w = viewRect.width, h = viewRect.height;
    wxPoint first(0, 0), second(w - 1, h - 1);
    // A line that misses the image is brought to the nearer of two opposite corners. When d.x and
    // d.y have the same sign, the corners it can pass closest are top-right and bottom-left,
    // otherwise top-left and bottom-right. A vertical line at x = 650 in a view 600 wide moves to
    // x = 599.
    if (int64_t(d.x) * d.y > 0) {
      first = wxPoint(w - 1, 0);
      second = wxPoint(0, h - 1);
    }
    lineStart = DistanceToLine(first) < DistanceToLine(second) ? first : second;
  }
  lineEnd = lineStart + d;
  if (!crossed) ComputeCrossings();
}

void PreviewSeparator::SetBounds(const wxRect& view, const wxSize& client) {
  if (view == viewRect && client == clientSize) return;
  // Must be compared before viewRect is overwritten. A view that only moved keeps its line points,
  // because they are relative to the view's corner.
  if (view.GetSize() != viewRect.GetSize()) {
    lineStart = wxPoint(static_cast<int>(view.width * relativeLine[0]), static_cast<int>(view.height * relativeLine[1]));
    lineEnd = wxPoint(static_cast<int>(view.width * relativeLine[2]), static_cast<int>(view.height * relativeLine[3]));
    if (lineStart == lineEnd) lineEnd.y += 1;  // a tiny view must not make the line a point
  }
  viewRect = view;
  clientSize = client;
  ComputeCrossings();
  Normalise();
  NotifyUpdate(viewRect, true, false, 0);
}

void PreviewSeparator::SetLine(const wxPoint& start, const wxPoint& end) {
  lineStart = start;
  lineEnd = end;
  if (lineStart == lineEnd) lineEnd.y += 1;
  StoreRelativeLine();
  ComputeCrossings();
  Normalise();
  NotifyUpdate(viewRect, true, false, 0);
}

void PreviewSeparator::SetFineScale(double scale) {
  if (scale > 0) fineScale = scale;
}

wxRegion PreviewSeparator::GetSideRegion(int side) const {
  // Side 0 starts its walk at the entry, the other side at the exit. For a line going down, side 0
  // is therefore the right part; reversing the line swaps the sides.
  int s = side == 0 ? -1 : +1;
  const int w = viewRect.width, h = viewRect.height;
  const int W = static_cast<int>(std::max<double>(w, w / fineScale));
  const int H = static_cast<int>(std::max<double>(h, h / fineScale));
  const wxPoint corners[4] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
  const wxRect whole(0, 0, W, H);

  const int sum = imageDirections[0] + imageDirections[1] + imageDirections[2] + imageDirections[3];
  const bool any = imageDirections[0] || imageDirections[1] || imageDirections[2] || imageDirections[3];
  // If no edge is crossed, or entries and exits don't balance, the whole area goes to one side and
  // the other gets an empty region, so the two still cover it together.
  if (!any || sum != 0) {
    bool toSideZero = false;
    const wxPoint d = lineEnd - lineStart;
    if (d == wxPoint(0, 0)) {
      toSideZero = false;
    } else if (d.x == 0) {
      // Keeps the side rule of the walk below: a line left of the view pointing down has the image
      // on side 0, as does one right of it pointing up.
      toSideZero = (lineStart.x <= 0 && d.y > 0) || (lineStart.x >= w && d.y < 0);
    } else if (d.y == 0) {
      toSideZero = (lineStart.y <= 0 && d.x < 0) || (lineStart.y >= h && d.x > 0);
    } else {
      const int xAtTop = static_cast<int>(std::trunc(lineStart.x + double(0 - lineStart.y) * d.x / d.y));
      toSideZero = int64_t(xAtTop - w / 2) * d.y < 0;
    }
    return (toSideZero == (side == 0)) ? wxRegion(whole) : wxRegion();
  }

  wxPoint slots[5];
  int n = 0;
  int k = 0;
  while (k < 4 && imageDirections[k] != s) ++k;
  if (k == 4) return wxRegion();
  slots[n++] = imageCrossings[k];
  s = -s;
  // Goes clockwise from the first crossing, taking each edge's starting corner until the opposite
  // crossing closes the outline. A line down x = 200 in a 600 x 400 view with fineScale 1 gives
  // side 0 the points (200, 0), (600, 0), (600, 400) and (200, 400), so its box runs from x 200 to
  // 600.
  for (int step = 1; step <= 4 && n < 5; ++step) {
    const int edge = (k + step) % 4;
    slots[n++] = corners[edge];
    if (imageDirections[edge] == s && n < 5) {
      slots[n++] = imageCrossings[edge];
      break;
    }
  }
  int minX = slots[0].x, maxX = slots[0].x, minY = slots[0].y, maxY = slots[0].y;
  for (int i = 1; i < 4; ++i) {
    minX = std::min(minX, slots[i].x);
    maxX = std::max(maxX, slots[i].x);
    minY = std::min(minY, slots[i].y);
    maxY = std::max(maxY, slots[i].y);
  }
  return wxRegion(wxRect(minX, minY, maxX - minX, maxY - minY));
}

void PreviewSeparator::GetHandlePosition(wxPoint* out) const {
  if (!out) return;
  if (clientEntryEdge < 0 || handleRect.width < 0) {
    *out = wxPoint(-1, -1);
    return;
  }
  *out = handleRect.GetPosition() + viewRect.GetPosition();
}

void PreviewSeparator::GetLineEnds(wxPoint* start, wxPoint* end) const {
  if (start) *start = clientEntryEdge >= 0 ? clientCrossings[clientEntryEdge] + viewRect.GetPosition() : wxPoint(-1, -1);
  if (end) *end = clientExitEdge >= 0 ? clientCrossings[clientExitEdge] + viewRect.GetPosition() : wxPoint(-1, -1);
}

wxPoint PreviewSeparator::GetPosition() {
  if (!CrossesImage()) return wxPoint(0, 0);
  const wxPoint a = imageCrossings[imageEntryEdge], b = imageCrossings[imageExitEdge];
  return wxPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
}

void PreviewSeparator::SetCursorForPart(int part, wxWindow* preview) {
  if (part == cursorPart) return;
  // Recorded for kMiss too, which sets no cursor itself, so that the next part under the pointer
  // gets its cursor again.
  cursorPart = part;
  if (!preview) return;
  switch (part) {
    case kLine:
      if (turnable_) {
        preview->SetCursor(wxCursor(wxCURSOR_SIZING));
      } else if (lineStart.x == lineEnd.x) {
        preview->SetCursor(LoadCursor(kSideArrows, 7, 6));
      } else {
        preview->SetCursor(LoadCursor(kUpDownArrows, 6, 7));
      }
      break;
    case kStartEnd:
    case kEndEnd: preview->SetCursor(wxCursor(wxCURSOR_HAND)); break;
    case kHandle: preview->SetCursor(wxCursor(wxCURSOR_ARROW)); break;
    default: break;
  }
}

void PreviewSeparator::HighlightHandle(bool on) {
  if (handleHighlighted == on) return;
  handleHighlighted = on;
  NotifyUpdate(handleRect, false, false, 0);
}

void PreviewSeparator::OnMouseEnter(const wxPoint& point, const PreviewViewInfo&, wxWindow* preview, bool) {
  currentPart = HitPart(point);
  SetCursorForPart(currentPart, preview);
  if (currentPart == kHandle) HighlightHandle(true);
}

void PreviewSeparator::OnMouseLeave(const wxPoint&, const PreviewViewInfo&, wxWindow* preview) {
  currentPart = kMiss;
  SetCursorForPart(kMiss, preview);
  if (handleRect.width > 0 && handleHighlighted) HighlightHandle(false);
}

void PreviewSeparator::OnMouseMove(const wxPoint& point, const PreviewViewInfo&, wxWindow* preview, bool) {
  const int part = HitPart(point);
  if (part == currentPart) return;
  currentPart = part;
  SetCursorForPart(part, preview);
  if (part == kHandle) HighlightHandle(true);
}

void PreviewSeparator::OnLeftDown(const wxPoint& point, const PreviewViewInfo&, wxWindow* preview, bool) {
  currentPart = HitPart(point);
  dragStart = point;
  if ((currentPart == kStartEnd || currentPart == kEndEnd) && CrossesImage()) {
    // The ends are first set to the image crossings, where the pointer grabbed them; the stored
    // points may lie elsewhere and would be dragged at an offset.
    lineStart = imageCrossings[imageEntryEdge];
    lineEnd = imageCrossings[imageExitEdge];
  } else if (currentPart == kHandle && handleRect.width > 0 && CrossesImage()) {
    const int halfW = viewRect.width / 2, halfH = viewRect.height / 2;
    const wxPoint oldStart = lineStart, oldEnd = lineEnd;
    // The turned line runs through the middle of the view. In 600 x 400, (200, 0) to (200, 400)
    // becomes (400, 200) to (0, 200), and the next turn gives (300, 0) to (300, 400): swapping the
    // ends brings the direction back after two turns.
    if (oldStart.x == oldEnd.x) {
      lineStart = wxPoint(oldEnd.y, halfH);
      lineEnd = wxPoint(oldStart.y, halfH);
    } else {
      lineStart = wxPoint(halfW, oldEnd.x);
      lineEnd = wxPoint(halfW, oldStart.x);
    }
    ComputeCrossings();
  }
  dragLineStart = lineStart;
  dragLineEnd = lineEnd;
  SetCursorForPart(currentPart, preview);
}

void PreviewSeparator::OnDrag(const wxPoint& point, const PreviewViewInfo& view, wxWindow*) {
  const wxPoint delta = point - dragStart;
  // The offset counts from the press point and the line copied there, not from the last event, so
  // nothing adds up during a drag. A drag begun on the handle moves neither end.
  if (currentPart == kLine || currentPart == kStartEnd) lineStart = dragLineStart + delta;
  if (currentPart == kLine || currentPart == kEndEnd) lineEnd = dragLineEnd + delta;
  // Ends dragged onto each other would leave no line.
  if (lineStart == lineEnd) lineEnd.y += 1;
  ComputeCrossings();
  NotifyUpdate(wxRect(view.visibleX, view.visibleY, view.visibleWidth, view.visibleHeight), true, false, 0);
}

void PreviewSeparator::OnLeftUp(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool) {
  currentPart = HitPart(point);
  SetCursorForPart(currentPart, preview);
  // Works on the crossings left by the last OnDrag or OnLeftDown. The fractions are stored
  // afterwards, so that a later resize starts from the line as moved here.
  Normalise();
  StoreRelativeLine();
  NotifyUpdate(wxRect(view.visibleX, view.visibleY, view.visibleWidth, view.visibleHeight), true, false, 0);
}

void PreviewSeparator::Draw(wxDC& dc, const wxRect&, const PreviewViewInfo&, bool, bool, bool) {
  // The line is drawn from window edge to window edge, but only while it crosses the image.
  if (!CrossesImage() || clientEntryEdge < 0 || clientExitEdge < 0) return;
  dc.SetPen(*wxRED_PEN);
  dc.DrawLine(clientCrossings[clientEntryEdge], clientCrossings[clientExitEdge]);
}
