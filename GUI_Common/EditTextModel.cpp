/*
 * Holds the text of a one-line field and turns keys, mouse events and timer ticks into changes of
 * text, caret, selection and scroll offset. The caret is an index between characters, and an
 * anchor of -1 means no selection; otherwise the selected range lies between anchor and caret.
 * Consumed keys end in Finish, which rebuilds the shown string, scrolls the caret into view and
 * asks for a repaint. Widths are taken from the shown string, so it must be rebuilt after a text
 * change before anything is measured. A position in that string is the position in the rectangle
 * plus the scroll offset.
 */
#include "EditTextModel.h"

#include <wx/defs.h>

#include <algorithm>

namespace {

// Key codes the key handler reads as "not printable" on a character event.
bool IsNonPrintable(int code) {
  return (code >= 0 && code <= 31) || (code >= 301 && code <= 323) ||
         (code >= 340 && code <= 367) || (code >= 371 && code <= 385) ||
         (code >= 393 && code <= 396);
}

}  // namespace

EditTextModel::EditTextModel(const wxString& text, int maxLength, const wxRect& rect, int style,
                             const wxString& prefix, const wxString& suffix)
    : text_(text),
      prefix_(prefix),
      suffix_(suffix),
      rect_(rect),
      maxLength_(maxLength),
      style_(style),
      clipboardEnabled_((style & EDITTEXT_NO_CLIPBOARD) == 0),
      tabNavigation_((style & EDITTEXT_TAB_NAVIGATION) != 0) {
  // Only strings are joined here: the measuring hooks are still pure virtual while this
  // constructor runs, so no scroll or caret geometry can be computed yet.
  RebuildShown();
}

// ---------------------------------------------------------------------------------------------
// Value

void EditTextModel::SetValue(const wxString& value) {
  text_ = value;
  RebuildShown();
  const long n = static_cast<long>(text_.length());
  // The length limit is not applied here. With caret 5, a new text "12" moves the caret to 2,
  // while an anchor of -1 stays as it is.
  caret_ = std::min(caret_, n);
  if (anchor_ > n) anchor_ = n;
  if (selectionStart_ > n) selectionStart_ = n;
  if (selectionEnd_ > n) selectionEnd_ = n;
  EnsureCaretVisible();
}

void EditTextModel::SetSuffix(const wxString& suffix) {
  // The shown string keeps the old suffix until the text next changes.
  suffix_ = suffix;
  RefreshEditor();
}

int EditTextModel::WriteText(const wxString& s) {
  wxString d;
  // Control characters are dropped, so a pasted "a", line break, "b" becomes "ab" and the text
  // stays on one line.
  for (wxChar c : s)
    if (c >= 0x20) d += c;

  const long n = static_cast<long>(text_.length());
  const long dl = static_cast<long>(d.length());
  const bool selected = anchor_ != -1;
  const bool overwriteInside = !selected && !insertMode_ && caret_ < n;
  long k = dl;
  if (maxLength_ > 0) {
    wxString candidate;
    if (selected)
      candidate = text_.Mid(0, selectionStart_) + d + text_.Mid(selectionEnd_);
    else if (overwriteInside)
      candidate = text_.Mid(0, caret_) + d + text_.Mid(caret_ + 1);
    else
      candidate = text_.Mid(0, caret_) + d + text_.Mid(caret_);
    // A leading sign does not count against the limit. With maxLength_ 3 and text "12", typing "-"
    // at the front gives candidate "-12", limit 4 and k = min(1, 4 - 2) = 1.
    const bool signed_ = candidate.StartsWith("+") || candidate.StartsWith("-");
    const long limit = maxLength_ + (signed_ ? 1 : 0);
    if (selected)
      k = std::min(dl, selectionEnd_ - selectionStart_ + limit - n);
    else if (overwriteInside)
      k = std::min(dl, limit - n + 1);
    else
      k = std::min(dl, limit - n);
    // k turns negative when, for example, SetValue stored a text longer than the limit.
    k = std::max(k, 0L);
  }

  if (k > 0) {
    d.Truncate(static_cast<size_t>(k));
    if (selected) {
      text_ = text_.Mid(0, selectionStart_) + d + text_.Mid(selectionEnd_);
      caret_ = selectionStart_;
      anchor_ = -1;
    } else if (overwriteInside) {
      // Overwriting replaces one character however many go in: "abcd" with caret 1 and "XY"
      // becomes "aXYcd", and the caret ends at 3.
      text_ = text_.Mid(0, caret_) + d + text_.Mid(caret_ + 1);
    } else {
      text_.insert(static_cast<size_t>(caret_), d);
    }
  }
  caret_ += k;
  RebuildShown();

  const long len = static_cast<long>(text_.length());
  // A full field asks for the next control even when nothing fitted this time. Navigate sends the
  // request only with EDITTEXT_ARROW_NAVIGATION set, because neither Tab nor Enter is the cause.
  if (maxLength_ > 0 && caret_ == len && caret_ == maxLength_ &&
      (style_ & EDITTEXT_NO_AUTO_ADVANCE) == 0)
    Navigate(true, false, false);
  SendTextUpdated();
  return static_cast<int>(k);
}

