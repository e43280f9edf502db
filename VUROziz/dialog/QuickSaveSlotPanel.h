// The row list of a filter's quick-save slots: a default row and one 15-pixel row per slot with
// its number, its name and a Set button. Clicks become requests to the parent (command events of
// type wxEVT_COMMAND_ENTER with the panel's id, the request as string and the slot as integer):
// "QSS_UseCustomSlot", "QSS_SetCustomSlot" and "QSS_UseDefaultSlot". It knows nothing of files.
#pragma once

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/panel.h>

#include "HoverAfterModal.h"

class QuickSaveSlotPanel : public wxPanel {
 public:
  // Hit kinds of HitTest.
  enum { kHitNone = 0, kHitDefaultRow = 1, kHitSlot = 2, kHitSetButton = 3 };
  enum { kRowHeight = 15, kButtonHeight = 14 };

  QuickSaveSlotPanel(wxWindow* parent, wxWindowID id, int slotCount, bool showNumbers, const wxPoint& pos,
                     const wxSize& size, long style, const wxString& name, bool showDefaultRow,
                     const wxString& defaultText, const wxString& availableText, const wxString& buttonLabel);
  ~QuickSaveSlotPanel() override;

  int GetSlotCount() const { return int(names.GetCount()); }
  void SetSlotCount(int n);
  // Slot numbers start at 1; a number outside 1 to the slot count reads "" and stores nothing.
  wxString GetSlotName(int slot) const;
  void SetSlotName(int slot, const wxString& name);
  int GetCurrentSlot() const { return currentSlot; }
  void SetCurrentSlot(int slot);
  void ClearCurrentSlot() { SetCurrentSlot(-1); }
  // False for the default-row text, the empty-slot text and the name of any other slot.
  bool IsValidName(const wxString& name, int slot) const;

  wxSize GetMinSize() const override { return DoGetBestSize(); }
  wxSize GetMaxSize() const override { return DoGetBestSize(); }
  bool AcceptsFocusFromKeyboard() const override { return false; }

  // Kind (above) and row at a client point; the button's width comes from its picture, so before
  // the first paint a Set button is never hit.
  int HitTest(const wxPoint& p, int* row) const;
  int GetHoverRow() const { return hoverRow; }
  bool IsHoverOnButton() const { return hoverOnButton; }
  // The Set button's pictures are built on the first paint; null before.
  const wxBitmap* GetButtonPicture() const { return normalButtonPicture; }
  // The text shown for a row in width w: cut with "..." to fit w - b - 12 - 26.
  wxString FitText(wxDC& dc, const wxString& text, int maxWidth) const;
  const wxFont& GetNameFont() const { return nameFont; }
  const wxFont& GetAvailableFont() const { return availableFont; }
  // Paints every row into dc (the paint handler's work; builds the pictures on first use).
  void PaintTo(wxDC& dc);

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void BuildButtonPictures(wxDC& dc);
  void PaintRow(wxDC& dc, int row, int y, int w);
  void DrawEdgedText(wxDC& dc, const wxString& text, int x, int y);
  void Send(const char* request, int slot);
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnMouse(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void HoverFromPointer(bool inside, const wxPoint& p);

  int currentSlot = -1;
  int hoverRow = -1;
  bool hoverOnButton = false;
  bool showNumbers;
  bool showDefaultRow;
  wxString defaultText;
  wxString availableText;
  wxString buttonLabel;
  wxArrayString names;
  wxFont nameFont;
  wxFont availableFont;
  wxFont buttonFont;
  int buttonLabelWidth = 0;
  int buttonLabelHeight = 0;
  bool leftDown = false;
  wxColour rowColours[12];
  wxBitmap* hoverButtonPicture = nullptr;
  wxBitmap* normalButtonPicture = nullptr;
  wxBitmap* pressedButtonPicture = nullptr;
  // The slot prompt is modal and runs inside a click on the panel.
  HoverAfterModal hoverAfterModal{this, [this](bool inside, const wxPoint& p) { HoverFromPointer(inside, p); }};

  wxDECLARE_EVENT_TABLE();
};
