// The keys a person expects of the palette's modal boxes. Their buttons are self-drawn and take no
// focus, so the toolkit's own dialog keys (which reach only native buttons) do nothing there.
#pragma once

class wxDialog;

namespace daub {

// Return and keypad Enter send the menu command acceptId to the dialog, Escape the command
// escapeId (through its accelerator table).
void SetDialogKeys(wxDialog* dialog, int acceptId, int escapeId);

// Gives the dialog itself the keyboard once its modal run has shown it: keys reach its char hook
// and accelerators only through a window with the focus, which would otherwise stay with the
// palette. Called just before the modal run.
void TakeKeyboardOnceShown(wxDialog* dialog);

}  // namespace daub
