// The palette's texts: the built-in DaubKit table, and the filling of texts with a placeholder.
#pragma once

#include <string>

#include <wx/string.h>

namespace daub {

// The built-in DaubKit table (48 keys, seven languages each), from its first '<'.
std::string BuiltInDaubKitTable();

// `text` with every "%s" replaced by `value`. Texts come from localisation files, which are
// outside input, so they are never used as a format: any other '%' stays as it is, and a "%s"
// inside the value is not filled again.
wxString FillText(const wxString& text, const wxString& value);

}  // namespace daub
