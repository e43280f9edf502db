#pragma once
// Number texts of the parameter model (the readers are in ValueTexts.h). The formatter works in the
// C locale, whatever locale the toolkit or the host has set for the process.

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "ValueTexts.h"

namespace tav_params {

// printf in the C locale.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// UTF-8 bytes of a toolkit string.
std::string ToUtf8(const wxString& text);

}  // namespace tav_params
