// Bringing the current process to the front, and the host's window.
#pragma once

#include <functional>

#include "pl/api.h"

namespace pl {

// Records "ActivateCurrentProcess" (pl::test::Calls), then runs the host's activation hook if one
// is installed. The host raises its own window there; without a hook nothing else happens.
PL_API void ActivateCurrentProcess();

// Installs the host's activation hook (an empty function removes it).
PL_API void SetActivationHook(std::function<void()> hook);

// The host's window that the plug-in's modal windows stand over: an X window id, 0 for none. A
// host that runs the plug-in in a process of its own names its window here for each call, so that
// the plug-in's dialog belongs to it as a dialog of the host's own process would (the window
// manager keeps it above that window). Any thread.
PL_API void SetHostWindow(unsigned long window);
PL_API unsigned long HostWindow();

}  // namespace pl
