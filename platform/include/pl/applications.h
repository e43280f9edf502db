// Installed applications: an application is a folder "<name>.app" holding Info.plist and a
// Resources/ folder with its PNG icons.
#pragma once

#include <string>

#include "pl/api.h"

namespace pl {

// The first "<name>.app" folder found in the folders of $PL_APPLICATION_DIRS (colon-separated;
// relative entries are ignored), as a path without a trailing "/"; "" when none holds it. A name
// with "/" or one of "", "." and ".." finds nothing.
PL_API std::string FindApplication(const std::string& name);

}  // namespace pl
