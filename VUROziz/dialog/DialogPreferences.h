// What the main dialog keeps between its uses, as plain functions that need no window: the
// favourites (in the file shared with the palette), the category tabs' digits and the end code of
// OK.
#pragma once

#include <wx/arrstr.h>
#include <wx/dynarray.h>
#include <wx/string.h>

namespace vuroziz {

// The favourites of the product's favourites file, which the palette shares (FavoritesFile.h):
// read from the system copy and the user's copy over it, written to the user's copy (false when
// it could not be written). *usersCopyRead, when given, is false when the user's copy is there but
// was not read (held by another program, or refused): that list is never written over it.
wxArrayString ReadFavourites(bool* usersCopyRead = nullptr);
bool WriteFavourites(const wxArrayString& ids);

// "CategoryTabs" as category numbers: one per character, a character that is not a digit is 0.
wxArrayInt CategoryDigits(const wxString& text);
// The filter browser's list for a tab of the category strip: tab 0 all filters (0), tabs 1 to 4
// the category of the digit (digit + 1), tab 6 the favourites (8), anything else 0. A tab without
// its digit shows all filters.
int BrowserListForTab(int tab, const wxArrayInt& digits);
// The settings dialog's order: the digits in their order, then every category 0 to 6 they miss.
wxArrayInt SettingsOrder(const wxArrayInt& digits);
// The title key of category number n (0 to 6), empty for any other number.
wxString CategoryTitleKey(int n);

// OK's end code: 5100 when the brush is disabled or the target layer is a smart object, else 5103
// when the "Layer" preference is not 0, else 5100.
int OkEndCode(bool brushDisabled, bool smartObject, long layerPreference);

// The colour model of a host image mode: 1 CMYK (4, 13), 2 grey (1, 10), 3 Lab (9, 12), else 0 RGB.
int ColourModelOfMode(int mode);

// The twin of an add-control-point button name: without its trailing "Small", or with it added.
wxString TwinButtonName(const wxString& name);

// A control name "filterId.path" split at its first "."; false when it holds no "::" or no ".".
bool SplitControlName(const wxString& name, wxString* filterId, wxString* path);

}  // namespace vuroziz