// ---------------------------------------------------------------------------------------------
// Editing state

void EditTextModel::BeginEdit(bool selectAll) {
  editing_ = true;
  caretRect_.y = 0;
  caretRect_.height = rect_.height;
  UpdateCaretRect();
  if (selectAll && !text_.empty()) {
    caret_ = static_cast<long>(text_.length());
    anchor_ = 0;
    SetSelectionFromAnchor();
  } else {
    anchor_ = -1;
  }
  RefreshEditor();
}

void EditTextModel::EndEdit() {
  editing_ = false;
  // Draw shows no caret of zero height. The drag timer is not stopped here; OnTimer stops it on
  // its first tick outside editing.
  caretRect_.width = caretRect_.height = 0;
  anchor_ = -1;
  RefreshEditor();
}

void EditTextModel::GetSelection(long* from, long* to) const {
  const bool selected = anchor_ != -1;
  if (from) *from = selected ? selectionStart_ : -1;
  if (to) *to = selected ? selectionEnd_ : -1;
}

wxString EditTextModel::GetStringSelection() const {
  if (anchor_ == -1) return wxString();
  return text_.Mid(selectionStart_, selectionEnd_ - selectionStart_);
}

void EditTextModel::SetInsertionPoint(long pos) {
  const long n = static_cast<long>(text_.length());
  caret_ = (pos < 0 || pos > n) ? n : pos;
  anchor_ = -1;
}

void EditTextModel::SetSelectionFromAnchor() {
  // The anchor stays put while the caret moves, so either may be the smaller: anchor 4 and caret 1
  // select 1 to 4.
  selectionStart_ = std::min(anchor_, caret_);
  selectionEnd_ = std::max(anchor_, caret_);
}

void EditTextModel::EraseSelection() {
  text_.erase(static_cast<size_t>(selectionStart_),
              static_cast<size_t>(selectionEnd_ - selectionStart_));
  caret_ = selectionStart_;
  anchor_ = -1;
}

// ---------------------------------------------------------------------------------------------
// Geometry

void EditTextModel::SetRect(const wxRect& r) {
  rect_ = r;
  EnsureCaretVisible();
  if (OwnerHasFocus()) {
    caretRect_.y = 0;
    caretRect_.height = r.height;
    UpdateCaretRect();
  }
}

void EditTextModel::FontChanged() {
  if (OwnerHasFocus()) {
    caretRect_.y = 0;
    caretRect_.height = rect_.height;
    UpdateCaretRect();
  }
}

int EditTextModel::PrefixedWidth(long index) const {
  return TextWidth(shownText_.Left(prefix_.length() + static_cast<size_t>(index)));
}

