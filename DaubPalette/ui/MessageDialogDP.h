// The palette's warning box: a tool-framed dialog with the attention sign, one wrapped message, an
// etched line and an OK button. The caller shows it modally and destroys it; the result is wxID_OK
// after OK, Return or keypad Enter, wxID_CANCEL after Escape.
#pragma once

#include <wx/bitmap.h>

#include "PaletteDialogBase.h"

class wxStaticText;

namespace daub {

class MessageDialogDP : public DialogBase {
 public:
  // The third argument has no effect.
  MessageDialogDP(wxWindow* parent, const wxString& message, int ignored);
  ~MessageDialogDP() override = default;

  void PaintBackground(wxDC& dc, const wxRect& inner) override;
  // Takes the keyboard once shown.
  int ShowModal() override;
  wxStaticText* GetMessageText() const { return messageText; }

 private:
  void Build(wxWindow* parent, const wxString& message);
  void OnOK(wxCommandEvent& event) { EndModal(event.GetId()); }
  void OnKey(wxCommandEvent& event);

  wxBitmap icon;
  wxStaticText* messageText = nullptr;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace daub
