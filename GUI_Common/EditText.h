#pragma once
// The kit's one-line text editor without a window of its own. The owner control creates it,
// pushes it onto its event-handler chain (so keys and mouse events reach it first), paints it
// from its paint handler with Draw and turns editing on and off with BeginEdit and EndEdit.
// Edits are reported with wxEVT_COMMAND_TEXT_UPDATED to the owner, focus moves are asked of
// the owner's parent with wxEVT_NAVIGATION_KEY (id 1 Tab, 2 Enter, 0 other).
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/event.h>
#include <wx/font.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "EditTextModel.h"

class EditText : public wxEvtHandler, public EditTextModel {
 public:
  static constexpr int kDragTimerId = 1000;
  static constexpr int kDragIntervalMs = 60;

  EditText(wxWindow* owner, wxWindowID id, const wxString& text, int maxLength,
           const wxRect& rect, const wxFont& font, int style, const wxString& prefix,
           const wxString& suffix);
  ~EditText() override;

  void SetColours(const wxColour& text, const wxColour& editingText, const wxColour& background,
                  const wxColour& selection, const wxColour& caret);
  void SetTextColour(const wxColour& c) { textColour_ = c; }
  void SetBackgroundColour(const wxColour& c) { backgroundColour_ = c; }
  void SetFont(const wxFont& font);
  const wxFont& GetFont() const { return font_; }

  // Extent of prefix + sample + suffix (of the shown text for an empty sample); the height is
  // that of the measuring string plus its descent.
  wxSize GetTextExtent(const wxString& sample) const;
  void GetTextExtent(int* width, int* height, const wxString& sample) const;

  // Paints background, caret or selection band and (with showText) the text at the rectangle.
  void Draw(wxDC& dc, bool showText);

  // The editor on w's event-handler chain while it edits (a value box or text field with the
  // focus), else null: keys a window's accelerators share with text editing go to such a window.
  static EditText* EditingIn(wxWindow* w);

  bool IsDragTimerRunning() const override { return dragTimer_->IsRunning(); }
  // Runs one tick of the drag-scroll timer (the timer event calls it).
  void DragTick() { EditTextModel::OnTimer(); }

  // Width of s in the editor's font.
  int TextWidth(const wxString& s) const override;

 protected:
  int CharWidth() const override { return charWidth_; }
  void RefreshEditor() override;
  void SendTextUpdated() override;
  void SendNavigation(bool forward, bool fromTab, int navId) override;
  bool ReadClipboard(wxString* text) override;
  void WriteClipboard(const wxString& text) override;
  bool OwnerHasCapture() const override;
  void CaptureOwnerMouse() override;
  void ReleaseOwnerMouse() override;
  bool OwnerHasFocus() const override;
  void StartDragTimer() override;
  void StopDragTimer() override;

 private:
  void OnKey(wxKeyEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
  void OnTimer(wxTimerEvent& event);

  int charWidth_ = 0;
  wxFont font_;
  wxWindow* owner_;
  mutable wxMemoryDC measureDC_;
  wxBitmap measureBitmap_;
  wxTimer* dragTimer_;
  wxColour textColour_, editingTextColour_, backgroundColour_, selectionColour_, caretColour_;
  int id_;

  wxDECLARE_EVENT_TABLE();
};