void EditTextModel::EnsureCaretVisible() {
  const int w = TextWidth(shownText_);
  const int b = rect_.width;
  if (w < b) {
    // A negative offset shifts the text right. For a text 40 wide in a rectangle of 100, right
    // alignment gives -60, centre -30 and left -1.
    const int align = style_ & (EDITTEXT_ALIGN_RIGHT | EDITTEXT_ALIGN_CENTRE);
    if (align == EDITTEXT_ALIGN_RIGHT)
      scrollOffset_ = w - b;
    else if (align == EDITTEXT_ALIGN_CENTRE)
      scrollOffset_ = (w - b) / 2;
    else
      scrollOffset_ = -1;
  } else if (scrollOffset_ < -1) {
    scrollOffset_ = -1;
  } else if (w - scrollOffset_ < b) {
    // Closes the gap at the right after the text shrank: text width 150, rectangle 100 and offset
    // 80 give 50.
    scrollOffset_ = w - b;
  }

  const int x = PrefixedWidth(caret_);
  int cw = 0;
  if (!insertMode_ && caret_ < static_cast<long>(text_.length()))
    cw = TextWidth(wxString(text_[static_cast<size_t>(caret_)]));
  // The caret's visibility wins over the offset chosen above. At x 30 with offset 45 it lies off
  // the left, so the offset becomes 29, which leaves one pixel for the insert caret.
  if (x + cw - scrollOffset_ > b)
    scrollOffset_ = x + cw - b;
  else if (x - scrollOffset_ <= 0)
    scrollOffset_ = x - 1;
}

void EditTextModel::UpdateCaretRect() {
  const int x = PrefixedWidth(caret_);
  if (insertMode_) {
    caretRect_.x = x - scrollOffset_ - 1;
    caretRect_.width = 1;
  } else {
    caretRect_.x = x - scrollOffset_;
    // Overwrite mode covers the character at the caret; past the last one the width is 0 and Draw
    // shows nothing.
    if (text_.empty())
      caretRect_.width = CharWidth();
    else if (caret_ < static_cast<long>(text_.length()))
      caretRect_.width = TextWidth(wxString(text_[static_cast<size_t>(caret_)]));
    else
      caretRect_.width = 0;
  }
}

int EditTextModel::HitTest(const wxPoint& pt, bool insideOnly) const {
  if (insideOnly && !rect_.Contains(pt)) return -1;
  if (text_.empty()) return 0;
  const int g = pt.x + scrollOffset_ - rect_.x;
  // Halves the character range instead of measuring each one. With four characters 10 wide, no
  // prefix and g 27, lo goes to 2 and n to 1; 27 lies past the middle of 20 to 30, so the result
  // is 3. Points over the prefix or suffix end at 0 or the text length.
  long lo = static_cast<long>(prefix_.length());
  long n = static_cast<long>(text_.length());
  auto w = [this](long m) { return TextWidth(shownText_.Left(static_cast<size_t>(m))); };
  while (n > 1) {
    const long h = n / 2;
    if (g < w(lo + h)) {
      n = h;
    } else {
      lo += h;
      n -= h;
    }
  }
  const int k0 = w(lo), k1 = w(lo + 1);
  const long result = (g - k0 < (k1 - k0) / 2) ? lo : lo + 1;
  return static_cast<int>(result - static_cast<long>(prefix_.length()));
}

// ---------------------------------------------------------------------------------------------
// Keys

void EditTextModel::Navigate(bool forward, bool fromTab, bool fromEnter) {
  if (!fromTab && !fromEnter && (style_ & EDITTEXT_ARROW_NAVIGATION) == 0) return;
  SendNavigation(forward, fromTab, fromTab ? NAV_TAB : fromEnter ? NAV_ENTER : NAV_OTHER);
}

void EditTextModel::Finish() {
  RebuildShown();
  EnsureCaretVisible();
  RefreshEditor();
}

