// The kit's self-drawn check box for dark panels: a small grey box, a black tick, a grey label.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>

#include "DynamicControlInterface.h"
#include "KitPaintable.h"

class CheckBox : public wxControl, public DynamicControlInterface, public KitPaintable {
 public:
  CheckBox(wxWindow* parent, wxWindowID id, const wxString& label, bool labelFirst,
           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
           const wxValidator& validator = wxDefaultValidator, const wxString& name = "checkBox");
  ~CheckBox() override;

  // Sets the tick without an event.
  void SetValue(bool value);
  bool IsChecked() const { return checked; }
  // Flips the tick, sends the checkbox event, then refreshes the mark.
  void Toggle();

  static wxColour GetParentBackgroundColour(wxWindow* window);
  // The tick drawn over the box: black, opaque where the mark picture is dark (also the slider's).
  static wxBitmap MarkBitmap(bool enabled);

  bool Enable(bool enable = true) override;
  bool AcceptsFocus() const override { return false; }

  void SetValue(const wxString& name, int type, const void* value) override;
  bool GetValue(const wxString& name, int type, void* out) override;
  void EnableControl(bool enable) override { Enable(enable); }

  void PaintTo(wxDC& dc) override;

  const wxRect& GetBoxRect() const { return boxRect; }
  const wxRect& GetMarkRect() const { return markRect; }
  const wxRect& GetTextRect() const { return textRect; }

 protected:
  wxSize DoGetBestSize() const override;
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void LayoutParts();
  void BuildMarkImage();
  void Notify(wxEvtHandler* handler, long value);
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent&) { pressed = false; }
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}

  wxString label;
  bool pressed = false;
  bool checked = false;
  wxRect boxArea, boxRect, markRect, textRect;
  wxBitmap boxImage;
  wxBitmap markImage;
  bool labelFirst;

  wxDECLARE_EVENT_TABLE();
};
