/*
 * Hosts an EditText inside a thin frame and forwards text, selection, font and colour calls to it.
 * Create makes the window first, then the editor, and pushes the editor as an event handler; the
 * destructor undoes this. Gaining focus through SetFocus begins editing and losing it ends
 * editing. Each resize recomputes textRect_, the area in which the editor lays out and draws its
 * text. Most methods tolerate a missing editor, since a default-constructed control has none until
 * Create runs.
 */
#include "TextCtrl.h"

#include <wx/dcclient.h>

#include "CrispDrawing.h"
#include "EditText.h"
#include "KitFocus.h"

wxIMPLEMENT_DYNAMIC_CLASS(TextCtrl, wxControl);

wxBEGIN_EVENT_TABLE(TextCtrl, wxControl)
  EVT_PAINT(TextCtrl::OnPaint)
  EVT_KILL_FOCUS(TextCtrl::OnKillFocus)
  EVT_LEFT_DOWN(TextCtrl::OnMouseDown)
  EVT_RIGHT_DOWN(TextCtrl::OnMouseDown)
wxEND_EVENT_TABLE()

namespace {
// Leaves one pixel for the edge and one for the field colour on each side: 100 x 20 becomes 96 x
// 16 at (2, 2). Below 4 pixels the result is negative, which PaintTo checks.
wxRect Inner(const wxRect& r) { return wxRect(r.x + 2, r.y + 2, r.width - 4, r.height - 4); }
}  // namespace

TextCtrl::TextCtrl() = default;

TextCtrl::TextCtrl(wxWindow* parent, wxWindowID id, const wxString& text, int maxLength,
                   const wxPoint& pos, const wxSize& size, int style) {
  Create(parent, id, text, maxLength, pos, size, style);
}

TextCtrl::~TextCtrl() {
  if (editor_) {
    // The editor must leave the handler chain before it is deleted, or the window would keep a
    // dangling pointer to it.
    RemoveEventHandler(editor_);
    delete editor_;
    editor_ = nullptr;
  }
}

bool TextCtrl::Create(wxWindow* parent, wxWindowID id, const wxString& text, int maxLength,
                      const wxPoint& pos, const wxSize& size, int style) {
  if (!wxControl::Create(parent, id, pos, size, wxWANTS_CHARS | wxBORDER_NONE,
                         wxDefaultValidator, "control"))
    return false;
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (size == wxDefaultSize) {
    textRect_ = wxRect(0, 0, 12, 12);
  } else {
    SetInitialSize(size);
    textRect_ = wxRect(0, 0, size.x, size.y);
  }
  textRect_ = Inner(textRect_);
  editor_ = new EditText(this, id, text, maxLength, textRect_, GetFont(),
                         style | EDITTEXT_ARROW_NAVIGATION, wxString(), wxString());
  // Has to follow the creation of the editor, because SetColours passes the text, selection and
  // caret colours on to it.
  SetLook(0);
  // A pushed handler sees events before the control's own event table, so OnKillFocus and
  // OnMouseDown run only for events the editor lets through.
  PushEventHandler(editor_);
  // The editor lays its text out for the rectangle it was given.
  editor_->SetRect(textRect_);
  kitfocus::OwnKeyboard(this);
  return true;
}

void TextCtrl::SetValue(const wxString& text) {
  if (!editor_) return;
  editor_->SetValue(text);
  RefreshRect(textRect_, false);
}

wxString TextCtrl::GetValue() const { return editor_ ? editor_->GetValue() : wxString(); }

void TextCtrl::GetSelection(long* from, long* to) const {
  // Without an editor, from and to are left untouched, so callers should initialise them.
  if (editor_) editor_->GetSelection(from, to);
}

wxString TextCtrl::GetSelectedText() const {
  return editor_ ? editor_->GetStringSelection() : wxString();
}

void TextCtrl::SetInsertionPoint(long pos) {
  if (editor_) editor_->SetInsertionPoint(pos);
}

bool TextCtrl::WriteText(const wxString& text) {
  if (!editor_) return false;
  editor_->WriteText(text);
  RefreshRect(textRect_, false);
  return true;
}

