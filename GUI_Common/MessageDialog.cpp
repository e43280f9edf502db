#include "MessageDialog.h"

#include <wx/accel.h>
#include <wx/dcbuffer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "BitmapUtils.h"
#include "DialogButtonPanel.h"
#include "KitArtData.h"
#include "KitToolTips.h"
#include "Localizer/Localizer.h"
#include "TextCtrl.h"
#include "TextWrap.h"

namespace {

// Commands of the dialog's accelerator table.
enum { kCmdEscape = 0, kCmdReturn = 1, kCmdEnter = 2 };

}  // namespace

TAV_MESSAGE_DIALOG_BEGIN

wxBEGIN_EVENT_TABLE(MessageDialog, DialogBase)
  EVT_BUTTON(wxID_YESTOALL, MessageDialog::OnButton)
  EVT_BUTTON(wxID_YES, MessageDialog::OnButton)
  EVT_BUTTON(wxID_NO, MessageDialog::OnButton)
  EVT_BUTTON(wxID_NOTOALL, MessageDialog::OnButton)
  EVT_MENU(kCmdReturn, MessageDialog::OnAccelerator)
  EVT_MENU(kCmdEnter, MessageDialog::OnAccelerator)
  EVT_MENU(kCmdEscape, MessageDialog::OnAccelerator)
  EVT_NAVIGATION_KEY(MessageDialog::OnTextNavigation)
wxEND_EVENT_TABLE()

