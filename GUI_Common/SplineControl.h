// The self-drawn tone-curve editor of the filter panels: a square plot with a grid in which the
// user places, drags and removes the control points of a smooth curve, one curve per channel.
// Every edit posts a change event (wxEVT_COMMAND_ENTER: the type name as text, the channel as
// integer) to the parent window, queued.
#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/bitmap.h>
#include <wx/control.h>

#include "DynamicControlInterface.h"
#include "KitPaintable.h"
#include "SplineCurve.h"

class SplineControl : public wxControl, public DynamicControlInterface, public KitPaintable {
 public:
  // The most points a curve takes from the parameter store (a point count or a point number
  // beyond it is out of range); also the builder's limit.
  static constexpr long kStoredPointLimit = 20;

  SplineControl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& plotSize, long style = 0,
                const wxValidator& validator = wxDefaultValidator, int marginX = 10, int marginY = 10);
  ~SplineControl() override;

  void AddChannel(const wxString& name);
  size_t GetChannelCount() const;
  void SetCurrentChannel(int index);
  SplineCurve* GetCurrentChannel() const;
  SplineCurve* GetChannel(int index) const;
  int GetCurrentChannelIndex() const { return currentChannel; }
  void SampleChannel(int index, int n, double* out, double* minValue, double* maxValue) const;

  void SetMinPoints(size_t n) { minPoints = n; }
  void SetMaxPoints(size_t n) { maxPoints = n; }
  void SetTypeName(const wxString& name) { typeName = name; }
  long AddPoint(wxPoint position, int kind);
  void RemoveSelectedPoint(bool ask, bool reselect);
  void NotifyChange(int channel, bool recompute);

  void SetGrid(int16_t verticalMask, int16_t horizontalMask, const wxColour& half, const wxColour& quarter,
               const wxColour& eighth, const wxColour& sixteenth);
  void SetColours(const wxColour& curve, const wxColour& background, const wxColour& frame);
  long AddPointFixed(wxPoint position, bool fixed);
  void MoveSelectedPoint(wxPoint position);
  size_t RemovePointsNear(double x, double tolerance);
  int FindPoint(wxPoint position, int radius, bool skipSelected) const;
  void SelectPoint(size_t index);
  long GetSelectedPoint() const;
  int GetSelectedPointKind() const;
  bool CanMoveSelectedTo(int x) const;
  bool IsPositionFree(int x) const;
  double Evaluate(double x) const;
  void Recompute();
  double EvaluateChannel(int index, double x, double rangeLow, double rangeHigh, double valueLow,
                         double valueHigh) const;
  wxString Describe(const wxString& prefix, int channel) const;

  // The point marks (free, selected free, vertical, selected vertical).
  const wxBitmap& GetMark(int which) const;

  void SetValue(const wxString& name, int type, const void* value) override;
  bool GetValue(const wxString& name, int type, void* out) override;
  void EnableControl(bool enable) override { Enable(enable); }

  void PaintTo(wxDC& dc) override;

 private:
  // The plot position of a pointer position, clamped to the plot.
  wxPoint PlotPosition(const wxPoint& p) const;
  // Moves the selected point to p and posts the events of one move.
  void MoveAndNotify(const wxPoint& p);
  void UpdateCursor();
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent&) {}
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}

  wxString typeName;
  wxColour curveColour{240, 232, 232};
  wxColour backgroundColour{32, 32, 32};
  wxColour halfGridColour{48, 48, 48};
  wxColour quarterGridColour{43, 43, 43};
  wxColour eighthGridColour{40, 40, 40};
  wxColour sixteenthGridColour{36, 36, 36};
  wxColour frameColour{56, 56, 56};
  int16_t verticalGridMask = 15;
  int16_t horizontalGridMask = 15;
  size_t minPoints = 0;
  size_t maxPoints = 0;
  int currentChannel = -1;
  SplineChannelList* channels = nullptr;
  wxBitmap markImage, selectedMarkImage, narrowMarkImage, selectedNarrowMarkImage;
  int plotWidth = 0, plotHeight = 0;
  int marginX = 0, marginY = 0;

  wxDECLARE_EVENT_TABLE();
};
