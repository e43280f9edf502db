// A control point on the preview: a knob at its image position and, while selected, a panel of
// sliders beside it (the size first, then one row per value slider of the point's type). The
// point keeps its own state and reports every change through its list; the dialog writes it
// through to the parameters and the control-point area lists it.
//
// The panel's geometry, hit parts and value snapping are plain functions (namespace cpoverlay),
// so that they are computed once for drawing and for the pointer and can be checked without a
// display.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "ControlPoint.h"
#include "ControlPointTypeMap.h"
#include "PreviewChildObject.h"

namespace cpoverlay {

// Hit parts of a point (and the code the last hit test left).
enum Part : int32_t {
  kPartNew = -1,         // just created, not pressed yet
  kPartNone = 0,
  kPartKnob = 1,
  kPartSizeThumb = 2,
  kPartValueThumb = 3,
  kPartSizeLabel = 4,
  kPartValueLabel = 5,
  kPartSizeTrack = 6,    // the filled part of the size track
  kPartValueTrack = 7,   // the filled part of a value track
};

// Pixel metrics of the knob and the panel (view pixels).
struct Metrics {
  int32_t knobRadius = 5;        // K
  int32_t sizeThumbRadius = 4;   // T
  int32_t valueThumbWidth = 5;   // W
  int32_t valueThumbHeight = 5;  // H
  int32_t panelGap = 11;         // G: knob edge to the panel's spine
  int32_t rowSpacing = 15;       // R
  int32_t sizeTrackLength = 110;   // Ls
  int32_t valueTrackLength = 110;  // Lv
  int32_t trackInset = 10;       // M: spine to the start of a track
  int32_t labelGap = 4;          // P
  int32_t readoutWidth = 0;      // widest range-end text of the value sliders
};

// What the geometry needs of one value slider.
struct SliderInput {
  double minimum = 0.0;
  double maximum = 1.0;
  double value = 0.0;
  wxSize labelImage;  // (0, 0) without an image label
};

struct ValueRow {
  int32_t y = 0;
  int32_t t = 0;           // thumb travel from the track start
  int32_t thumbLeft = 0;   // e
  int32_t thumbCentre = 0;
  wxRect thumbHit;
  wxRect track;            // the filled part
  wxRect labelHit;         // empty without an image label
};

struct Geometry {
  int32_t px = 0, py = 0;  // the point in view pixels
  int32_t placement = 0;   // bit 0: panel to the right; bit 1: rows below
  int32_t hx = 1, vy = 1;
  int32_t spineX = 0;      // S0
  int32_t trackStart = 0;  // S1
  int32_t s = 0;           // size thumb travel
  int32_t sizeThumbLeft = 0;
  int32_t sizeThumbCentre = 0;
  wxRect sizeThumbHit;
  wxRect sizeTrack;
  int32_t labelX = 0;      // lx: anchor of the value rows' labels
  int32_t readoutX = 0;    // rx
  std::vector<ValueRow> rows;
};

// The point's position in view pixels (the division by the denominator first).
wxPoint ViewPosition(const wxPoint& image, const PreviewViewInfo& view);
int32_t PanelPlacement(const Metrics& m, int32_t px, int32_t py, int32_t valueCount, const PreviewViewInfo& view);
Geometry ComputeGeometry(const Metrics& m, const PreviewViewInfo& view, const wxPoint& image, double size,
                         double maxSize, const std::vector<SliderInput>& sliders);
// The part under the pointer; slider receives the value slider's index for parts 3, 5 and 7.
int32_t HitPart(const Geometry& g, const Metrics& m, const wxPoint& pointer, bool selected, int32_t* slider);
// A dragged value on the slider's grid: integer sliders step by whole numbers (at least 1).
double SnapValue(double value, double increment, bool integerValues);

}  // namespace cpoverlay

class PreviewChildGenericControlPoint : public PreviewChildObject, public ControlPoint {
 public:
  PreviewChildGenericControlPoint();
  // Adds itself to owner (code 3). typeName empty or unknown to the table: a point without type.
  PreviewChildGenericControlPoint(PreviewChildObjectList* owner, const wxRect& rect, const wxFont& font,
                                  const wxPoint& position, ControlPointTypeMap* typeTable, const wxString& typeName);
  ~PreviewChildGenericControlPoint() override;

