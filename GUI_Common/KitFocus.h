#pragma once
// Moving the keyboard focus from the kit's controls. The toolkit leaves Tab to the platform here,
// and the platform's traversal runs only for a key that no control takes: a panel ignores the
// navigation requests that the slider and the text editor send for the Tab they take, and from a
// control that Tab passes by (a clicked list) the platform starts over at the top of the window.
// So the kit moves the focus itself, through the controls of the window in the order of the page.
class wxWindow;

namespace kitfocus {

// Gives the focus to the stop after (or before) `from` in its top-level window, wrapping around at
// either end, through the stop's SetFocusFromKbd (a slider then edits its value, all selected).
// The stops, in page order (the children, depth first), are those of the toolkit's own traversal:
// shown, enabled windows that accept the focus and hold no focusable window, reached through
// windows that all accept it from the keyboard, whose platform widget takes it. `from` need not be
// a stop itself. False when the window has no stop to move to.
bool MoveFocus(wxWindow* from, bool forward);

}  // namespace kitfocus
