// Bringing the current process to the front.
#pragma once

#include <functional>

#include "pl/api.h"

namespace pl {

// Records "ActivateCurrentProcess" (pl::test::Calls), then runs the host's activation hook if one
// is installed. The host raises its own window there; without a hook nothing else happens.
PL_API void ActivateCurrentProcess();

// Installs the host's activation hook (an empty function removes it).
PL_API void SetActivationHook(std::function<void()> hook);

}  // namespace pl
