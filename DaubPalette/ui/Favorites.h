// The favourites file a product shares between its filter plug-in's browser and the palette: one
// toolkit configuration file per product, named after the product's identifier + ".favs", read
// from the system copy and then the user's copy over it, written to the user's copy. Its key
// "FavoriteFilters" holds full filter ids, each followed by ","; a last id without the comma
// counts too.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

namespace daub {

// The prefix of a filter's selection parameter text; a favourite is this prefix + the stored id.
extern const char kSelectedFilterPrefix[];  // "str:SelectedFilter="

// The file name for a product id, or empty when the id could leave its folder (a path separator,
// "..", or a NUL character).
wxString FavoritesFileName(const wxString& productId);

// The ids of a "FavoriteFilters" value, in order.
std::vector<wxString> SplitFavoriteFilters(const wxString& value);
// The value for a list of ids, each followed by ",".
wxString JoinFavoriteFilters(const std::vector<wxString>& ids);

// The value under "FavoriteFilters" for a product: the user's copy when it has the key, else the
// system copy's, else empty. The folders default to the platform's system and user
// configuration folders.
wxString ReadFavoriteFilters(const wxString& productId, const std::string& systemDir = std::string(),
                             const std::string& userDir = std::string());
// Writes the value into the user's copy (other keys kept). False when nothing was written.
bool WriteFavoriteFilters(const wxString& productId, const wxString& value, const std::string& userDir = std::string());

}  // namespace daub
