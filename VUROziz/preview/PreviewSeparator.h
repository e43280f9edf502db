// The split-view divider: a straight line across the preview with the filtered image on one side
// and the unfiltered image on the other. The line can be dragged sideways; where it is turnable its
// ends can be taken and turned; a handle at the window border turns a vertical line horizontal and
// back. Everything is in view coordinates (origin at the displayed image's top-left corner).
#ifndef TAV_PREVIEW_SEPARATOR_H
#define TAV_PREVIEW_SEPARATOR_H

#include <wx/region.h>

#include "PreviewChildObject.h"

class PreviewSeparator : public PreviewChildObject {
 public:
  enum Part { kMiss = 0, kLine = 1, kStartEnd = 2, kEndEnd = 3, kHandle = 4 };

  PreviewSeparator();
  PreviewSeparator(PreviewChildObjectList* owner, const wxRect& rect, const wxFont& font, const wxRect& viewRect,
                   const wxSize& clientSize, const wxPoint& lineStart, const wxPoint& lineEnd, bool turnable,
                   wxSize handleSize);

  void SetBounds(const wxRect& viewRect, const wxSize& clientSize);
  void SetLine(const wxPoint& start, const wxPoint& end);
  void SetTurnable(bool turnable) { turnable_ = turnable; }
  void SetFineScale(double scale);
  // Side 0 gets the filtered image, side 1 the unfiltered one.
  wxRegion GetSideRegion(int side) const;
  void GetHandlePosition(wxPoint* out) const;
  void GetLineEnds(wxPoint* start, wxPoint* end) const;
  bool IsHandleHighlighted() const { return handleHighlighted; }

  // Geometry, exposed for the preview and for tests.
  int HitPart(const wxPoint& point) const;
  double DistanceToLine(const wxPoint& point) const;
  wxPoint GetLineStart() const { return lineStart; }
  wxPoint GetLineEnd() const { return lineEnd; }
  int GetImageEntryEdge() const { return imageEntryEdge; }
  int GetImageExitEdge() const { return imageExitEdge; }
  wxPoint GetImageCrossing(int edge) const { return imageCrossings[edge]; }
  wxRect GetHandleRect() const { return handleRect; }
  int GetCurrentPart() const { return currentPart; }
  // Where the line through p1 and p2 crosses the edge from e0 to e1: 0 no crossing, -1 the directed
  // line enters there, +1 it leaves (edges taken clockwise).
  static int IntersectEdge(const wxPoint& e0, const wxPoint& e1, const wxPoint& p1, const wxPoint& p2, wxPoint* at);

  void Draw(wxDC& dc, const wxRect& viewArea, const PreviewViewInfo& view, bool isCurrent, bool isHover,
            bool pointerInside) override;
  bool HitTest(const wxPoint& point, const PreviewViewInfo&, bool) override { return HitPart(point) != kMiss; }
  void OnLeftDown(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) override;
  void OnRightDown(const wxPoint&, const PreviewViewInfo&, wxWindow*, bool) override {}
  void OnLeftUp(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) override;
  void OnMouseEnter(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) override;
  void OnMouseLeave(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview) override;
  void OnMouseMove(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) override;
  void OnDrag(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview) override;
  bool IsInView(const PreviewViewInfo&) override { return true; }
  wxRect GetRect() override { return wxRect(); }
  wxPoint GetPosition() override;
  void SetPosition(const wxPoint&) override {}
  PreviewChildObject* Clone() override { return nullptr; }

 private:
  void ComputeCrossings();
  void Normalise();
  void StoreRelativeLine();
  void SetCursorForPart(int part, wxWindow* preview);
  void HighlightHandle(bool on);
  bool CrossesImage() const { return imageEntryEdge >= 0 && imageExitEdge >= 0; }

  bool handleHighlighted = false;
  double fineScale = 1.0;
  wxPoint lineStart, lineEnd;
  double relativeLine[4] = {0, 0, 0, 0};
  wxPoint imageCrossings[4];
  int imageDirections[4] = {0, 0, 0, 0};
  int imageEntryEdge = -1, imageExitEdge = -1;
  wxPoint clientCrossings[4];
  int clientDirections[4] = {0, 0, 0, 0};
  int clientEntryEdge = -1, clientExitEdge = -1;
  wxRect handleRect{-1, -1, -1, -1};
  wxSize handleSize{-1, -1};
  wxRect viewRect;
  wxSize clientSize;
  wxPoint dragStart, dragLineStart, dragLineEnd;
  int currentPart = -1;
  int cursorPart = -1;
  bool turnable_ = false;

  wxDECLARE_DYNAMIC_CLASS(PreviewSeparator);
};

#endif  // TAV_PREVIEW_SEPARATOR_H
