/*
 * Turns stored preference texts and host values into the numbers, ids and names the main dialog
 * works with. The favourites pass through to the favourites file under the plug-in's bundle
 * identifier; the other functions compute from their arguments alone and keep no state.
 * CategoryDigits yields the array that BrowserListForTab and SettingsOrder take.
 */
#include "DialogPreferences.h"

#include "FavoritesFile.h"
#include "PluginIdentity.h"

namespace vuroziz {

wxArrayString ReadFavourites(bool* usersCopyRead) {
  configtext::FileRead read = configtext::FileRead::kMissing;
  wxArrayString list = favorites::Read(kPluginBundleIdentifier, favorites::Folders(), nullptr, &read);
  // A missing user's copy counts as read, because there is no list in it that a later write could
  // lose.
  if (usersCopyRead) *usersCopyRead = read == configtext::FileRead::kOk || read == configtext::FileRead::kMissing;
  return list;
}

bool WriteFavourites(const wxArrayString& ids) { return favorites::Write(kPluginBundleIdentifier, ids); }

wxArrayInt CategoryDigits(const wxString& text) {
  wxArrayInt out;
  for (wxUniChar c : text) out.Add(c >= '0' && c <= '9' ? int(c.GetValue() - '0') : 0);
  return out;
}

int BrowserListForTab(int tab, const wxArrayInt& digits) {
  // The digit is raised by one because list 0 is all filters: digits {2, 0} give list 3 for tab 1,
  // list 1 for tab 2 and list 0 for tab 3.
  if (tab >= 1 && tab <= 4) return size_t(tab - 1) < digits.GetCount() ? digits[size_t(tab - 1)] + 1 : 0;
  if (tab == 6) return 8;
  return 0;
}

wxArrayInt SettingsOrder(const wxArrayInt& digits) {
  wxArrayInt out;
  for (int d : digits) out.Add(d);
  // Digits {2, 0} become 2, 0, 1, 3, 4, 5, 6.
  for (int n = 0; n <= 6; ++n)
    if (digits.Index(n) == wxNOT_FOUND) out.Add(n);
  return out;
}

wxString CategoryTitleKey(int n) {
  static const char* const kNames[] = {"Traditional", "Stylizing", "Landscape", "Portrait",
                                       "Wedding",     "Nature",    "Artistic"};
  if (n < 0 || n > 6) return wxString();
  return wxString("@VUROziz.Toolbar.FilterbrowserTabCtrl.CategoryName.") + kNames[n];
}

int OkEndCode(bool brushDisabled, bool smartObject, long layerPreference) {
  if (brushDisabled || smartObject) return 5100;
  return layerPreference != 0 ? 5103 : 5100;
}

int ColourModelOfMode(int mode) {
  switch (mode) {
    case 4:
    case 13:
      return 1;
    case 1:
    case 10:
      return 2;
    case 9:
    case 12:
      return 3;
    default:
      return 0;
  }
}

wxString TwinButtonName(const wxString& name) {
  if (name.EndsWith("Small")) return name.Left(name.length() - 5);
  return name + "Small";
}

bool SplitControlName(const wxString& name, wxString* filterId, wxString* path) {
  if (!name.Contains("::") || !name.Contains(".")) return false;
  // Find cannot fail here, as the test above has found a dot. "lup3::Fog.a.b" splits into
  // "lup3::Fog" and "a.b".
  const size_t dot = size_t(name.Find('.'));
  if (filterId) *filterId = name.Left(dot);
  if (path) *path = name.Mid(dot + 1);
  return true;
}

}  // namespace vuroziz
