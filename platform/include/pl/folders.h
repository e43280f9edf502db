// The user's and the system's folders, after the XDG base-directory rules.
//
// Every function reads the environment at the call, so a test that points HOME and the XDG
// variables at a temporary folder sees the change at once. Paths carry no trailing "/". A relative
// XDG value is ignored, as the XDG rules ask.
#pragma once

#include <string>

#include "pl/api.h"

namespace pl {

// $HOME, else the password database's home of the current user, else "/".
PL_API std::string HomeDir();

// $XDG_CONFIG_HOME, default $HOME/.config: the user's preference folder.
PL_API std::string UserConfigDir();

// The first absolute entry of $XDG_CONFIG_DIRS (colon-separated), default /etc/xdg: the system's
// preference folder.
PL_API std::string SystemConfigDir();

// $XDG_DATA_HOME, default $HOME/.local/share: the base of the user's data folders.
PL_API std::string UserDataDir();

}  // namespace pl
