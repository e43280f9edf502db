// A segmented control: a row of equally high icon segments of which one is selected.
#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/control.h>

#include "DynamicControlInterface.h"
#include "HoverAfterModal.h"
#include "KitPaintable.h"

// Geometry of the bar from its skin widths (left L, middle M, right R, height H).
struct RadioBarGeometry {
  int segmentCount, left, middle, right, height;
  int Width() const { return left + right + middle * (segmentCount - 2); }
  wxRect Segment(int i) const;
  int HitTest(const wxPoint& p) const;
};

class RadioButtonBar : public wxControl, public DynamicControlInterface, public KitPaintable {
 public:
  RadioButtonBar(wxWindow* parent, wxWindowID id, int segmentCount, const wxBitmap* icons,
                 const wxBitmap* selectedIcons, const wxArrayString& tooltips);
  ~RadioButtonBar() override;

  void SetSelection(int index);
  int GetSelection() const { return selection; }
  void SelectAndNotify(int index);
  void SetPressedSegment(int index, bool refresh);
  void SetHoverSegment(int index);
  int HitTest(const wxPoint& point) const { return geometry.HitTest(point); }
  int GetPressedSegment() const { return pressedSegment; }
  int GetHoverSegment() const { return hoverSegment; }
  // The skin look (0 normal, 1 hover, 2 selected, 3 hover on a selected or pressed segment).
  int LookOf(int segment) const;

  bool AcceptsFocusFromKeyboard() const override { return false; }

  void SetValue(const wxString& name, int type, const void* value) override;
  bool GetValue(const wxString& name, int type, void* out) override;
  void EnableControl(bool enable) override { Enable(enable); }

  void PaintTo(wxDC& dc) override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent&) { pressed = false; }
  void OnChildFocus(wxChildFocusEvent&) {}
  void RefreshSegment(int i);

  int segmentCount;
  std::vector<wxBitmap> icons;
  std::vector<wxBitmap> selectedIcons;
  int selection = 0;
  int pressedSegment = -1;
  int hoverSegment = -1;
  bool pressed = false;
  wxArrayString tooltips;
  RadioBarGeometry geometry;
  HoverAfterModal hoverAfterModal{this,
                                  [this](bool inside, const wxPoint& p) { SetHoverSegment(inside ? HitTest(p) : -1); }};

  wxDECLARE_EVENT_TABLE();
};