bool EditTextModel::IsWordChar(wxChar c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void EditTextModel::WordLeft() {
  // Needs 0 < caret_ < length, which OnKey ensures by stepping once first. Testing both neighbours
  // lets a single separator be crossed: in "foo bar" from 7 the caret steps to 6 and stops at 4;
  // the next press steps to 3 and runs to 0.
  const wxChar c = text_[static_cast<size_t>(caret_)];
  const bool word = IsWordChar(c) || IsWordChar(text_[static_cast<size_t>(caret_ - 1)]);
  while (caret_ > 0 && IsWordChar(text_[static_cast<size_t>(caret_ - 1)]) == word) --caret_;
}

void EditTextModel::WordRight() {
  const long n = static_cast<long>(text_.length());
  const wxChar c = text_[static_cast<size_t>(caret_ - 1)];
  const bool word = IsWordChar(c) || IsWordChar(text_[static_cast<size_t>(caret_)]);
  while (caret_ < n && IsWordChar(text_[static_cast<size_t>(caret_)]) == word) ++caret_;
}

EditTextModel::Outcome EditTextModel::OnKey(int key, bool isChar, int modifiers,
                                            wxChar unicode) {
  if (!editing_) return Outcome::Skip;
  const bool commandAlone = modifiers == wxMOD_CMD;
  const bool command = (modifiers & wxMOD_CMD) != 0;
  const bool shift = (modifiers & wxMOD_SHIFT) != 0;
  const bool selected = anchor_ != -1;
  const long n = static_cast<long>(text_.length());

  if (key == 'V' && commandAlone && clipboardEnabled_) {
    wxString pasted;
    if (ReadClipboard(&pasted)) WriteText(pasted);
    Finish();
    return Outcome::Consumed;
  }
  if (key == 'C' && commandAlone && selected && clipboardEnabled_) {
    const wxString s = GetStringSelection();
    if (!s.empty()) WriteClipboard(s);
    Finish();
    return Outcome::Consumed;
  }
  if (key == WXK_TAB && tabNavigation_) {
    Navigate(!shift, true, false);
    Finish();
    return Outcome::Consumed;
  }
  // Enter acts on the character event only; its key-down is skipped further down, so one press
  // sends one request.
  if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && isChar) {
    if (style_ & EDITTEXT_PASS_ENTER) return Outcome::Skip;
    Navigate(true, false, true);
    Finish();
    return Outcome::Consumed;
  }
  if (key == WXK_DELETE || key == WXK_NUMPAD_DELETE) {
    if (selected) {
      EraseSelection();
    } else {
      if (caret_ == n) return Outcome::Skip;
      text_.erase(static_cast<size_t>(caret_), 1);
    }
    // The owner's handler runs here and may set a new value; Finish then lays out whatever text is
    // left.
    SendTextUpdated();
    Finish();
    return Outcome::Consumed;
  }
  if (key == WXK_BACK) {
    if (selected) {
      EraseSelection();
      SendTextUpdated();
      Finish();
      return Outcome::Consumed;
    }
    if (caret_ > 0) {
      --caret_;
      text_.erase(static_cast<size_t>(caret_), 1);
      SendTextUpdated();
      anchor_ = -1;
      Finish();
      return Outcome::Consumed;
    }
    if (text_.empty() && (style_ & EDITTEXT_BACKSPACE_NAVIGATION)) {
      Navigate(false, false, false);
      anchor_ = -1;
      Finish();
      return Outcome::Consumed;
    }
    anchor_ = -1;
    return Outcome::Skip;
  }
  if (key == WXK_INSERT) {
    insertMode_ = !insertMode_;
    Finish();
    return Outcome::Consumed;
  }
  if (key == WXK_LEFT) {
    if (!shift && selected) {
      caret_ = selectionStart_;
      anchor_ = -1;
    } else if (caret_ == 0) {
      Navigate(false, false, false);
    } else {
      // The anchor must be set before the caret moves, or the first step would select nothing.
      if (shift && !selected) anchor_ = caret_;
      --caret_;
      if (command && caret_ > 0) WordLeft();
      if (shift) SetSelectionFromAnchor();
    }
    Finish();
    return Outcome::Consumed;
  }
  if (key == WXK_RIGHT) {
    if (!shift && selected) {
      caret_ = selectionEnd_;
      anchor_ = -1;
    } else if (caret_ == n) {
      Navigate(true, false, false);
    } else {
      if (shift && !selected) anchor_ = caret_;
      ++caret_;
      if (command && caret_ < n) WordRight();
      if (shift) SetSelectionFromAnchor();
    }
    Finish();
    return Outcome::Consumed;
  }
  if (key == WXK_HOME) {
    if (!shift && selected) {
      caret_ = 0;
      anchor_ = -1;
    } else {
      if (caret_ == 0) return Outcome::Skip;
      if (shift) {
        if (!selected) anchor_ = caret_;
        caret_ = 0;
        SetSelectionFromAnchor();
      } else {
        caret_ = 0;
      }
    }
    Finish();
    return Outcome::Consumed;
  }
  if (key == WXK_END) {
    if (!shift && selected) {
      caret_ = n;
      anchor_ = -1;
    } else {
      if (caret_ == n) return Outcome::Skip;
      if (shift) {
        if (!selected) anchor_ = caret_;
        caret_ = n;
        SetSelectionFromAnchor();
      } else {
        caret_ = n;
      }
    }
    Finish();
    return Outcome::Consumed;
  }
  // Key-downs not handled above are skipped so that their character events arrive, which carry the
  // text.
  if (!isChar) return Outcome::Skip;
  if (!IsNonPrintable(key)) {
    InsertChar(unicode);
    anchor_ = -1;
  }
  Finish();
  return Outcome::Consumed;
}

