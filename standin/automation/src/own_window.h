// The window of this process that a person sees, for the dialogs of a filter's process to stand over.
#ifndef STANDIN_AUTOMATION_OWN_WINDOW_H
#define STANDIN_AUTOMATION_OWN_WINDOW_H

#include <cstdint>

namespace standin {

// The topmost shown top-level window of this process on the X display of DISPLAY (toolkit windows
// carry their process id), as the window manager stacks them when one runs. 0 when there is none,
// or no display.
uint32_t OwnShownWindow();

}  // namespace standin

#endif  // STANDIN_AUTOMATION_OWN_WINDOW_H
