#include "HostColourPicker.h"

#include "HostBitmaps.h"

wxBEGIN_EVENT_TABLE(PSColourPickerDialogMac, wxDialog)
  EVT_COMMAND(PSColourPickerDialogMac::kStartId, wxEVT_COMMAND_ENTER, PSColourPickerDialogMac::OnStart)
wxEND_EVENT_TABLE()

PSColourPickerDialogMac::PSColourPickerDialogMac(wxWindow* parent, FilterRecord* record, int16_t space,
                                                 int16_t* components)
    : wxDialog(parent, wxID_ANY, "Colorpicker", wxPoint(0, 0), wxSize(0, 0), wxBORDER_NONE, "dialog"),
      filterRecord(record),
      colour(components),
      colourSpace(space) {}

int PSColourPickerDialogMac::ShowModal() {
  // Handled once the modal loop runs, so that the host's picker opens over a disabled dialog.
  wxCommandEvent start(wxEVT_COMMAND_ENTER, kStartId);
  AddPendingEvent(start);
  return wxDialog::ShowModal();
}

void PSColourPickerDialogMac::OnStart(wxCommandEvent&) {
  int result = 0;
  if (filterRecord && colour) result = ChooseHostColor(filterRecord, colourSpace, colour);
  EndModal(result);
}
