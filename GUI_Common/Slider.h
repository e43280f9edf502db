#pragma once
// The kit's horizontal self-drawn slider for integer values: label, value box (an EditText the
// user can type into), a two-line shaft and a triangular thumb; by style also an icon, a check
// box that switches the slider on and off, two option buttons or a colour well. Values may be
// shown divided by a decimal scale. Value changes are reported with wxEVT_COMMAND_SLIDER_UPDATED
// to the parent's handler at once (integer = value, extra long = 2 for a right-button gesture
// + 1 during a drag, client data = address of a bool: Command held during the mouse gesture).
#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/font.h>

#include "DynamicControlInterface.h"
#include "HoverAfterModal.h"
#include "KitFocus.h"
#include "KitPaintable.h"
#include "SliderMath.h"

class EditText;

class Slider : public wxControl, public DynamicControlInterface, public KitPaintable, public kitfocus::TakesTab {
 public:
  // Window id of the value box's text events.
  static constexpr int kValueBoxId = 1234;
  // Hit codes.
  enum { kHitNone = -1, kHitArea = 0, kHitShaft, kHitThumb, kHitValue, kHitCheck, kHitWell,
         kHitSwatch, kHitOption1, kHitOption2, kHitOptionBand };

  Slider();
  Slider(wxWindow* parent, wxWindowID id, int minValue, int value, int maxValue,
         const wxPoint& pos, const wxSize& size, const wxString& label, const wxBitmap& icon,
         const wxString& unit, bool showPlusSign, int thumbHeight, int style);
  Slider(wxWindow* parent, wxWindowID id, int minValue, int value, int maxValue,
         const wxPoint& pos, const wxSize& size, const wxString& label, const wxString& unit,
         int style, bool showPlusSign, int thumbHeight, int scale);
  ~Slider() override;

  bool Create(wxWindow* parent, wxWindowID id, int minValue, int value, int maxValue,
              const wxPoint& pos, const wxSize& size, const wxString& label,
              const wxBitmap& icon, const wxString& unit, int style, bool showPlusSign,
              int thumbHeight);

  int GetValue() const { return value_; }
  void SetValue(int value, bool notify, bool defined);
  bool IsValueDefined() const { return valueDefined_; }
  bool SetDefaultText(const wxString& text);
  void SetProposedRange(bool show, int from, int to);
  void SetRangeDescriptions(bool show, const wxString& left, const wxString& right);
  void SetSigned(bool showPlusSign);
  void GetLayoutSpan(int* left, int* right) const;
  void SetRange(int a, int b);
  int GetMin() const { return minimum_; }
  int GetMax() const { return maximum_; }
  void SetUnit(const wxString& unit);
  wxString GetValueText() const;
  wxString FormatValue(int v) const;
  void SetOptionTexts(const wxString& first, const wxString& second);
  void SetSelectedOption(int option) { selectedOption_ = option; }
  int GetSelectedOption() const { return selectedOption_; }
  void SetChecked(bool checked) { checked_ = checked; }
  bool IsChecked() const { return checked_; }
  void SetResetMode(int mode) { resetMode_ = mode; }
  int ClampValue(int v) const { return slider_math::Clamp(v, minimum_, maximum_); }
  int GetScale() const { return scale_; }
  bool IsEditing() const { return editing_; }
  // Tab is the slider's command, or its value box's key while that edits.
  bool TakesTabNow() const override { return true; }
  bool IsValueBoxHover() const { return valueBoxHover_; }
  EditText* GetValueBox() const { return valueBox_; }

  // Geometry, for the owner's layout and for tests.
  const wxRect& GetShaftRect() const { return rects_.shaft; }
  const wxRect& GetThumbRect() const { return rects_.thumb; }
  const wxRect& GetValueRect() const { return rects_.value; }
  const wxRect& GetLabelRect() const { return rects_.label; }
  const wxRect& GetLeftPartRect() const { return rects_.leftPart; }
  int HitTest(const wxPoint& p) const;
  // Input that changes the value is taken only while active.
  bool IsActive() const;

  // Paints the whole slider into dc (the paint handler's work).
  void PaintTo(wxDC& dc) override;

  // wxWindow
  bool Enable(bool enable = true) override;
  void SetFocusFromKbd() override;

  // DynamicControlInterface
  void SetValue(const wxString& name, int type, const void* value) override;
  bool GetValue(const wxString& name, int type, void* out) override;
  void EnableControl(bool enable) override;

  virtual void DrawShaft(wxDC& dc);
  virtual wxSize GetShaftSize() const;

 protected:
  wxSize DoGetBestSize() const override;
  void DoEnable(bool enable) override;
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;
  void LayoutParts();
  void UpdateThumbPosition();
  wxColour ParentBackground() const;

  slider_math::LayoutRects rects_;
  int minimum_ = 0, maximum_ = 100, value_ = 0;
  bool proposedShown_ = false;
  int proposedFrom_ = 0, proposedTo_ = 0;

 private:
  void Init();
  slider_math::LayoutInput MeasureLayout(bool forBestSize) const;
  void SetValueFromThumb();
  void SetValueDefined(bool defined);
  void ShowValueText();
  void Notify(bool right, bool drag, bool command);
  void SendNavigation(bool forward);
  void SetEditing(bool editing);
  void InstallAccelerators();
  void MoveThumbTo(int x, bool drag, bool right, bool command);
  int PositionValue() const;

  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnStepCommand(wxCommandEvent& event);
  void OnChildFocus(wxChildFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnValueText(wxCommandEvent& event);
  void HoverFromPointer(bool inside, const wxPoint& p);

  void DrawThumb(wxDC& dc);
  void DrawLabel(wxDC& dc);
  void DrawValueBox(wxDC& dc);
  void DrawEndLabels(wxDC& dc);
  void DrawCheckBox(wxDC& dc);
  void DrawOptions(wxDC& dc);
  void DrawWellButton(wxDC& dc);
  void DrawSwatch(wxDC& dc);

  bool showPlusSign_ = false;
  int resetMode_ = 0;
  int thumbHeight_ = 7;
  bool valueDefined_ = true;
  wxString defaultText_;
  int scale_ = 1;
  bool hasLeftIcon_ = false, iconOnly_ = false, hasCheckBox_ = false, checked_ = false;
  wxBitmap checkBoxImage_, checkMarkImage_;
  bool hasOptions_ = false;
  wxString option1Text_, option2Text_;
  int selectedOption_ = 0, optionsMode_ = 0;
  bool hasColourWell_ = false;
  wxColour wellColour_;
  bool singleRow_ = false;
  wxString unit_, label_;
  wxBitmap icon_;
  int pressPart_ = -1;
  wxPoint pressPoint_;
  int thumbXAtPress_ = 0;
  bool editing_ = false, valueBoxHover_ = false, pressedWithLeft_ = false, thumbClicked_ = false;
  EditText* valueBox_ = nullptr;
  bool endLabelsShown_ = false;
  wxString leftEndText_, rightEndText_;
  wxString commandString_, checkBoxToolTip_;
  wxFont font_;
  wxSize lastSize_;
  HoverAfterModal hoverAfterModal_{this, [this](bool inside, const wxPoint& p) { HoverFromPointer(inside, p); }};

  wxDECLARE_EVENT_TABLE();
};
