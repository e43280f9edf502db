// The navigator's frame of the main preview's visible area: a one-pixel frame over the whole-image
// thumbnail with the rest darkened. Dragging it, or pressing beside it to make it jump there, is
// reported through its list (code 1), and the navigator scrolls the main preview to follow.
#ifndef TAV_PREVIEW_CHILD_NAVIGATOR_RECT_H
#define TAV_PREVIEW_CHILD_NAVIGATOR_RECT_H

#include <wx/colour.h>

#include "PreviewChildObject.h"

class PreviewChildNavigatorRect : public PreviewChildObject {
 public:
  PreviewChildNavigatorRect();
  PreviewChildNavigatorRect(PreviewChildObjectList* owner, const wxRect& rect, const wxFont& font,
                            const wxRect& frameRect, const wxRect& navigatorImageRect, const wxColour& frameColour);

  void SetFrameRect(const wxRect& r);
  void SetNavigatorImageRect(const wxRect& r);
  wxRect GetNavigatorImageRect() const { return navigatorImageRect; }
  const wxColour& GetFrameColour() const { return frameColour; }
  int GetCurrentPart() const { return currentPart; }

  // The view pixels (inclusive left, top, right, bottom) covered by an image rectangle.
  static wxRect ViewRect(const wxRect& image, const PreviewViewInfo& view);
  // 1 on the frame (its view rectangle grown by one pixel), 2 beside it.
  int HitPart(const wxPoint& point, const PreviewViewInfo& view) const;

  void Draw(wxDC& dc, const wxRect& viewArea, const PreviewViewInfo& view, bool isCurrent, bool isHover,
            bool pointerInside) override;
  bool HitTest(const wxPoint&, const PreviewViewInfo&, bool) override { return true; }
  void OnLeftDown(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) override;
  void OnRightDown(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) override;
  void OnLeftUp(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) override;
  void OnMouseEnter(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) override;
  void OnMouseLeave(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview) override;
  void OnMouseMove(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) override;
  void OnDrag(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview) override;
  bool IsInView(const PreviewViewInfo&) override { return true; }
  wxRect GetRect() override { return frameRect; }
  wxPoint GetPosition() override { return frameRect.GetPosition(); }
  void SetPosition(const wxPoint& p) override { frameRect.SetPosition(p); }
  PreviewChildObject* Clone() override { return nullptr; }

 private:
  void TrackPart(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview);
  void SetCursorForPart(int part, wxWindow* preview);
  // The frame moved to x, y and kept inside the image (left and top first, then right and bottom).
  wxRect Clamped(int x, int y, const PreviewViewInfo& view) const;

  wxRect frameRect;
  wxRect navigatorImageRect;
  wxPoint dragStart;
  wxRect dragFrameRect;
  int currentPart = -1;
  int cursorPart = -1;
  wxColour frameColour;

  wxDECLARE_DYNAMIC_CLASS(PreviewChildNavigatorRect);
};

#endif  // TAV_PREVIEW_CHILD_NAVIGATOR_RECT_H
