// The kit's modal message box: a light grey dialog with a round attention sign, a wrapped message,
// an optional one-line text field and the kit's button row. The style (0 to 6) chooses the buttons,
// the do-not-show-again box and the text field; the modal result is the toolkit's standard id of the
// answer (wxID_OK, wxID_CANCEL, wxID_YES, wxID_NO, wxID_YESTOALL, wxID_NOTOALL).
#pragma once

#include <wx/bitmap.h>

#include "KitPaintable.h"

// The frame the box sits on. The filter plug-in uses the kit's dialog base; the palette deliverable
// compiles this box once more (TAV_MESSAGE_DIALOG_PALETTE_FRAME) on the palette's own frame with a
// drawn text title, in the palette's namespace, so the two builds never share a symbol.
#ifdef TAV_MESSAGE_DIALOG_PALETTE_FRAME
#include "PaletteDialogBase.h"
#define TAV_MESSAGE_DIALOG_BEGIN namespace daub {
#define TAV_MESSAGE_DIALOG_END }
#else
#include "DialogBase.h"
#define TAV_MESSAGE_DIALOG_BEGIN
#define TAV_MESSAGE_DIALOG_END
#endif

class DialogButtonPanel;
class TextCtrl;
class wxStaticText;

TAV_MESSAGE_DIALOG_BEGIN

class MessageDialog : public DialogBase, public KitPaintable {
 public:
  MessageDialog() = default;
  MessageDialog(wxWindow* parent, const wxString& title, const wxString& message, int style);
  ~MessageDialog() override = default;

  // Asks for a line of text (style 6); the edited text is written back whatever the answer.
  static int AskText(wxWindow* parent, const wxString& title, const wxString& message, wxString& text);

  int ShowModal() override;
  void SetText(const wxString& text);
  wxString GetText() const;
  int GetStyle() const { return style; }
  TextCtrl* GetTextField() const { return textField; }
  DialogButtonPanel* GetButtonPanel() const { return buttons; }
  wxStaticText* GetMessageText() const { return messageText; }

  // Fills the dialog's background and draws the attention sign (not for style 6).
  void PaintBackground(wxDC& dc, const wxRect& rect) override;
  void PaintTo(wxDC& dc) override { PaintBackground(dc, wxRect(GetClientSize())); }

 private:
  void OnButton(wxCommandEvent& event);
  void OnAccelerator(wxCommandEvent& event);
  void OnTextNavigation(wxNavigationKeyEvent& event);

  TextCtrl* textField = nullptr;
  int style = 0;
  wxBitmap icon;
  wxStaticText* messageText = nullptr;
  DialogButtonPanel* buttons = nullptr;

  wxDECLARE_EVENT_TABLE();
};

TAV_MESSAGE_DIALOG_END
