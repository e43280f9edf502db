#pragma once
// The kit's single-line text field: a borderless control with a thin sunken frame hosting an
// EditText over its area less 2 pixels on every side. Text changes are command events
// (wxEVT_COMMAND_TEXT_UPDATED) with the control's id that travel up to the parent.
#include <wx/control.h>

#include "KitFocus.h"
#include "KitPaintable.h"

class EditText;

class TextCtrl : public wxControl, public KitPaintable, public kitfocus::TakesTab {
 public:
  TextCtrl();
  TextCtrl(wxWindow* parent, wxWindowID id, const wxString& text, int maxLength,
           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
           int style = 0);
  ~TextCtrl() override;

  virtual bool Create(wxWindow* parent, wxWindowID id, const wxString& text, int maxLength,
                      const wxPoint& pos, const wxSize& size, int style);

  void SetValue(const wxString& text);
  void Clear() { SetValue(wxString()); }
  wxString GetValue() const;
  void GetSelection(long* from, long* to) const;
  wxString GetSelectedText() const;
  void SetInsertionPoint(long pos);
  bool WriteText(const wxString& text);
  void SetColours(const wxColour& text, const wxColour& fieldBackground,
                  const wxColour& topLeftEdge, const wxColour& bottomRightEdge,
                  const wxColour& selection, const wxColour& caret);
  void SetLook(int look);
  EditText* GetEditor() const { return editor_; }
  const wxRect& GetTextRect() const { return textRect_; }
  void PaintTo(wxDC& dc) override;

  // Tab is the editor's key while it edits, with Tab navigation in its style.
  bool TakesTabNow() const override;

  void SetFocus() override;
  void SetFocusFromKbd() override;
  bool SetFont(const wxFont& font) override;

 protected:
  wxSize DoGetBestSize() const override;
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnMouseDown(wxMouseEvent& event);

  EditText* editor_ = nullptr;
  wxColour fieldBackground_, topLeftEdge_, bottomRightEdge_;
  wxRect textRect_;

  wxDECLARE_DYNAMIC_CLASS(TextCtrl);
  wxDECLARE_EVENT_TABLE();
};
