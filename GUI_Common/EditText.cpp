/*
 * Joins the editing model to wxWidgets. Toolkit events come in through the event table, are
 * reduced to plain codes and points for the model, and are skipped when the model does not consume
 * them. In return the model calls the hooks, which act through the owner window, the clipboard and
 * a timer. Text is measured on one memory DC kept for the editor's lifetime, and Draw composes the
 * picture off screen from the model's caret, selection and scroll offset.
 */
#include "EditText.h"
#include "KitEvents.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "CrispDrawing.h"
#include "KitFocus.h"

wxBEGIN_EVENT_TABLE(EditText, wxEvtHandler)
  EVT_KEY_DOWN(EditText::OnKey)
  EVT_CHAR(EditText::OnKey)
  EVT_KIT_MOUSE_GROUP(EditText::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(EditText::OnMouseCaptureLost)
  EVT_TIMER(EditText::kDragTimerId, EditText::OnTimer)
wxEND_EVENT_TABLE()

EditText::EditText(wxWindow* owner, wxWindowID id, const wxString& text, int maxLength,
                   const wxRect& rect, const wxFont& font, int style, const wxString& prefix,
                   const wxString& suffix)
    : EditTextModel(text, maxLength, rect, style, prefix, suffix),
      owner_(owner),
      measureBitmap_(1, 1),
      dragTimer_(new wxTimer(this, kDragTimerId)),
      // Loud placeholders: owners set their own colours right after construction.
      textColour_(255, 0, 0),
      editingTextColour_(255, 255, 255),
      backgroundColour_(0, 255, 0),
      selectionColour_(255, 255, 255),
      caretColour_(0, 0, 255),
      id_(id) {
  // A memory DC needs a bitmap selected before it can measure, so this precedes SetFont, which
  // measures at once.
  measureDC_.SelectObject(measureBitmap_);
  SetFont(font);
}

EditText::~EditText() {
  // The bitmap is declared after the DC and is therefore destroyed first, so it must be deselected
  // here.
  measureDC_.SelectObject(wxNullBitmap);
  dragTimer_->Stop();
  delete dragTimer_;
}

void EditText::SetColours(const wxColour& text, const wxColour& editingText,
                          const wxColour& background, const wxColour& selection,
                          const wxColour& caret) {
  textColour_ = text;
  editingTextColour_ = editingText;
  backgroundColour_ = background;
  selectionColour_ = selection;
  caretColour_ = caret;
}

void EditText::SetFont(const wxFont& font) {
  font_ = font;
  // The DC needs the font before anything is measured, and FontChanged comes last because it may
  // recompute the caret from the new widths.
  measureDC_.SetFont(font_);
  charWidth_ = measureDC_.GetTextExtent("m").x;
  FontChanged();
}

int EditText::TextWidth(const wxString& s) const {
  if (s.empty()) return 0;
  return measureDC_.GetTextExtent(s).x;
}

wxSize EditText::GetTextExtent(const wxString& sample) const {
  int w = 0, h = 0;
  GetTextExtent(&w, &h, sample);
  return wxSize(w, h);
}

void EditText::GetTextExtent(int* width, int* height, const wxString& sample) const {
  if (width) {
    // The shown text is prefix + text + suffix; a sample stands in for the text.
    *width = TextWidth(sample.empty() ? GetShownText() : GetPrefix() + sample + GetSuffix());
  }
  if (height) {
    const wxString probe = (GetStyle() & EDITTEXT_DIGITS_HEIGHT) ? "0123456789" : "Xgf";
    wxCoord w = 0, h = 0, descent = 0;
    measureDC_.GetTextExtent(probe, &w, &h, &descent);
    *height = h + descent;
  }
}

void EditText::Draw(wxDC& dc, bool showText) {
  const wxRect& r = GetRect();
  // A rectangle too small to hold a pixel has nothing to show (and no bitmap can be made).
  if (r.width <= 0 || r.height <= 0) return;
  const wxString s = showText ? GetShownText() : wxString();
  wxBitmap bitmap(r.width, r.height);
  wxMemoryDC mdc(bitmap);
  UseCrispDrawing(mdc);
  mdc.SetFont(font_);
  mdc.SetPen(*wxTRANSPARENT_PEN);
  mdc.SetBrush(wxBrush(backgroundColour_));
  mdc.DrawRectangle(0, 0, r.width, r.height);
  if (!HasSelection()) {
    // UpdateCaretRect sets only x and width. EndEdit leaves the height at 0, so the size test
    // below keeps the caret hidden until something gives it a height again.
    UpdateCaretRect();
    const wxRect& c = GetCaretRect();
    if (c.width > 0 && c.height > 0) {
      mdc.SetBrush(wxBrush(caretColour_));
      mdc.DrawRectangle(c);
    }
  } else {
    long from = 0, to = 0;
    GetSelection(&from, &to);
    const size_t pre = GetPrefix().length();
    // Edges are measured from the start of the shown string: with prefix "$", text "1234" and
    // selection 1 to 3, x1 is the width of "$1" and x2 that of "$123".
    const int x1 = from + pre > 0 ? mdc.GetTextExtent(s.Left(pre + from)).x : 0;
    const int x2 = to + pre > 0 ? mdc.GetTextExtent(s.Left(pre + to)).x : 0;
    if (x2 > x1) {
      mdc.SetBrush(wxBrush(selectionColour_));
      mdc.DrawRectangle(x1 - GetScrollOffset(), 0, x2 - x1, r.height);
    }
  }
  if (!s.empty()) {
    mdc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    mdc.SetTextForeground(IsEditing() ? editingTextColour_ : textColour_);
    // At the resting scroll offset of -1 the text starts at x 1, which leaves column 0 free for
    // the insert caret.
    mdc.DrawText(s, -GetScrollOffset(), 0);
  }
  // Some platforms cannot draw a bitmap that is still selected into another DC, so it is
  // deselected first.
  mdc.SelectObject(wxNullBitmap);
  dc.DrawBitmap(bitmap, r.x, r.y, false);
}

EditText* EditText::EditingIn(wxWindow* w) {
  if (!w) return nullptr;
  // Owners push their editor onto their own chain, which ends at the window itself.
  for (wxEvtHandler* h = w->GetEventHandler(); h && h != w; h = h->GetNextHandler())
    if (auto* editor = dynamic_cast<EditText*>(h)) return editor->IsEditing() ? editor : nullptr;
  return nullptr;
}

// --- hooks -----------------------------------------------------------------------------------

void EditText::RefreshEditor() {
  const wxRect r = GetRect();
  owner_->Refresh(false, &r);
}

void EditText::SendTextUpdated() {
  // The event is processed before this returns, so the owner's handler runs in the middle of the
  // model's edit and may call back into the editor.
  wxCommandEvent event(wxEVT_COMMAND_TEXT_UPDATED, id_);
  owner_->GetEventHandler()->ProcessEvent(event);
}

void EditText::SendNavigation(bool forward, bool fromTab, int navId) {
  wxWindow* parent = owner_->GetParent();
  if (!parent) return;
  wxNavigationKeyEvent event;
  // Both directions carry the FromTab flag whatever the cause; the id is what tells Tab, Enter and
  // the rest apart.
  event.SetFlags(forward ? (wxNavigationKeyEvent::IsForward | wxNavigationKeyEvent::FromTab)
                         : wxNavigationKeyEvent::FromTab);
  event.SetCurrentFocus(owner_);
  event.SetEventObject(owner_);
  event.SetId(navId);
  // The toolkit's panels leave such requests to the platform, which never sees the Tab the editor
  // took: unless the parent acts on a Tab, the focus is moved here.
  if (!parent->GetEventHandler()->ProcessEvent(event) && fromTab) kitfocus::MoveFocus(owner_, forward);
}

bool EditText::ReadClipboard(wxString* text) {
  if (!wxTheClipboard->Open()) return false;
  bool got = false;
  if (wxTheClipboard->IsSupported(wxDF_TEXT)) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) {
      *text = data.GetText();
      got = true;
    }
  }
  wxTheClipboard->Close();
  return got;
}