// ---------------------------------------------------------------------------------------------
// Mouse and drag scrolling

EditTextModel::Outcome EditTextModel::OnMouse(MouseKind kind, const wxPoint& p) {
  switch (kind) {
    case MouseKind::LeftDown: {
      if (OwnerHasCapture()) return Outcome::Skip;
      const int i = HitTest(p, true);
      // Editing need not be on yet: the press that leads the owner to start it also sets the caret
      // and arms the drag.
      if (i >= 0) {
        caret_ = i;
        anchor_ = -1;
        RefreshEditor();
        CaptureOwnerMouse();
        dragging_ = true;
      }
      // The owner sees the press too: it starts editing or takes the focus there.
      return Outcome::Skip;
    }
    case MouseKind::Motion: {
      if (!dragging_ || !editing_) return Outcome::Skip;
      const int w = TextWidth(shownText_);
      if (p.x < rect_.x) {
        if (scrollOffset_ > -1) {
          // Farther out scrolls faster, from 1 to 5 pixels a tick: 45 pixels to the left gives 45
          // / 20 + 1 = 3, stored as -3.
          dragStep_ = -std::min((rect_.x - p.x) / 20 + 1, 5);
          if (!IsDragTimerRunning()) StartDragTimer();
        }
      } else if (p.x > rect_.x + rect_.width) {
        if (scrollOffset_ < w - rect_.width) {
          dragStep_ = std::min((p.x + 1 - rect_.x - rect_.width) / 20 + 1, 5);
          if (!IsDragTimerRunning()) StartDragTimer();
        }
      } else {
        StopDragTimer();
        const int i = HitTest(p, false);
        if (i != caret_) {
          // With no selection yet, the caret's old place becomes the fixed end of the new one.
          if (anchor_ == -1) anchor_ = caret_;
          caret_ = i;
          SetSelectionFromAnchor();
          RefreshEditor();
        }
      }
      return Outcome::Consumed;
    }
    case MouseKind::LeftUp:
      if (!dragging_) return Outcome::Skip;
      ReleaseOwnerMouse();
      dragging_ = false;
      StopDragTimer();
      return Outcome::Consumed;
    case MouseKind::LeftDClick:
      if (!editing_ || !rect_.Contains(p)) return Outcome::Skip;
      if (!text_.empty()) {
        caret_ = static_cast<long>(text_.length());
        anchor_ = 0;
        SetSelectionFromAnchor();
        RefreshEditor();
      }
      return Outcome::Consumed;
    case MouseKind::Other:
      break;
  }
  return Outcome::Skip;
}

EditTextModel::Outcome EditTextModel::OnMouseCaptureLost() {
  if (!dragging_) return Outcome::Skip;
  ReleaseOwnerMouse();
  // Later motion is ignored from here on, while caret and anchor stay, so the selection made so
  // far survives.
  dragging_ = false;
  return Outcome::Consumed;
}

void EditTextModel::OnTimer() {
  if (!editing_) {
    StopDragTimer();
    return;
  }
  scrollOffset_ += dragStep_;
  const int w = TextWidth(shownText_);
  // A step can overshoot: offset 3 with step -5 gives -2, which is set to the resting offset -1
  // and ends the scrolling.
  if (scrollOffset_ < 0) {
    scrollOffset_ = -1;
    StopDragTimer();
  } else if (scrollOffset_ >= w - rect_.width) {
    scrollOffset_ = w - rect_.width;
    StopDragTimer();
  }
  // The edge on the scrolling side stands in for the pointer, so the selection grows as text moves
  // past it.
  const wxPoint q = dragStep_ > 0 ? wxPoint(rect_.x + rect_.width - 1, rect_.y)
                                  : wxPoint(rect_.x, rect_.y);
  const int i = HitTest(q, false);
  if (i != caret_) {
    if (anchor_ == -1) anchor_ = caret_;
    caret_ = i;
    SetSelectionFromAnchor();
  }
  RefreshEditor();
}
