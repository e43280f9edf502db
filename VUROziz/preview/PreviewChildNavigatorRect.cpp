/*
 * Turns pointer positions over the thumbnail into moves of a frame kept in image coordinates, and
 * paints that frame with a veil around it. A press fixes the start point and start rectangle, each
 * drag step recomputes the frame from those two, and Clamped keeps the result inside the image.
 * Moves are then announced through the owning list. Hit testing and drawing share ViewRect, so the
 * frame is grabbed where it is seen.
 */
#include "PreviewChildNavigatorRect.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/window.h>

wxIMPLEMENT_DYNAMIC_CLASS(PreviewChildNavigatorRect, PreviewChildObject);

PreviewChildNavigatorRect::PreviewChildNavigatorRect() = default;

PreviewChildNavigatorRect::PreviewChildNavigatorRect(PreviewChildObjectList* ownerList, const wxRect& r,
                                                     const wxFont& f, const wxRect& frame, const wxRect& image,
                                                     const wxColour& colour)
    : PreviewChildObject(ownerList, r, f), frameRect(frame), navigatorImageRect(image) {
  AddToList();
  frameColour = colour;
}

void PreviewChildNavigatorRect::SetFrameRect(const wxRect& r) {
  // Setting the same rectangle sends nothing, so a caller may repeat it without causing another
  // notification.
  if (r == frameRect) return;
  const wxRect old = frameRect;
  frameRect = r;
  NotifyUpdate(old.Union(r), true, false, 0);
}

void PreviewChildNavigatorRect::SetNavigatorImageRect(const wxRect& r) {
  if (r == navigatorImageRect) return;
  navigatorImageRect = r;
  NotifyUpdate(frameRect, true, false, 0);
}

// Dividing before multiplying snaps both edges to whole blocks of image pixels, and the right edge
// is that of the block holding the last pixel. At scale 1/4 with no offsets, x 10 and width 20
// give left 10 / 4 = 2 and right 29 / 4 + 1 - 1 = 7, six view pixels.
wxRect PreviewChildNavigatorRect::ViewRect(const wxRect& r, const PreviewViewInfo& v) {
  const int32_t num = v.scaleNum, den = v.scaleDenom != 0 ? v.scaleDenom : 1;
  const int left = (r.x - v.visibleX) / den * num - v.offsetX;
  const int top = (r.y - v.visibleY) / den * num - v.offsetY;
  const int right = num * ((r.x + r.width - v.visibleX - 1) / den + 1) - v.offsetX - 1;
  const int bottom = num * ((r.y + r.height - v.visibleY - 1) / den + 1) - v.offsetY - 1;
  return wxRect(wxPoint(left, top), wxPoint(right, bottom));
}

int PreviewChildNavigatorRect::HitPart(const wxPoint& point, const PreviewViewInfo& view) const {
  wxRect r = ViewRect(frameRect, view);
  r.Inflate(1, 1);
  return r.Contains(point) ? 1 : 2;
}

void PreviewChildNavigatorRect::SetCursorForPart(int part, wxWindow* preview) {
  // The part is remembered so that a new cursor is made only when it changes. Part 0 sets no
  // cursor but clears the memory, so the next entry sets one again.
  if (part == cursorPart) return;
  cursorPart = part;
  if (!preview) return;
  if (part == 1) preview->SetCursor(wxCursor(wxCURSOR_SIZING));
  if (part == 2) preview->SetCursor(wxCursor(wxCURSOR_ARROW));
}

void PreviewChildNavigatorRect::TrackPart(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview) {
  currentPart = HitPart(point, view);
  SetCursorForPart(currentPart, preview);
}

wxRect PreviewChildNavigatorRect::Clamped(int x, int y, const PreviewViewInfo& v) const {
  const int w = frameRect.width, h = frameRect.height;
  x = std::max(x, static_cast<int>(v.imageX));
  // The right edge is tested last and wins: a frame 120 wide in a 100 wide image at 0 ends at x
  // -20.
  if (x + w >= v.imageX + v.imageWidth) x = v.imageX + v.imageWidth - w;
  y = std::max(y, static_cast<int>(v.imageY));
  if (y + h >= v.imageY + v.imageHeight) y = v.imageY + v.imageHeight - h;
  return wxRect(x, y, w, h);
}

