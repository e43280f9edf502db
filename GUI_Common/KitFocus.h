#pragma once
// The keyboard in the kit's windows has one owner: the kit. The toolkit leaves Tab to the platform
// here, whose traversal knows nothing of the kit's controls (a slider it reaches does not edit, a
// label takes the keys and shows nothing), and the toolkit's idea of the focus can part from the
// platform's (a click on a window whose platform widget refuses the focus leaves the toolkit
// reporting that window while the keys still reach the control that had them). So in every window
// the kit owns, Tab and Shift+Tab move the focus through the kit's own traversal, whatever window
// has the keyboard, and a press anywhere that the pressed window does not take the keyboard for
// gives it to the top-level window: editing elsewhere ends, and what the toolkit reports as focused
// is what the keys reach.
#include <vector>

class wxWindow;

namespace kitfocus {

// The stops of the Tab cycle of the top-level window `top`, in page order (the children, depth
// first): those of the toolkit's own traversal, shown, enabled windows that accept the focus and
// hold no focusable window, reached through windows that all accept it from the keyboard, whose
// platform widget takes it.
std::vector<wxWindow*> Stops(wxWindow* top);

// Gives the focus to the stop after (or before) `from` in its top-level window, wrapping around at
// either end, through the stop's SetFocusFromKbd (a slider then edits its value, all selected), and
// scrolls every scrolling panel around the stop so that it shows. `from` need not be a stop itself;
// the top-level window itself (nothing inside it has the keyboard) goes to the first or last stop.
// False when the window has no stop to move to.
bool MoveFocus(wxWindow* from, bool forward);

// Makes the kit the owner of the keyboard in the top-level window of `w` (once per window; the
// window may have been made already or be on its way). The kit's own windows and every window that
// holds a kit control that takes the keyboard are owned.
void OwnKeyboard(wxWindow* w);
bool OwnsKeyboard(const wxWindow* top);

// Gives `w` the keyboard. A window whose platform widget refuses the focus would only seem to have
// it: its top-level window takes the keyboard instead.
void GiveFocus(wxWindow* w);

// A control that takes Tab itself while it has the keyboard says so: it offers its parent the
// navigation request, as its own rules have it, and moves the focus through MoveFocus when the
// parent does not act on it. Tab in any other window of an owned window goes straight to MoveFocus.
class TakesTab {
 public:
  virtual ~TakesTab() = default;
  virtual bool TakesTabNow() const = 0;
};

// A panel that scrolls its content: shows the part of it where `w`, a window inside, lies.
class ScrollsIntoView {
 public:
  virtual ~ScrollsIntoView() = default;
  virtual void ScrollIntoView(wxWindow* w) = 0;
};

}  // namespace kitfocus
