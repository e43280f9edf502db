// The host application's own colour picker, run from inside a toolkit modal loop: an invisible
// dialog whose ShowModal queues a start event, calls the host's colour services when the loop
// handles it and ends the loop with their answer. The main dialog stays disabled behind it. It is
// in no window list, and a request to close it is refused: only the host's picker ends it.
//
// Results: 0 a colour was chosen (the array holds it); -128 the user cancelled; anything else the
// colour services' error, such as -1715 without services. Without a filter record or array the
// dialog ends at once with 0 and the array is left alone.
#pragma once

#include <cstdint>

#include <wx/dialog.h>

#include "pl/filter_abi.h"

class PSColourPickerDialogMac : public wxDialog {
 public:
  static constexpr int kStartId = 1000;

  // colour: the caller's four components, read as the start colour and overwritten with the
  // chosen one; colourSpace: the host colour space of the components (0 RGB).
  PSColourPickerDialogMac(wxWindow* parent, FilterRecord* record, int16_t colourSpace, int16_t* colour);

  int ShowModal() override;

 private:
  void OnStart(wxCommandEvent& event);

  FilterRecord* filterRecord;  // not owned
  int16_t* colour;             // not owned
  int16_t colourSpace;

  wxDECLARE_EVENT_TABLE();
};