void TextCtrl::SetColours(const wxColour& text, const wxColour& fieldBackground,
                          const wxColour& topLeftEdge, const wxColour& bottomRightEdge,
                          const wxColour& selection, const wxColour& caret) {
  fieldBackground_ = fieldBackground;
  topLeftEdge_ = topLeftEdge;
  bottomRightEdge_ = bottomRightEdge;
  if (editor_) editor_->SetColours(text, text, fieldBackground, selection, caret);
}

void TextCtrl::SetLook(int look) {
  // Any value other than 0 or 1 leaves the current colours as they are.
  if (look == 0)
    SetColours(wxColour(150, 150, 150), wxColour(48, 48, 48), *wxBLACK, wxColour(81, 81, 81),
               wxColour(70, 70, 70), *wxWHITE);
  else if (look == 1)
    SetColours(*wxBLACK, wxColour(219, 219, 219), wxColour(200, 200, 200),
               wxColour(233, 233, 233), wxColour(179, 179, 179), *wxBLACK);
}

void TextCtrl::SetFocus() {
  wxControl::SetFocus();
  if (editor_) editor_->BeginEdit(false);
}

bool TextCtrl::TakesTabNow() const {
  return editor_ && editor_->IsEditing() && (editor_->GetStyle() & EDITTEXT_TAB_NAVIGATION);
}

void TextCtrl::SetFocusFromKbd() {
  SetFocus();
  // SetFocus has already called BeginEdit(false), so the keyboard path makes a second call, with
  // true.
  if (editor_) editor_->BeginEdit(true);
}

bool TextCtrl::SetFont(const wxFont& font) {
  const bool result = wxControl::SetFont(font);
  if (editor_) editor_->SetFont(font);
  return result;
}

wxSize TextCtrl::DoGetBestSize() const {
  if (!editor_) return wxSize(14, 14);
  // The editor's extent for the empty text: prefix and suffix alone.
  int h = 0;
  editor_->GetTextExtent(nullptr, &h, wxString());
  const int w = editor_->TextWidth(editor_->GetPrefix() + editor_->GetSuffix());
  // Adds back the 2 pixels per side that Inner removes.
  return wxSize(w + 4, h + 4);
}

void TextCtrl::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  wxControl::DoSetSize(x, y, width, height, sizeFlags);
  // SetInitialSize in Create can bring control here before the editor exists.
  if (!editor_) return;
  const wxSize size = GetSize();
  textRect_ = Inner(wxRect(0, 0, size.x, size.y));
  editor_->SetRect(textRect_);
}

void TextCtrl::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void TextCtrl::PaintTo(wxDC& dc) {
  UseCrispDrawing(dc);
  const wxSize size = GetSize();
  const int w = size.x, h = size.y;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(fieldBackground_));
  // The field colour is painted only as a one-pixel ring inside the edges; the area within it is
  // left to the editor's Draw.
  dc.DrawRectangle(1, 1, w - 2, 1);
  dc.DrawRectangle(1, h - 2, w - 2, 1);
  dc.DrawRectangle(1, 2, 1, h - 4);
  dc.DrawRectangle(w - 2, 2, 1, h - 4);
  dc.SetBrush(wxBrush(topLeftEdge_));
  // The edges meet without overlapping. The top stops one pixel short and the left side starts
  // below it, so the top-right and both bottom corners take the bottom-right colour.
  dc.DrawRectangle(0, 0, w - 1, 1);
  dc.DrawRectangle(0, 1, 1, h - 2);
  dc.SetBrush(wxBrush(bottomRightEdge_));
  dc.DrawRectangle(w - 1, 0, 1, h);
  dc.DrawRectangle(0, h - 1, w - 1, 1);
  if (editor_ && textRect_.width > 0 && textRect_.height > 0) {
    dc.SetClippingRegion(textRect_);
    editor_->Draw(dc, true);
    dc.DestroyClippingRegion();
  }
}

void TextCtrl::OnKillFocus(wxFocusEvent& event) {
  if (editor_) editor_->EndEdit();
  // Skipping lets the toolkit's own focus handling run as well.
  event.Skip();
}

void TextCtrl::OnMouseDown(wxMouseEvent& event) {
  SetFocus();
  event.Skip();
}
