// Where the dialog bases of both plug-ins keep a dialog's rectangle: the keys prefix + "DialogX",
// "DialogY", "DialogWidth", "DialogHeight", "DisplayWidth" and "DisplayHeight" of a
// configuration, and the display arrangement a stored rectangle is restored into.
#pragma once

#include <optional>

#include <wx/config.h>
#include <wx/gdicmn.h>

#include "DialogGeometry.h"

namespace dialogstore {

// One stored value: set when the key is there, else cleared.
void ReadValue(wxConfigBase* config, const wxString& key, std::optional<long long>& out);
// The rectangle and the display size as stored; nothing without a configuration.
dialoggeom::Stored Read(wxConfigBase* config, const wxString& prefix);
// Writes rect and the main display's size now.
void Write(wxConfigBase* config, const wxString& prefix, const wxRect& rect);

// The display arrangement now: the main display's size, its usable rectangle, every display's
// bounds (the main display alone when none is listed).
dialoggeom::Displays CurrentDisplays();

// Hands r out through the pointers that are not null, each held to the int range.
void HandOut(const dialoggeom::Rect& r, int* x, int* y, int* width, int* height);

}  // namespace dialogstore