void PreviewChildNavigatorRect::OnLeftDown(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview,
                                           bool) {
  currentPart = HitPart(point, view);
  wxRect area = frameRect;
  if (currentPart == 2) {
    const int32_t num = view.scaleNum != 0 ? view.scaleNum : 1;
    // Centres the frame on the pressed point: view x 50 at scale 1/4 is image x 200, so a frame 80
    // wide starts at 160 before clamping.
    const int x = view.imageX + point.x * view.scaleDenom / num - frameRect.width / 2;
    const int y = view.imageY + point.y * view.scaleDenom / num - frameRect.height / 2;
    const wxRect old = frameRect;
    frameRect = Clamped(x, y, view);
    area = old.Union(frameRect);
    NotifyUpdate(area, false, false, 0);
    // From here the press counts as one on the frame, so it can go on as a drag.
    currentPart = 1;
  }
  // A non-empty area marks a selection made with the pointer and makes the select listener
  // deselect the other objects.
  SetSelectedInRect(area, true);
  dragStart = point;
  dragFrameRect = frameRect;
  SetCursorForPart(currentPart, preview);
}

void PreviewChildNavigatorRect::OnRightDown(const wxPoint& p, const PreviewViewInfo& v, wxWindow* w, bool) {
  TrackPart(p, v, w);
}
void PreviewChildNavigatorRect::OnLeftUp(const wxPoint& p, const PreviewViewInfo& v, wxWindow* w, bool) {
  TrackPart(p, v, w);
}
void PreviewChildNavigatorRect::OnMouseEnter(const wxPoint& p, const PreviewViewInfo& v, wxWindow* w, bool) {
  TrackPart(p, v, w);
}
void PreviewChildNavigatorRect::OnMouseMove(const wxPoint& p, const PreviewViewInfo& v, wxWindow* w, bool) {
  TrackPart(p, v, w);
}

void PreviewChildNavigatorRect::OnMouseLeave(const wxPoint&, const PreviewViewInfo&, wxWindow* preview) {
  currentPart = 0;
  SetCursorForPart(0, preview);
}

void PreviewChildNavigatorRect::OnDrag(const wxPoint& point, const PreviewViewInfo& view, wxWindow*) {
  if (currentPart != 1) {
    NotifyUpdate(frameRect, true, false, 0);
    return;
  }
  const int32_t num = view.scaleNum != 0 ? view.scaleNum : 1;
  // Measured from the press, not from the last step, so rounding and clamping do not add up over a
  // drag.
  const int x = dragFrameRect.x + (point.x - dragStart.x) * view.scaleDenom / num;
  const int y = dragFrameRect.y + (point.y - dragStart.y) * view.scaleDenom / num;
  const wxRect old = frameRect;
  frameRect = Clamped(x, y, view);
  NotifyUpdate(old.Union(frameRect), true, false, 0);
}

void PreviewChildNavigatorRect::Draw(wxDC& dc, const wxRect&, const PreviewViewInfo& view, bool, bool, bool) {
  const wxRect image = ViewRect(navigatorImageRect, view);
  if (image.width <= 0 || image.height <= 0) return;
  const wxRect frame = ViewRect(frameRect, view);
  // The veil: black at a quarter opacity outside the frame, the outline opaque, the inside clear.
  wxImage picture(image.width, image.height);
  // Without this GetAlpha returns null.
  picture.InitAlpha();
  unsigned char* rgb = picture.GetData();
  unsigned char* alpha = picture.GetAlpha();
  const unsigned char fr = frameColour.IsOk() ? frameColour.Red() : 0;
  const unsigned char fg = frameColour.IsOk() ? frameColour.Green() : 0;
  const unsigned char fb = frameColour.IsOk() ? frameColour.Blue() : 0;
  // Picture coordinates are view coordinates less the picture's corner (0, 0 in the navigator).
  const int fl = frame.GetLeft() - image.x, ft = frame.GetTop() - image.y;
  const int frr = frame.GetRight() - image.x, fbb = frame.GetBottom() - image.y;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const size_t i = static_cast<size_t>(y) * image.width + x;
      // A frame reaching past the picture needs no clipping, as its outside part simply matches no
      // pixel.
      const bool inX = x >= fl && x <= frr, inY = y >= ft && y <= fbb;
      const bool outline = ((y == ft || y == fbb) && inX) || ((x == fl || x == frr) && inY);
      if (outline) {
        rgb[3 * i] = fr;
        rgb[3 * i + 1] = fg;
        rgb[3 * i + 2] = fb;
        alpha[i] = 255;
      } else {
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = 0;
        alpha[i] = (inX && inY) ? 0 : 64;
      }
    }
  }
  dc.DrawBitmap(wxBitmap(picture, 32), image.x, image.y, true);
}
