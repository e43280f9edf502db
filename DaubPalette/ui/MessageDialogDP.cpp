/*
 * Shows a message beside an attention icon, with a single OK button. Building lays out the
 * controls, wraps the text to the width it was given and sizes the box around it. The icon is no
 * control: the layout keeps a gap for it, and the background painting fills that gap. Keyboard
 * answers arrive as menu commands and end the modal run with their own result.
 */
#include "MessageDialogDP.h"

#include <wx/dc.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "BitmapUtils.h"
#include "DialogKeys.h"
#include "KitArtData.h"
#include "Localizer/Localizer.h"
#include "Separator.h"
#include "TextualButton.h"
#include "TextWrap.h"

namespace daub {

namespace {

// Commands of the box's keys.
enum { kCmdAccept = wxID_HIGHEST + 1, kCmdEscape };

}  // namespace

wxBEGIN_EVENT_TABLE(MessageDialogDP, DialogBase)
  EVT_BUTTON(wxID_OK, MessageDialogDP::OnOK)
  EVT_MENU(kCmdAccept, MessageDialogDP::OnKey)
  EVT_MENU(kCmdEscape, MessageDialogDP::OnKey)
wxEND_EVENT_TABLE()

MessageDialogDP::MessageDialogDP(wxWindow* parent, const wxString& message, int) { Build(parent, message); }

void MessageDialogDP::Build(wxWindow* parent, const wxString& message) {
  // The window has to exist before the controls below can be made its children.
  DialogBase::Create(parent, wxID_ANY, PaletteTitleIcon(), wxString(), FrameStyleTool, wxDefaultPosition,
                     wxDefaultSize, 0);
  SetBackgroundColour(wxColour(237, 237, 235));
  CreateTwoToneAlphaBitmap(icon, kitart::messageAttention, 1.0);

  messageText = new wxStaticText(this, wxID_ANY, message, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  messageText->SetForegroundColour(wxColour(1, 1, 1));
  messageText->SetFont(GetFont());
  auto* separator = new Separator(this, wxID_ANY, 4, 3, wxDefaultPosition, wxDefaultSize, 0, "separator");
  auto* ok = new TextualButton(this, wxID_OK, Localizer::Translate("@CommonCtrl.DialogButtons.OK.Label"), "", 4,
                               "TxtBtn");

  const int iconW = icon.IsOk() ? icon.GetWidth() : 38, iconH = icon.IsOk() ? icon.GetHeight() : 38;
  auto* textRow = new wxBoxSizer(wxHORIZONTAL);
  // Room for the painted icon, with 38 pixels assumed when there is no bitmap. At that width the
  // gap is 55, and with the body's margin of 17 the text starts 72 pixels in.
  textRow->Add(iconW + 17, iconH);
  textRow->Add(messageText, 1);
  auto* textColumn = new wxBoxSizer(wxVERTICAL);
  textColumn->Add(1, 22, 0, wxEXPAND);
  textColumn->Add(textRow, 0, wxEXPAND);
  textColumn->Add(1, 30, 0, wxEXPAND);
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  body->Add(17, 1, 0, wxEXPAND);
  body->Add(textColumn, 1, wxEXPAND);
  body->Add(17, 1, 0, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // The only stretching item in the row, so it takes the spare width and pushes OK to the right.
  buttons->Add(5, 0, 1);
  buttons->Add(ok, 0, wxTOP | wxBOTTOM, 3);
  buttons->Add(5, 0);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(body, 1, wxEXPAND);
  outer->Add(separator, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
  outer->Add(buttons, 0, wxEXPAND);
  SetFrameSizer(outer);
  Layout();
  // Wrapped to the width the first layout gave the text, then fitted around the result.
  const int wrapWidth = messageText->GetSize().x;
  if (wrapWidth > 0) GUI_Common::WrapLabel(messageText, wrapWidth);
  // Has to come before the centring, which goes by the dialog's current size.
  GetSizer()->Fit(this);
  // On the screen, not on the palette: a palette near an edge would push the box off it.
  CentreOnScreen(wxBOTH);
  SetDefaultItem(ok);
  SetDialogKeys(this, kCmdAccept, kCmdEscape);
}

int MessageDialogDP::ShowModal() {
  // Queued ahead of the modal call, because that call returns only after the box has closed.
  TakeKeyboardOnceShown(this);
  return DialogBase::ShowModal();
}

void MessageDialogDP::OnKey(wxCommandEvent& event) {
  // Return and Enter answer as OK does; Escape, as everywhere, is no consent.
  EndModal(event.GetId() == kCmdEscape ? wxID_CANCEL : wxID_OK);
}

void MessageDialogDP::PaintBackground(wxDC& dc, const wxRect& r) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(128, 128, 128)));
  dc.DrawRectangle(r.x, r.y, r.width, 1);
  dc.DrawRectangle(r.x, r.y + r.height - 1, r.width, 1);
  dc.DrawRectangle(r.x, r.y + 1, 1, r.height - 2);
  dc.DrawRectangle(r.x + r.width - 1, r.y + 1, 1, r.height - 2);
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.DrawRectangle(r.x + 1, r.y + 1, r.width - 2, r.height - 1);
  // Drawn last, as the fill would cover it. The offsets place it in the gap left by the layout and
  // must change together with the spacers in Build.
  if (icon.IsOk()) dc.DrawBitmap(icon, r.x + 19, r.y + 21, true);
}

}  // namespace daub
