#pragma once
// The one-line text editor's model: text, caret, selection, scroll offset, the key table, the
// mouse drag and its scroll timer. It has no window and no device context: measuring, repainting,
// events, the clipboard, the mouse capture and the timer are reached through the hooks below, so
// the whole editing behaviour can be exercised without a display. `EditText` supplies the hooks.
#include <wx/defs.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

// Style bits of the editor.
enum {
  EDITTEXT_NO_CLIPBOARD = 0x001,          // Command+C / Command+V are ordinary keys
  EDITTEXT_ALIGN_RIGHT = 0x002,           // a text narrower than the rectangle sits at its right edge
  EDITTEXT_ALIGN_CENTRE = 0x004,          // ... or in its middle (with 0x002 as well: left)
  EDITTEXT_ARROW_NAVIGATION = 0x008,      // navigation not caused by Tab or Enter is sent at all
  EDITTEXT_DIGITS_HEIGHT = 0x010,         // heights measured on digits instead of "Xgf"
  EDITTEXT_PASS_ENTER = 0x020,            // Enter goes on to the owner
  EDITTEXT_TAB_NAVIGATION = 0x040,        // Tab and Shift+Tab move the focus
  EDITTEXT_NO_AUTO_ADVANCE = 0x080,       // a full field does not move the focus
  EDITTEXT_BACKSPACE_NAVIGATION = 0x100,  // Backspace in an empty field asks for the previous control
};


class EditTextModel {
 public:
  // Navigation request causes (the id of the navigation event).
  enum { NAV_OTHER = 0, NAV_TAB = 1, NAV_ENTER = 2 };
  // Result of a key or mouse event: whether it is passed on to the owner.
  enum class Outcome { Skip, Consumed };

  EditTextModel(const wxString& text, int maxLength, const wxRect& rect, int style,
                const wxString& prefix, const wxString& suffix);
  virtual ~EditTextModel() = default;

  // --- value ---
  const wxString& GetValue() const { return text_; }
  // Replaces the text silently; caret and selection are clamped to the new end.
  void SetValue(const wxString& value);
  void SetSuffix(const wxString& suffix);
  const wxString& GetShownText() const { return shownText_; }
  const wxString& GetPrefix() const { return prefix_; }
  const wxString& GetSuffix() const { return suffix_; }
  // Inserts at the caret or in place of the selection within the length limit; returns how many
  // characters went in. Always reports the edit to the owner, also when nothing fitted.
  int WriteText(const wxString& s);
  int InsertChar(wxChar c) { return WriteText(wxString(c)); }

  // --- editing state ---
  void BeginEdit(bool selectAll);
  void EndEdit();
  bool IsEditing() const { return editing_; }
  void GetSelection(long* from, long* to) const;
  wxString GetStringSelection() const;
  bool HasSelection() const { return anchor_ != -1; }
  void SetInsertionPoint(long pos);
  long GetCaret() const { return caret_; }
  long GetAnchor() const { return anchor_; }
  bool IsInsertMode() const { return insertMode_; }
  int GetStyle() const { return style_; }

  // --- geometry ---
  void SetRect(const wxRect& r);
  const wxRect& GetRect() const { return rect_; }
  int GetScrollOffset() const { return scrollOffset_; }
  const wxRect& GetCaretRect() const { return caretRect_; }
  // Index in the text of the character boundary nearest to pt.x; -1 when insideOnly and pt is
  // outside the rectangle.
  int HitTest(const wxPoint& pt, bool insideOnly) const;
  // Recomputes the caret's x and width.
  void UpdateCaretRect();

  // --- input ---
  // keyCode is the toolkit's key code, isChar tells a character event from a key-down,
  // modifiers uses the toolkit's bits (Command is wxMOD_CMD), unicode is the character of a character event.
  Outcome OnKey(int keyCode, bool isChar, int modifiers, wxChar unicode);
  enum class MouseKind { LeftDown, LeftUp, LeftDClick, Motion, Other };
  Outcome OnMouse(MouseKind kind, const wxPoint& p);
  Outcome OnMouseCaptureLost();
  void OnTimer();
  bool IsDragging() const { return dragging_; }
  int GetDragStep() const { return dragStep_; }

 protected:
  // Width of a string in the editor's font.
  virtual int TextWidth(const wxString& s) const = 0;
  // Width of "m": the caret width in overwrite mode while the text is empty.
  virtual int CharWidth() const = 0;
  virtual void RefreshEditor() = 0;
  virtual void SendTextUpdated() = 0;
  // Sends a navigation request with the given id; only called when it is to be sent.
  virtual void SendNavigation(bool forward, bool fromTab, int navId) = 0;
  // Reads text from the clipboard: false when it cannot be opened or holds no text.
  virtual bool ReadClipboard(wxString* text) = 0;
  virtual void WriteClipboard(const wxString& text) = 0;
  virtual bool OwnerHasCapture() const = 0;
  virtual void CaptureOwnerMouse() = 0;
  virtual void ReleaseOwnerMouse() = 0;
  virtual bool OwnerHasFocus() const = 0;
  virtual void StartDragTimer() = 0;
  virtual void StopDragTimer() = 0;
  virtual bool IsDragTimerRunning() const = 0;

  // Recomputes the scroll offset from the alignment and the caret.
  void EnsureCaretVisible();
  void Navigate(bool forward, bool fromTab, bool fromEnter);
  // Called when the font changed: caret height follows the owner's focus.
  void FontChanged();

 private:
  void RebuildShown() { shownText_ = prefix_ + text_ + suffix_; }
  int PrefixedWidth(long index) const;  // width of the first (prefix + index) shown characters
  void SetSelectionFromAnchor();
  void EraseSelection();
  void Finish();
  static bool IsWordChar(wxChar c);
  void WordLeft();
  void WordRight();

  wxString text_, prefix_, suffix_, shownText_;
  long caret_ = 0;
  int scrollOffset_ = -1;
  long anchor_ = -1, selectionStart_ = -1, selectionEnd_ = -1;
  bool insertMode_ = true;
  wxRect rect_;
  int maxLength_;
  wxRect caretRect_;
  bool dragging_ = false;
  int dragStep_ = 0;
  int style_;
  bool clipboardEnabled_;
  bool tabNavigation_;
  bool editing_ = false;
};
