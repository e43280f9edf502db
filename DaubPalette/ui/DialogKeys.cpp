#include "DialogKeys.h"

#include <wx/accel.h>
#include <wx/dialog.h>

namespace daub {

void SetDialogKeys(wxDialog* dialog, int acceptId, int escapeId) {
  wxAcceleratorEntry keys[3];
  keys[0].Set(wxACCEL_NORMAL, WXK_RETURN, acceptId);
  keys[1].Set(wxACCEL_NORMAL, WXK_NUMPAD_ENTER, acceptId);
  keys[2].Set(wxACCEL_NORMAL, WXK_ESCAPE, escapeId);
  dialog->SetAcceleratorTable(wxAcceleratorTable(3, keys));
}

void TakeKeyboardOnceShown(wxDialog* dialog) {
  // Pending calls go with the dialog, so a dialog destroyed first is never touched.
  dialog->CallAfter([dialog] {
    if (!dialog->IsShown()) return;
    dialog->SetCanFocus(true);
    dialog->wxWindow::SetFocus();  // the dialog itself, not a child the container would pick
  });
}

}  // namespace daub
