// The kit's self-drawn vertical scroll bar. All behaviour lives here; a skin subclass installs the
// pictures and the four geometry fields and then calls Create. Events go to the parent as
// wxScrollWinEvent (thumb-track while moving, thumb-release at the end of a drag or a track click).
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/image.h>
#include <wx/timer.h>

#include "HoverAfterModal.h"
#include "KitPaintable.h"

class ScrollBar : public wxControl, public KitPaintable {
 public:
  // Part codes returned by HitTest.
  enum { kOutside = 0, kNoPart = 1, kTrack = 2, kThumb = 3, kTopArrow = 4, kBottomArrow = 5 };
  enum { kRepeatTimerId = 1234 };

  ScrollBar() = default;
  ~ScrollBar() override;

  void Create(wxWindow* parent, wxWindowID id, int range, int thumbSize, const wxPoint& pos, const wxSize& size);

  void SetScrollbar(int position, int thumbSize, int range, bool refresh);
  void SetThumbPosition(int position, bool refresh);
  int GetThumbPosition() const { return position; }
  int GetThumbSize() const { return thumbSize; }
  int GetRange() const { return range; }
  void ScrollToEnd();
  void ScrollToStart();

  virtual void SendScrollEvent(wxScrollWinEvent& event);

  bool AcceptsFocusFromKeyboard() const override { return false; }
  void PaintTo(wxDC& dc) override;

  int HitTest(const wxPoint& p) const;
  // One tick of the arrow auto-repeat (what the 60 ms timer runs).
  void RepeatTick();
  bool IsRepeating() const { return repeatTimer && repeatTimer->IsRunning(); }

  int GetThumbTop() const { return thumbTop; }
  int GetThumbLength() const { return thumbLength; }
  int GetThumbMinTop() const { return thumbMinTop; }
  int GetThumbMaxTop() const { return thumbMaxTop; }
  double GetUnitsPerPixel() const { return unitsPerPixel; }
  int GetThumbState() const { return thumbState; }
  int GetTopArrowState() const { return topArrowState; }
  int GetBottomArrowState() const { return bottomArrowState; }
  // The position the thumb's place gives (truncated toward zero, kept inside 0 .. range - thumb).
  int PositionFromThumb() const;

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

  int topMargin = 0;
  int bottomMargin = 0;
  int arrowHeight = 0;
  int thumbX = 0;
  wxBitmap topArrowImages[4];
  wxBitmap bottomArrowImages[4];
  wxBitmap trackTopImages[3];
  wxImage trackImages[3];
  wxBitmap trackBottomImages[3];
  wxBitmap thumbTopImages[3];
  wxImage thumbImages[3];
  wxBitmap thumbGripImages[3];
  wxBitmap thumbBottomImages[3];

 private:
  void UpdateGeometry();
  bool MoveThumb(int top);
  void Send(wxEventType type);
  void HoverUpdate(const wxPoint& p);
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
  void OnTimer(wxTimerEvent&) { RepeatTick(); }

  int pressPart = 0;
  bool pressed = false;
  wxPoint pressPoint;
  int pressThumbTop = 0;
  int range = 0;
  int thumbSize = 0;
  int position = 0;
  double unitsPerPixel = 1.0;
  int thumbTop = 0;
  int thumbLength = 0;
  int thumbMinTop = 0;
  int thumbMaxTop = 0;
  int thumbState = 0;
  int topArrowState = 0;
  int bottomArrowState = 0;
  wxTimer* repeatTimer = nullptr;
  int repeatTicks = 0;
  int repeatStep = 0;
  // A point left of the bar is outside every part.
  HoverAfterModal hoverAfterModal{this, [this](bool inside, const wxPoint& p) {
    if (!pressed) HoverUpdate(inside ? p : wxPoint(-1, -1));
  }};

  wxDECLARE_EVENT_TABLE();
};

// The dark dialogs' skin: no arrow buttons; events queued to the parent.
class ScrollBarDark : public ScrollBar {
 public:
  ScrollBarDark(wxWindow* parent, wxWindowID id, int range, int thumbSize, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
  ~ScrollBarDark() override = default;
  static int GetBarWidth();
  static int GetMinLength();
};

// The palette's light skin: arrow buttons; events handled by the parent at once.
class ScrollBarDP : public ScrollBar {
 public:
  ScrollBarDP(wxWindow* parent, wxWindowID id, int range, int thumbSize, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
  ~ScrollBarDP() override = default;
  void SendScrollEvent(wxScrollWinEvent& event) override;
  static int GetBarWidth();
  static int GetMinLength();
};