void EditText::WriteClipboard(const wxString& text) {
  if (!wxTheClipboard->Open()) return;
  // The clipboard takes ownership of the data object, so it is not deleted here.
  wxTheClipboard->SetData(new wxTextDataObject(text));
  wxTheClipboard->Close();
}

bool EditText::OwnerHasCapture() const { return owner_->HasCapture(); }

void EditText::CaptureOwnerMouse() {
  if (!owner_->HasCapture()) owner_->CaptureMouse();
}

void EditText::ReleaseOwnerMouse() {
  // wxWidgets asserts on a release without capture. The test matters after a lost capture, when
  // the model still asks for a release.
  if (owner_->HasCapture()) owner_->ReleaseMouse();
}

bool EditText::OwnerHasFocus() const { return wxWindow::FindFocus() == owner_; }

void EditText::StartDragTimer() { dragTimer_->Start(kDragIntervalMs); }

void EditText::StopDragTimer() { dragTimer_->Stop(); }

// --- events ----------------------------------------------------------------------------------

void EditText::OnKey(wxKeyEvent& event) {
  const bool isChar = event.GetEventType() == wxEVT_CHAR;
  // Skipping a key-down passes it along the chain and lets its character event follow; the model
  // relies on that for typed text.
  if (EditTextModel::OnKey(event.GetKeyCode(), isChar, event.GetModifiers(),
                           event.GetUnicodeKey()) == Outcome::Skip)
    event.Skip();
}

void EditText::OnMouse(wxMouseEvent& event) {
  MouseKind kind = MouseKind::Other;
  const wxEventType t = event.GetEventType();
  if (t == wxEVT_LEFT_DOWN)
    kind = MouseKind::LeftDown;
  else if (t == wxEVT_LEFT_UP)
    kind = MouseKind::LeftUp;
  else if (t == wxEVT_LEFT_DCLICK)
    kind = MouseKind::LeftDClick;
  else if (t == wxEVT_MOTION)
    kind = MouseKind::Motion;
  if (EditTextModel::OnMouse(kind, event.GetPosition()) == Outcome::Skip) event.Skip();
}

void EditText::OnMouseCaptureLost(wxMouseCaptureLostEvent& event) {
  // wxWidgets expects a window that captures the mouse to handle this event, so its entry in the
  // event table must stay.
  if (EditTextModel::OnMouseCaptureLost() == Outcome::Skip) event.Skip();
}

void EditText::OnTimer(wxTimerEvent&) { EditTextModel::OnTimer(); }