MessageDialog::MessageDialog(wxWindow* parent, const wxString& title, const wxString& message, int style_)
    : style(style_) {
#ifdef TAV_MESSAGE_DIALOG_PALETTE_FRAME
  DialogBase::Create(parent, wxID_ANY, wxNullBitmap, title, FrameStyleTextTitle, wxDefaultPosition, wxDefaultSize, 0);
#else
  DialogBase::Create(parent, wxID_ANY, wxNullBitmap, title, true, wxDefaultPosition, wxDefaultSize);
#endif
  SetBackgroundColour(wxColour(233, 233, 233));
  CreateTwoToneAlphaBitmap(icon, kitart::messageAttention, 1.0);

  messageText = new wxStaticText(this, wxID_ANY, message, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  messageText->SetForegroundColour(wxColour(1, 1, 1));
  messageText->SetFont(GetFont());
  if (style == 6) textField = new TextCtrl(this, wxID_ANY, wxString(), 0);

  auto tr = [](const char* key) { return Localizer::Translate(key); };
  DialogButtonDesc ok(kDlgOK, style == 6 ? wxID_YES : wxID_OK, tr("@CommonCtrl.DialogButtons.OK.Label"), "", true);
  DialogButtonDesc cancel(kDlgCancel, wxID_CANCEL, tr("@CommonCtrl.DialogButtons.Cancel.Label"), "", true);
  DialogButtonDesc yes(kDlgYes, wxID_YES, tr("@CommonCtrl.DialogButtons.Yes.Label"), "", true);
  DialogButtonDesc no(kDlgNo, wxID_NO, tr("@CommonCtrl.DialogButtons.No.Label"), "", true);
  DialogButtonDesc notAgain(kDlgNotAgain, wxID_ANY, tr("@CommonCtrl.DialogButtons.NotAgain.Label"), "", true);
  DialogButtonDescMap map;
  switch (style) {
    case 0: map[kDlgOK] = &ok; break;
    case 1: map[kDlgOK] = &ok; map[kDlgNotAgain] = &notAgain; break;
    case 2: map[kDlgOK] = &ok; map[kDlgCancel] = &cancel; break;
    case 3: map[kDlgOK] = &ok; map[kDlgCancel] = &cancel; map[kDlgNotAgain] = &notAgain; break;
    case 4: map[kDlgYes] = &yes; map[kDlgNo] = &no; break;
    case 5: map[kDlgYes] = &yes; map[kDlgNo] = &no; map[kDlgNotAgain] = &notAgain; break;
    case 6: map[kDlgOK] = &ok; map[kDlgCancel] = &cancel; break;
    default: break;  // no buttons: only Escape or the close box end it
  }
  buttons = new DialogButtonPanel(this, map, 2);

  const int iconW = icon.IsOk() ? icon.GetWidth() : 38, iconH = icon.IsOk() ? icon.GetHeight() : 38;
  auto* messageRow = new wxBoxSizer(wxHORIZONTAL);
  messageRow->Add(style == 6 ? 0 : iconW + 17, iconH);
  messageRow->Add(messageText, 1);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(1, 22, 0, wxEXPAND);
  column->Add(messageRow, 0, wxEXPAND);
  if (textField) {
    column->Add(10, 10);
    column->Add(textField, 1, wxEXPAND);
  }
  column->Add(1, 30, 0, wxEXPAND);
  auto* content = new wxBoxSizer(wxHORIZONTAL);
  content->Add(17, 1, 0, wxEXPAND);
  content->Add(column, 1, wxEXPAND);
  content->Add(17, 1, 0, wxEXPAND);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(content, 1, wxEXPAND);
  top->Add(buttons, 0, wxEXPAND);
#ifdef TAV_MESSAGE_DIALOG_PALETTE_FRAME
  SetFrameSizer(top);
#else
  SetSizer(top);
#endif
  Layout();
  // Wrap at the width the first layout gave the whole content row (margins and icon gap included),
  // then fit: the box grows by those to hold the wrapped lines.
  const int wrapWidth = content->GetSize().x;
  if (wrapWidth > 0) GUI_Common::WrapLabel(messageText, wrapWidth);
  GetSizer()->Fit(this);
  // On the screen, not on the parent: a parent near an edge would push the box off it.
  CentreOnScreen(wxBOTH);
  if (textField) textField->SetFocus();

  wxAcceleratorEntry keys[3];
  keys[0].Set(wxACCEL_NORMAL, WXK_RETURN, kCmdReturn);
  keys[1].Set(wxACCEL_NORMAL, WXK_NUMPAD_ENTER, kCmdEnter);
  keys[2].Set(wxACCEL_NORMAL, WXK_ESCAPE, kCmdEscape);
  SetAcceleratorTable(wxAcceleratorTable(3, keys));
}

int MessageDialog::AskText(wxWindow* parent, const wxString& title, const wxString& message, wxString& text) {
  kittips::Enable(false);
  auto* dialog = new MessageDialog(parent, title, message, 6);
  dialog->SetText(text);
  const int result = dialog->ShowModal();
  text = dialog->GetText();
  dialog->Destroy();
  kittips::Enable(true);
  return result;
}

int MessageDialog::ShowModal() {
  // Keys reach the accelerators only through a window with the focus; the self-drawn buttons take
  // none, so without a text field the dialog itself takes it once shown.
  if (!textField)
    CallAfter([this] {
      if (!IsShown()) return;
      SetCanFocus(true);
      wxWindow::SetFocus();  // the dialog itself, not a child the container would pick
    });
  return wxDialog::ShowModal();
}

void MessageDialog::SetText(const wxString& text) {
  if (textField) textField->SetValue(text);
}

wxString MessageDialog::GetText() const { return textField ? textField->GetValue() : wxString(); }

void MessageDialog::PaintBackground(wxDC& dc, const wxRect& rect) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.DrawRectangle(rect);
  if (style != 6 && icon.IsOk()) dc.DrawBitmap(icon, rect.x + 18, rect.y + 20, true);
}

void MessageDialog::OnButton(wxCommandEvent& event) { EndModal(event.GetId()); }

void MessageDialog::OnAccelerator(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kCmdEscape:
      EndModal(style >= 4 && style <= 6 ? wxID_NO : wxID_CANCEL);
      return;
    case kCmdReturn:
    case kCmdEnter:
      // The key stands for Yes, the do-not-show-again box included.
      if (style == 4 || style == 5)
        EndModal(buttons->AffirmativeId(wxID_YES));
      else if (style == 6 && textField && FindFocus() == textField)
        EndModal(wxID_OK);
      return;  // consumed in every style
    default:
      event.Skip();
  }
}

void MessageDialog::OnTextNavigation(wxNavigationKeyEvent& event) {
  if (textField && event.GetEventObject() == textField && event.GetId() == 2) {
    EndModal(wxID_OK);
    return;
  }
  // Tab and the rest: the toolkit's own navigation.
  event.Skip();
}

TAV_MESSAGE_DIALOG_END
