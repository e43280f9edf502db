#include "HostColourPicker.h"

#include <gtk/gtk.h>
#include <wx/frame.h>  // wxFRAME_NO_TASKBAR, which the dialog takes too

#include "HostBitmaps.h"

wxBEGIN_EVENT_TABLE(PSColourPickerDialogMac, wxDialog)
  EVT_COMMAND(PSColourPickerDialogMac::kStartId, wxEVT_COMMAND_ENTER, PSColourPickerDialogMac::OnStart)
wxEND_EVENT_TABLE()

PSColourPickerDialogMac::PSColourPickerDialogMac(wxWindow* parent, FilterRecord* record, int16_t space,
                                                 int16_t* components)
    : wxDialog(parent, wxID_ANY, "Colorpicker", wxPoint(0, 0), wxSize(0, 0), wxBORDER_NONE | wxFRAME_NO_TASKBAR,
               "dialog"),
      filterRecord(record),
      colour(components),
      colourSpace(space) {
  // Only the host's picker ends it. A close request (a window list's, a pager's) would end the loop
  // under the picker, or before the picker opens: the picker's answer would then end a loop that is
  // over, and a picker that never opened would leave no answer at all.
  // Nobody sees it, so it never holds the keyboard: a window manager may map it after the picker
  // (its map is not waited for), and giving it the focus then would send a person's Escape or close
  // to a window nobody sees, leaving the picker up.
  gtk_window_set_accept_focus(GTK_WINDOW(m_widget), FALSE);
  gtk_window_set_focus_on_map(GTK_WINDOW(m_widget), FALSE);
  Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) {
    if (event.CanVeto())
      event.Veto();
    else
      event.Skip();
  });
}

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
