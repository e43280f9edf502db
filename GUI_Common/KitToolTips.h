// Switching the toolkit's tooltips off while a box or a window of the program is up, as the
// toolkit's own switch does on other ports: on this one it neither hides a tooltip already shown
// (the one of the button that opened the box stays over it) nor keeps the windows behind from
// showing theirs.
#pragma once

namespace kittips {

// Off: the shown tooltip is hidden and the windows shown now show none until switched on again.
// Calls nest: tooltips come back with the "on" that matches the first "off".
void Enable(bool on);

// Whether a tooltip is on the screen now.
bool AnyShown();

}  // namespace kittips