  void Draw(wxDC& dc, const wxRect& viewArea, const PreviewViewInfo& view, bool isCurrent, bool isHover,
            bool pointerInside) override;
  bool HitTest(const wxPoint& point, const PreviewViewInfo& view, bool isCurrent) override;
  void OnLeftDown(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) override;
  void OnRightDown(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) override;
  void OnLeftUp(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) override;
  void OnMouseEnter(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) override;
  void OnMouseLeave(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview) override;
  void OnMouseMove(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview, bool isCurrent) override;
  void OnDrag(const wxPoint& point, const PreviewViewInfo& view, wxWindow* preview) override;
  bool IsInView(const PreviewViewInfo& view) override;
  wxRect GetRect() override;
  wxPoint GetPosition() override;
  void SetPosition(const wxPoint& position) override;
  PreviewChildObject* Clone() override;
  // "size" or a value slider's name; clamped to the slider's range, not snapped; no notification.
  void SetValue(const wxString& name, double value) override;
  // -1.0 for a name the point does not have.
  double GetValue(const wxString& name) const;
  using ControlPoint::GetValue;
  using ControlPoint::SetValue;

  ControlPointType* GetType() const { return type; }
  const wxString& GetTypeName() const { return typeName; }
  int32_t GetActivePart() const { return activePart; }
  int32_t GetActiveSlider() const { return activeSlider; }
  int32_t GetCursorKind() const { return cursorKind; }
  int32_t GetHighlight() const { return highlight; }
  bool IsDragging() const { return dragging; }
  const cpoverlay::Metrics& GetMetrics() const { return metrics; }
  cpoverlay::Geometry ComputeGeometry(const PreviewViewInfo& view) const;
  int32_t HitPart(const wxPoint& pointer, const PreviewViewInfo& view, int32_t* slider) const;

 private:
  void InitType(ControlPointType* pointType);
  void ComputeLayout();
  void BuildImages();
  void UpdateCursor(wxWindow* preview, int32_t part, bool highlightOn, int64_t modifiers);
  void DrawKnob(wxDC& dc, const cpoverlay::Geometry& g, const wxSize& bounds);
  void DrawConnector(wxDC& dc, const cpoverlay::Geometry& g);
  void DrawRadius(wxDC& dc, const cpoverlay::Geometry& g, const PreviewViewInfo& view);
  void DrawSliders(wxDC& dc, const cpoverlay::Geometry& g, int32_t activeRow, const wxSize& bounds);
  // Placement: 0 left of the anchor, 1 centred horizontally, 2 right of it; vertical: 0 above,
  // 1 centred, 2 below. False when the text would not lie wholly inside bounds.
  bool DrawLabel(wxDC& dc, const wxString& text, const wxPoint& anchor, int32_t horizontal, int32_t vertical,
                 const wxSize& bounds);
  void DrawLabelBar(wxDC& dc, int32_t x, int32_t y, int32_t width);
  wxString ReadoutText(const ControlPointSlider& slider, double value) const;
  double SliderValue(int32_t i) const { return ControlPoint::GetValue(uint64_t(i)); }
  std::vector<cpoverlay::SliderInput> SliderInputs() const;

  bool dragging = false;
  wxPoint dragStartPointer{0, 0};
  wxPoint dragStartPosition{0, 0};
  double dragStartValue = 0.0;
  int32_t activePart = cpoverlay::kPartNew;
  int32_t activeSlider = 0;
  int32_t cursorKind = 0;  // 0 none, 1 size slider, 2 value slider, 3 move, 4 duplicate
  int32_t highlight = 0;   // 0 none, 1 size row, 2 value row, 3 knob
  wxBitmap knobImage, sizeThumbImage, valueThumbImage, connectorImage, spineImage, spineCapLeft, spineCapRight,
      trackImage, barLeftImage, barMiddleImage, barRightImage, labelFrameImage;
  cpoverlay::Metrics metrics;
  wxFont labelFont;
  wxString typeName;
  ControlPointTypeMap* typeTable = nullptr;  // not owned
  ControlPointType* type = nullptr;          // not owned

  wxDECLARE_DYNAMIC_CLASS(PreviewChildGenericControlPoint);
};
