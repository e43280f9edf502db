// An invisible marker in a sizer: the owner draws content of the reserved size where the sizer
// puts the marker. Moving it repaints the parent at the old and the new place.
#pragma once

#include <wx/control.h>

class SizerPosition : public wxControl {
 public:
  SizerPosition(wxWindow* parent, const wxSize& reserved, bool horizontal);

  wxSize GetWindow() const { return reservedSize; }
  bool AcceptsFocus() const override { return false; }
  // The parent area the last move asked to repaint (for tests).
  const wxRect& GetLastRepaint() const { return lastRepaint; }

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void OnPaint(wxPaintEvent& event);

  wxSize reservedSize;
  bool horizontal;
  wxRect lastRepaint;

  wxDECLARE_EVENT_TABLE();
};
