// The header bar of one fold panel section: a fold triangle and the section label, optionally an
// effect toggle near the left end and a reset icon near the right end. A click on the bar folds the
// section (shows or hides its area); clicks on the icons send command events carrying the section
// name instead. Skins: 0 dark, 1 palette, 2 warm grey.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/image.h>

#include "HoverAfterModal.h"
#include "KitPaintable.h"

class TextBitmap;

class FoldPanelButton : public wxControl, public KitPaintable {
 public:
  FoldPanelButton() = default;
  // Takes ownership of headerImage (may be null).
  FoldPanelButton(wxWindow* parent, wxWindowID id, const wxString& label, wxWindow* area, bool foldable, int skin,
                  wxImage* headerImage, bool showEffectToggle, bool showResetIcon, const wxString& effectTip,
                  const wxString& resetTip, const wxString& name);
  ~FoldPanelButton() override;
  FoldPanelButton(const FoldPanelButton&) = delete;
  FoldPanelButton& operator=(const FoldPanelButton&) = delete;

  void SetLabel(const wxString& label) override;
  wxString GetLabel() const override { return label; }
  bool AcceptsFocus() const override { return false; }

  void SetExpanded(bool expand);
  void ToggleExpanded();
  bool IsExpanded() const;
  void SetEffectOn(bool on);
  bool IsEffectOn() const { return effectOn; }
  wxWindow* GetArea() const { return area; }
  bool IsFoldable() const { return foldable; }

  wxRect GetFoldRect() const { return foldRect; }
  wxRect GetEffectRect() const { return effectRect; }
  wxRect GetResetRect() const { return resetRect; }
  bool IsEffectHover() const { return effectHover; }
  bool IsResetHover() const { return resetHover; }
  const wxImage* GetHeaderImage() const { return headerImage; }

  void PaintTo(wxDC& dc) override;

 protected:
  wxSize DoGetBestSize() const override;
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void LayoutParts();
  void Send(wxEventType type, const wxString& text, int integer);
  void PaintBackground(wxDC& dc);
  void PaintParts(wxDC& dc, const wxRect& update);
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent&) { captured = false; }
  void HoverFromPointer(bool inside, const wxPoint& p);

  TextBitmap* labelRenderer = nullptr;
  wxBitmap labelBitmap;
  wxString label;
  wxImage* headerImage = nullptr;
  bool captured = false;
  wxRect foldRect;
  int expanded = 0;
  wxWindow* area = nullptr;
  bool foldable = false;
  bool showEffectToggle = false;
  bool showResetIcon = false;
  wxBitmap effectOffImages[2];
  wxBitmap effectOnImages[2];
  wxBitmap resetImages[2];
  wxRect effectRect{-1, -1, -1, -1};
  wxRect resetRect{-1, -1, -1, -1};
  bool effectOn = true;
  bool effectHover = false;
  bool resetHover = false;
  wxString effectTip;
  wxString resetTip;
  wxString name;
  int skin = 0;
  HoverAfterModal hoverAfterModal{this, [this](bool inside, const wxPoint& p) { HoverFromPointer(inside, p); }};

  wxDECLARE_DYNAMIC_CLASS(FoldPanelButton);
  wxDECLARE_EVENT_TABLE();
};
