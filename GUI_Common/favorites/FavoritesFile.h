// The favourites file that a product's filter plug-in (its filter browser) and the palette (the
// product's favourites page) share: one toolkit configuration file per product, named after the
// product's identifier + ".favs". The system copy is read first and the user's copy over it;
// writes go to the user's copy. Its key "FavoriteFilters" holds full filter ids, each followed by
// ","; a last id without its comma counts too.
#pragma once

#include <string>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "ConfigText.h"

namespace favorites {

// "<product id>.favs", or empty when the id could leave its folder (a path separator, "..", or a
// NUL character).
wxString FileName(const wxString& productId);

// The ids of a "FavoriteFilters" value, in order; an empty piece between two commas is kept as an
// empty id ("A,,B," gives "A", "", "B").
wxArrayString Parse(const wxString& value);
// The value for a list: every id that is not empty, each followed by ",".
wxString Format(const wxArrayString& ids);

// Where the copies lie; an empty folder stands for the platform's system or user configuration
// folder.
struct Folders {
  std::string system;
  std::string user;
};

// The product's favourites: the user's copy when it holds the key, else the system copy's (read only
// then). A link is followed. A copy that is missing (a link to nothing included), is not a regular
// file, is unreadable, is larger than any favourites file can be or is not text (see
// configtext::Decoded) counts as holding nothing; one that is there is named once on standard error.
// *from, when given, gets the path of the copy whose list it is (empty when none holds one).
// *usersCopy, when given, gets how the user's copy was read: anything but kOk or kMissing (held by
// another program, or refused) means the list is not the user's, and is never to be written over it.
wxArrayString Read(const wxString& productId, const Folders& folders = Folders(), wxString* from = nullptr,
                   configtext::FileRead* usersCopy = nullptr);
// Writes the list into the user's copy, keeping its other keys, through a temporary file renamed
// over it, when the list differs from the one it holds; through a link, the file it leads to is
// replaced and the link kept. A copy that cannot be read, or a link to nothing, is never replaced,
// and no text larger than Read takes is ever written.
// False when a change was not written (the old copy is then as it was, and a change that could not
// be made is said once on standard error; a copy another program holds, at every change).
bool Write(const wxString& productId, const wxArrayString& ids, const Folders& folders = Folders());
// Says that a change of the list was not saved because another program held the user's copy when
// it was to be read (Read gave kHeld): the list in hand is not the copy's, so it is never written.
void SayHeldChangeNotSaved(const wxString& productId, const Folders& folders = Folders());

}  // namespace favorites
