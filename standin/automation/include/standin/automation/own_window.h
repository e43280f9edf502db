// What this process asks of its X display: the window a person sees (for the dialogs of a filter's
// process to stand over), and whether the display is still there.
#ifndef STANDIN_AUTOMATION_OWN_WINDOW_H
#define STANDIN_AUTOMATION_OWN_WINDOW_H

#include <cstdint>

namespace standin {

// The topmost shown top-level window of this process on the X display of DISPLAY (toolkit windows
// carry their process id), as the window manager stacks them when one runs. 0 when there is none,
// or no display.
uint32_t OwnShownWindow();

// Whether the X display of DISPLAY takes a new connection now: false once its server has ended or
// cannot be reached, true while it lives (also when one client's connection to it was cut).
bool DisplayAnswers();

}  // namespace standin

#endif  // STANDIN_AUTOMATION_OWN_WINDOW_H
