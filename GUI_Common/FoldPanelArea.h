// Wraps a window in a panel that adds margins around it and paints a skinned nine-piece frame:
// 0 dark, 1 palette (flat), 2 warm grey.
#pragma once

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "KitPaintable.h"

class FoldPanelArea : public wxPanel, public KitPaintable {
 public:
  FoldPanelArea() = default;
  FoldPanelArea(wxWindow* parent, wxWindow* content, int padTop, int padLeft, int padRight, int padBottom, int skin);

  wxWindow* GetContent() const { return content; }
  bool AcceptsFocus() const override { return content && content->AcceptsFocus(); }
  bool AcceptsFocusFromKeyboard() const override { return content && content->AcceptsFocusFromKeyboard(); }

  // Paints the whole area (what the paint handler draws).
  void PaintTo(wxDC& dc) override;

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnMouseWheel(wxMouseEvent& event) { event.Skip(); }

  wxBitmap topLeft, topRight, bottomLeft, bottomRight;
  wxImage topEdge, leftEdge, rightEdge, bottomEdge;
  wxWindow* content = nullptr;
  int skin = 0;

  wxDECLARE_DYNAMIC_CLASS(FoldPanelArea);
  wxDECLARE_EVENT_TABLE();
};
