// The self-drawn push button every button of the kit derives from: mouse logic, the ten visual
// state codes, toggled and highlighted looks, the optional right click, the command event of a
// click and the binding to a boolean parameter.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/event.h>

#include "DynamicControlInterface.h"
#include "HoverAfterModal.h"
#include "KitPaintable.h"

// A right click on a button whose right click is enabled.
wxDECLARE_EVENT(wxEVT_COMMAND_BUTTON_RIGHT_CLICKED, wxCommandEvent);

// The state code for the flags: disabled 4, hover with pressed or toggled 3, hover 1, toggled 2,
// else 0; 5 more for a highlighted button.
int ButtonStateCode(bool enabled, bool hover, bool pressed, bool toggled, bool highlighted);
inline bool IsHoverStateCode(int code) { return code == 1 || code == 3 || code == 6 || code == 8; }

class BaseButton : public wxControl, public DynamicControlInterface, public KitPaintable {
 public:
  BaseButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos, const wxSize& size,
             long style, const wxString& name);
  BaseButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos, const wxSize& size);
  ~BaseButton() override;

  void SetToggled(bool on);
  bool IsToggled() const { return toggled; }
  void SetHighlighted(bool on);
  bool IsHighlighted() const { return state >= 5 && state <= 9; }
  bool IsPlainState() const { return state < 3; }
  void SetClickWhenToggled(bool on) { clickWhenToggled = on; }
  void EnableRightClick(bool on) { rightClickEnabled = on; }
  void SetCommandString(const wxString& s) { commandString = s; }
  const wxString& GetCommandString() const { return commandString; }
  int GetStateCode() const { return state; }
  bool IsPressed() const { return pressed; }

  void UpdateState(bool hover);
  void RefreshState() { UpdateState(IsHoverStateCode(state)); }
  void ResetState();

  static wxColour GetParentBackgroundColour(wxWindow* window);

  void SetLabel(const wxString& text) override;
  bool Enable(bool enable = true) override;
  bool AcceptsFocusFromKeyboard() const override { return false; }

  void SetValue(const wxString& name, int type, const void* value) override;
  bool GetValue(const wxString& name, int type, void* out) override;
  void EnableControl(bool enable) override { Enable(enable); }

  void PaintTo(wxDC& dc) override;

 protected:
  wxSize DoGetBestSize() const override;
  // Called after the state code changed, before the refresh.
  virtual void OnStateChanged() {}

  wxString label;
  wxBitmap bitmap;
  wxString commandString;
  int state = 0;
  bool pressed = false;
  bool rightPressed = false;
  bool highlighted = false;
  bool toggled = false;
  bool clickWhenToggled = false;
  bool rightClickEnabled = false;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
  void OnChildFocus(wxChildFocusEvent&) {}
  void SendClick(wxEventType type);
  void EndPress();

  HoverAfterModal hoverAfterModal{this, [this](bool inside, const wxPoint&) { UpdateState(inside); }};

  wxDECLARE_EVENT_TABLE();
};
